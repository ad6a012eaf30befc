/*
 * Turns the reason a font file was refused into one sentence for the user. Both public overloads
 * end in sentence(), which picks the wording by FileProblem and fills in figures taken from a
 * FontFileData when one is given. The overload that gets only a path opens the file a second time
 * to obtain those figures, and falls back to wording without them when the second attempt doesn't
 * agree with the first.
 */
#include "core/fontfile/refusal.h"

#include <QFileInfo>
#include <QtEndian>

namespace vkf {

namespace {

// figures is null where no bytes of the file are at hand.
QString sentence(FileProblem problem, const FontFileData *figures, const QString &name)
{
    // Without figures head is empty, so the size test and decodeHeader() below fail and lead to
    // the wording without numbers. Those cases need no null test of their own.
    const QByteArray head = figures ? figures->firstBytes() : QByteArray();
    const QString size = figures ? QString::number(figures->size()) : QString();
    // All arguments at once: a name holding "%2" stays as it is.
    switch (problem) {
    case FileProblem::ShorterThanHeader:
        if (!figures)
            return QStringLiteral("%1 is not a font file: it is shorter than the %2 bytes of a header.")
                .arg(name, QString::number(HeaderSize));
        return QStringLiteral("%1 is not a font file: it has %2 bytes, fewer than the %3 of a header.")
            .arg(name, size, QString::number(HeaderSize));
    case FileProblem::NoMagic:
        return QStringLiteral("%1 is not a font file: it does not begin with \"VKFT\".").arg(name);
    case FileProblem::OtherVersion:
        if (head.size() < HeaderSize)
            return QStringLiteral("%1 is a font file of another version, but only version %2 can be read.")
                .arg(name, QString::number(Version));
        // Read straight from the little-endian bytes, so 02 00 gives 2. The size test above keeps
        // this read inside head.
        return QStringLiteral("%1 is a font file of version %2, but only version %3 can be read.")
            .arg(name, QString::number(qFromLittleEndian<quint16>(head.constData() + VersionOffset)),
                 QString::number(Version));
    case FileProblem::Truncated: {
        FontFileHeader header;
        // The announced size can only be quoted from a header that decodes. Otherwise the sentence
        // states the problem alone.
        if (!decodeHeader(head.constData(), head.size(), &header))
            return QStringLiteral("%1 is truncated: it has fewer bytes than its header announces.")
                .arg(name);
        return QStringLiteral("%1 is truncated: its header announces %2 bytes, but it has only %3.")
            .arg(name, QString::number(header.fileSize()), size);
    }
    case FileProblem::ControlCodes: {
        FontFileHeader header;
        if (!decodeHeader(head.constData(), head.size(), &header))
            return QStringLiteral("%1 holds codes below %2, the control characters, which the editor "
                                  "cannot keep: they would be lost at its next save.")
                .arg(name, QString::number(FirstCode));
        return QStringLiteral("%1 holds codes from %2 on, but those below %3 are control characters, "
                              "which the editor cannot keep: they would be lost at its next save.")
            .arg(name, QString::number(header.startChar), QString::number(FirstCode));
    }
    case FileProblem::TooLong:
        return QStringLiteral("%1 is not a font file: it goes on past %2 bytes, the most a header can "
                              "announce.")
            .arg(name, QString::number(MaxFileSize));
    case FileProblem::Unreadable:
        if (!figures)
            return QStringLiteral("Could not read %1.").arg(name);
        // A file that would not open and one that failed while being read get different wording,
        // each with the error text kept in figures.
        if (figures->failedToOpen())
            return QStringLiteral("Could not open %1 for reading: %2.").arg(name, figures->errorString());
        return QStringLiteral("Could not read %1: %2.").arg(name, figures->errorString());
    case FileProblem::None:
        break;
    }
    // Reached for None, and for a value that no case above handles, so the caller gets a sentence
    // even then.
    return QStringLiteral("%1 is not a valid font file.").arg(name);
}

} // namespace

QString refusalSentence(const FontFileData &refused, const QString &name)
{
    return sentence(refused.problem(), &refused, name);
}

QString refusalSentence(const QString &path, FileProblem problem, const QString &name)
{
    // The object must outlive the call to sentence(), which reads the figures through a pointer.
    // isFile() is tested first, so that a pipe is not opened again. The figures are used only if
    // the file is refused again for the same problem: if it changed in between, its numbers could
    // contradict the sentence.
    FontFileData again;
    if (QFileInfo(path).isFile() && !again.open(path) && again.problem() == problem)
        return sentence(problem, &again, name);
    return sentence(problem, nullptr, name);
}

} // namespace vkf
