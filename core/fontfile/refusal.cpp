#include "core/fontfile/refusal.h"

#include <QFile>
#include <QtEndian>

namespace vkf {

QString refusalSentence(const QString &path, FileProblem problem, const QString &name)
{
    // The refused file's first bytes, for the numbers the sentence gives.
    QFile file(path);
    QByteArray head;
    qint64 size = 0;
    if (file.open(QIODevice::ReadOnly)) {
        head = file.read(HeaderSize);
        size = file.isSequential() ? head.size() + file.readAll().size() : file.size();
    }
    // All arguments at once: a name holding "%2" stays as it is.
    switch (problem) {
    case FileProblem::ShorterThanHeader:
        return QStringLiteral("%1 is not a font file: it has %2 bytes, fewer than the %3 of a header.")
            .arg(name, QString::number(size), QString::number(HeaderSize));
    case FileProblem::NoMagic:
        return QStringLiteral("%1 is not a font file: it does not begin with \"VKFT\".").arg(name);
    case FileProblem::OtherVersion: {
        const int version = head.size() >= HeaderSize
                                ? qFromLittleEndian<quint16>(head.constData() + VersionOffset)
                                : 0;
        return QStringLiteral("%1 is a font file of version %2, but only version %3 can be read.")
            .arg(name, QString::number(version), QString::number(Version));
    }
    case FileProblem::Truncated: {
        FontFileHeader header;
        decodeHeader(head.constData(), head.size(), &header);
        return QStringLiteral("%1 is truncated: its header announces %2 bytes, but it has only %3.")
            .arg(name, QString::number(header.fileSize()), QString::number(size));
    }
    case FileProblem::Unreadable:
    case FileProblem::None:
        break;
    }
    return QStringLiteral("%1 is not a valid font file.").arg(name);
}

} // namespace vkf
