#include "tool/toolsupport.h"

#include "core/fontfile/vkfexport.h"

#include <QBuffer>
#include <QFile>
#include <QTextStream>
#include <QtEndian>

void fail(const QString &sentence)
{
    throw ToolError{sentence, ExitFailure};
}

void usageError(const QString &sentence)
{
    throw ToolError{sentence, ExitUsage};
}

void note(const QString &command, const QString &text)
{
    QTextStream(stderr) << "vkftool " << command << ": " << text << '\n';
}

void printOut(const QString &text)
{
    QTextStream(stdout) << text;
}

bool parseCommand(QCommandLineParser &parser, const QString &command, const QString &synopsis,
                  const QStringList &arguments)
{
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    parser.addOption(help);
    if (!parser.parse(QStringList{QStringLiteral("vkftool")} + arguments))
        usageError(parser.errorText());
    if (parser.isSet(help)) {
        // Qt's usage line names the executable only; name the command too.
        QString text = parser.helpText();
        text.replace(0, text.indexOf(QLatin1Char('\n')),
                     QStringLiteral("Usage: vkftool %1 %2").arg(command, synopsis));
        printOut(text);
        return false;
    }
    return true;
}

QString singleFileArgument(const QCommandLineParser &parser)
{
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        usageError(QStringLiteral("Give the font file to read."));
    if (files.size() > 1)
        usageError(QStringLiteral("Give one font file only, not %1.").arg(files.size()));
    return files.first();
}

QString requiredValue(const QCommandLineParser &parser, const QString &option,
                      const QString &example)
{
    if (!parser.isSet(option))
        usageError(QStringLiteral("The option --%1 is required, as in %2.").arg(option, example));
    return parser.value(option);
}

bool parseNumber(const QString &text, int *value)
{
    bool ok = false;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        *value = text.mid(2).toInt(&ok, 16);
    else
        *value = text.toInt(&ok, 10);
    return ok;
}

int numberOption(const QCommandLineParser &parser, const QString &option, int fallback,
                 int minimum, int maximum)
{
    if (!parser.isSet(option))
        return fallback;
    int value = 0;
    if (!parseNumber(parser.value(option), &value))
        usageError(QStringLiteral("--%1 needs a whole number, not \"%2\".")
                       .arg(option, parser.value(option)));
    if (value < minimum || value > maximum)
        fail(QStringLiteral("--%1 must lie between %2 and %3, not %4.")
                 .arg(option).arg(minimum).arg(maximum).arg(value));
    return value;
}

namespace {

QString refusalSentence(const QString &path, vkf::FileProblem problem)
{
    // The refused file's first bytes, for the numbers the sentence gives.
    QFile file(path);
    QByteArray head;
    qint64 size = 0;
    if (file.open(QIODevice::ReadOnly)) {
        head = file.read(vkf::HeaderSize);
        size = file.isSequential() ? head.size() + file.readAll().size() : file.size();
    }
    switch (problem) {
    case vkf::FileProblem::ShorterThanHeader:
        return QStringLiteral("%1 is not a font file: it has %2 bytes, fewer than the %3 of a header.")
            .arg(path)
            .arg(size)
            .arg(vkf::HeaderSize);
    case vkf::FileProblem::NoMagic:
        return QStringLiteral("%1 is not a font file: it does not begin with \"VKFT\".").arg(path);
    case vkf::FileProblem::OtherVersion:
        return QStringLiteral("%1 is a font file of version %2, but only version %3 can be read.")
            .arg(path)
            .arg(head.size() >= vkf::HeaderSize
                     ? qFromLittleEndian<quint16>(head.constData() + vkf::VersionOffset)
                     : 0)
            .arg(vkf::Version);
    case vkf::FileProblem::Truncated: {
        vkf::FontFileHeader header;
        vkf::decodeHeader(head.constData(), head.size(), &header);
        return QStringLiteral("%1 is truncated: its header announces %2 bytes, but it has only %3.")
            .arg(path)
            .arg(header.fileSize())
            .arg(size);
    }
    case vkf::FileProblem::Unreadable:
    case vkf::FileProblem::None:
        break;
    }
    return QStringLiteral("%1 is not a valid font file.").arg(path);
}

} // namespace

vkf::FontFileData readFontFile(const QString &path)
{
    vkf::FontFileData data;
    if (data.open(path))
        return data;
    if (data.problem() != vkf::FileProblem::Unreadable)
        fail(refusalSentence(path, data.problem()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Could not open %1 for reading: %2.").arg(path, file.errorString()));
    fail(QStringLiteral("Could not read %1: %2.").arg(path, data.errorString()));
}

void writeOutput(const QString &path, const QByteArray &bytes)
{
    writeOutput(path, [&bytes](vkf::FileStream &out) { return out.append(bytes.constData(), bytes.size()); });
}

void writeOutput(const QString &path, const std::function<bool(vkf::FileStream &)> &produce)
{
    vkf::FileDestination destination(path);
    if (!destination.open())
        fail(QStringLiteral("Could not create %1: %2.").arg(path, destination.errorString()));
    if (!destination.write(produce))
        fail(QStringLiteral("Could not write %1: %2.").arg(path, destination.errorString()));
}

void writePng(const QString &path, const QImage &image)
{
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    if (!image.save(&png, "PNG"))
        fail(QStringLiteral("Could not write %1: the picture cannot be encoded.").arg(path));
    writeOutput(path, png.data());
}

QString codeName(uint code)
{
    const QString hex = QStringLiteral("0x%1").arg(code, 4, 16, QLatin1Char('0'));
    const QString text = QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
    if (code > 0xFFFF || !text.at(0).isPrint())
        return hex;
    return QStringLiteral("'%1' (%2)").arg(text, hex);
}

QString rowLabel(int code)
{
    return QStringLiteral("%1 (0x%2)").arg(code).arg(code, 4, 16, QLatin1Char('0'));
}

QStringList optionNames(quint8 options)
{
    QStringList names;
    if (options & vkf::AntialiasBit)
        names << QStringLiteral("antialias");
    if (options & vkf::ProportionalBit)
        names << QStringLiteral("proportional");
    if (options & vkf::MergeBit)
        names << QStringLiteral("merge");
    if (options & vkf::SharpenBit)
        names << QStringLiteral("sharpen");
    if (options & vkf::CenterBit)
        names << QStringLiteral("center");
    return names;
}
