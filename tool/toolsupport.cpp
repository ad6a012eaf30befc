/*
 * Carries a command from its arguments to its output, with every failure leaving as a thrown
 * ToolError instead of a return value. parseCommand() has to run first, because the functions that
 * fetch the file argument and option values query the parser it filled. Input then comes in
 * through readFontFile() or readInputFile(), and output goes through writeOutput(), on which
 * writePng() also ends. Messages that do not stop a command go to standard error through note(),
 * while help goes to standard output.
 */
#include "tool/toolsupport.h"

#include "core/fontfile/filedestination.h"
#include "core/fontfile/filestream.h"
#include "core/fontfile/refusal.h"

#include <QBuffer>
#include <QTextStream>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

// Throwing instead of exiting lets the destructors of the calling functions run on the way to the
// handler.
void fail(const QString &sentence)
{
    throw ToolError{sentence, ExitFailure};
}

// Status 2 is for arguments that cannot be understood, status 1 for the rest: "--scale x" ends
// with 2, but "--scale 99" with 1.
void usageError(const QString &sentence)
{
    throw ToolError{sentence, ExitUsage};
}

void note(const QString &command, const QString &text)
{
    // The temporary stream flushes when it is destroyed at the end of the statement. Only text is
    // escaped; command is written as given, so pass a literal.
    QTextStream(stderr) << "vkftool " << command << ": " << vkf::escapedText(text) << '\n';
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
    // Must be added before parsing, or -h and --help would be rejected as unknown options.
    parser.addOption(help);
    // Qt skips the first entry as the program's name, so one is put in front. parse() only reports
    // errors, where process() would end the program itself. An error wins over help: "--help
    // --bogus" is a usage error.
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
    // Only presence is tested: an empty value, as in --text "", is returned as it is. If the
    // option is repeated, Qt returns the last value.
    if (!parser.isSet(option))
        usageError(QStringLiteral("The option --%1 is required, as in %2.").arg(option, example));
    return parser.value(option);
}

// "0x20" gives 32, while "020" is decimal 20. Trailing letters, an empty string, a bare "0x" or a
// number too large for int return false and leave 0 in *value.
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
    // The fallback is returned without a range check, so callers must pass one that is valid.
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


vkf::FilePath pathArgument(const QString &argument)
{
    return vkf::FilePath::fromNative(vkf::argumentBytes(argument));
}

vkf::FontFileData readFontFile(const QString &path)
{
    vkf::FontFileData data;
    try {
        // A false result falls through to the end, where refusalSentence() takes the reason from
        // data; that is why data is declared outside the try block.
        if (data.open(pathArgument(path)))
            return data;
    } catch (const std::bad_alloc &) {
        fail(QStringLiteral("There is not enough memory to read %1.").arg(path));
    }
    fail(vkf::refusalSentence(data, path));
}

QByteArray readInputFile(const QString &path, qint64 limit, const QString &kind)
{
    const QByteArray name = pathArgument(path).native();
    // O_NOCTTY keeps a terminal named as the input from becoming the controlling terminal of the
    // process.
    const int handle = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (handle < 0)
        fail(QStringLiteral("Could not read %1: %2.").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(handle, buffer, sizeof buffer);
        // A signal interrupted the call before any byte was read, so the read is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Saved first because close() may overwrite errno. The handle is closed by hand, since
            // fail() throws past the close after the loop.
            const int cause = errno;
            ::close(handle);
            fail(QStringLiteral("Could not read %1: %2.").arg(path, QString::fromLocal8Bit(std::strerror(cause))));
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
        // Counts the bytes really read, which works for pipes without a known size. Exactly limit
        // bytes are accepted, and at most one buffer more is held before refusing.
        if (bytes.size() > limit) {
            ::close(handle);
            fail(QStringLiteral("%1 goes on past %2 bytes, longer than %3 can be.").arg(path).arg(limit).arg(kind));
        }
    }
    ::close(handle);
    return bytes;
}

void writeOutput(const QString &path, const QByteArray &bytes)
{
    writeOutput(path, [&bytes](vkf::FileStream &out) { return out.append(bytes.constData(), bytes.size()); });
}

void writeOutput(const QString &path, const std::function<bool(vkf::FileStream &)> &produce)
{
    vkf::FileDestination destination(pathArgument(path));
    // write() runs only if open() succeeded, and failureSentence() serves both cases.
    if (!destination.open() || !destination.write(produce))
        fail(destination.failureSentence(path));
}

void writePng(const QString &path, const QImage &image)
{
    // The picture is encoded whole in memory, so an encoding failure is reported before the output
    // path is touched.
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    if (!image.save(&png, "PNG"))
        fail(QStringLiteral("Could not write %1: the picture cannot be encoded.").arg(path));
    writeOutput(path, png.data());
}

QString rowLabel(int code)
{
    // The code is padded to at least four lowercase hexadecimal digits: 255 gives "255 (0x00ff)".
    return QStringLiteral("%1 (0x%2)").arg(code).arg(code, 4, 16, QLatin1Char('0'));
}

QStringList optionNames(quint8 options)
{
    // Bits without a name here are passed over, and 0 gives an empty list.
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
