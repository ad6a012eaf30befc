// c-array: a C header that embeds a font file for firmware.

#include "tool/commands.h"
#include "tool/toolsupport.h"

#include "core/fontfile/filestream.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>
#include <vector>

namespace {

constexpr int BytesPerLine = 12;
// What firmware for a small display is likely to embed: the widest range
// at 8 points is 3 MB. A larger file is more likely a mistake (a sparse 2 GB
// file would make a header of 13 GB), so --force is asked for.
constexpr qint64 MaxEmbeddedBytes = 16 << 20;
// Text per byte: "0xNN, " and each line's indent and end.
constexpr qint64 TextPerByte = 6;

bool isIdentifier(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

// The file's base name made into an identifier: "dejavu-8.vkf" gives
// "dejavu_8".
QString defaultName(const QString &path)
{
    QString name = QFileInfo(path).completeBaseName();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    if (name.isEmpty() || name.at(0).isDigit())
        name.prepend(QStringLiteral("vkf_"));
    return name;
}

QString headerComment(const QString &path, const vkf::FontFileHeader &h)
{
    const QStringList options = optionNames(h.options);
    return QStringLiteral("/* VKD612 font file %1, made into C by vkftool.\n"
                          " * Cell %2 x %3 pixels, codes %4 up to but not including %5, options: %6.\n"
                          " * Define it in one source file only. */\n")
        .arg(vkf::escapedText(QFileInfo(path).fileName()).replace(QLatin1String("*/"), QLatin1String("* /")))
        .arg(h.cellWidth)
        .arg(h.cellHeight)
        .arg(h.startChar)
        .arg(h.endChar)
        .arg(options.isEmpty() ? QStringLiteral("none") : options.join(QLatin1String(", ")));
}

// "    0x56, 0x4b," and so on, BytesPerLine to a line. A wide range's file
// has hundreds of millions of bytes: each line is its pattern copied whole
// and its digits filled in from a table, rather than built a character at
// a time.
class ByteLines
{
public:
    // Writes count bytes, the first being byte number first of a file of
    // total bytes; first is at the start of a line. Returns the end of the
    // text, which needs room for textFor(count).
    static char *write(char *to, const uchar *bytes, qint64 count, qint64 first, qint64 total)
    {
        Q_ASSERT(first % BytesPerLine == 0);
        const Digits &digits = table();
        while (count >= BytesPerLine) {
            std::memcpy(to, FullLine, LineLength);
            for (int i = 0; i < BytesPerLine; ++i)
                std::memcpy(to + 6 + 6 * i, digits.pair[bytes[i]], 2);
            to += LineLength;
            bytes += BytesPerLine;
            first += BytesPerLine;
            count -= BytesPerLine;
        }
        // The file's last line, short or not, and what is left of a piece.
        for (qint64 i = 0; i < count; ++i) {
            const qint64 n = first + i;
            if (n % BytesPerLine == 0) {
                std::memcpy(to, "    0x", 6);
                to += 6;
            } else {
                std::memcpy(to, " 0x", 3);
                to += 3;
            }
            std::memcpy(to, digits.pair[bytes[i]], 2);
            to[2] = ',';
            to += 3;
            if (n % BytesPerLine == BytesPerLine - 1 || n == total - 1)
                *to++ = '\n';
        }
        return to;
    }

    // The most text that count bytes make.
    static constexpr qint64 textFor(qint64 count) { return (count / BytesPerLine + 1) * LineLength; }

private:
    static constexpr char FullLine[] = "    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,\n";
    static constexpr int LineLength = int(sizeof FullLine) - 1;
    static_assert(LineLength == 4 + BytesPerLine * 6, "a line is its indent and six characters a byte");

    struct Digits
    {
        char pair[256][2];
    };
    static const Digits &table()
    {
        static const Digits digits = [] {
            static constexpr char HexDigits[] = "0123456789abcdef";
            Digits made{};
            for (int byte = 0; byte < 256; ++byte) {
                made.pair[byte][0] = HexDigits[byte >> 4];
                made.pair[byte][1] = HexDigits[byte & 0x0f];
            }
            return made;
        }();
        return digits;
    }
};

QByteArray cHeaderStart(const QString &path, const vkf::FontFileHeader &header, qint64 length,
                        const QString &name)
{
    const QString guard = name.toUpper() + QStringLiteral("_VKF_H");
    const QString lengthName = name.toUpper() + QStringLiteral("_LENGTH");
    return (headerComment(path, header)
            + QStringLiteral("#ifndef %1\n#define %1\n\n").arg(guard)
            + QStringLiteral("#define %1 %2u\n\n").arg(lengthName).arg(length)
            + QStringLiteral("const unsigned char %1[] = {\n").arg(name))
        .toUtf8();
}

// The file read a piece at a time, each piece's text written before the
// next is read: a piece small enough that its bytes and text stay in the
// processor's cache.
constexpr qint64 PieceBytes = BytesPerLine * 4096;

// From the bytes the check opened: the file is not opened again, which a
// FIFO would answer with other bytes or none.
bool writeCHeader(vkf::FileStream &out, const QString &path, const vkf::FontFileData &font,
                  const QString &name)
{
    const qint64 total = font.readableSize();
    const QByteArray start = cHeaderStart(path, font.header(), total, name);
    if (!out.append(start.constData(), start.size()))
        return false;
    std::vector<uchar> piece(PieceBytes);
    std::vector<char> text(ByteLines::textFor(PieceBytes));
    for (qint64 first = 0; first < total; first += PieceBytes) {
        const qint64 wanted = qMin(PieceBytes, total - first);
        if (!font.readBytes(first, reinterpret_cast<char *>(piece.data()), wanted))
            fail(QStringLiteral("Could not read %1 at byte %2.").arg(path).arg(first));
        const char *end = ByteLines::write(text.data(), piece.data(), wanted, first, total);
        if (!out.append(text.data(), end - text.data()))
            return false;
    }
    static constexpr char Ending[] = "};\n\n#endif\n";
    return out.append(Ending, qint64(sizeof Ending) - 1);
}

} // namespace

int runCArray(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a C header that holds the font file as const unsigned char IDENT[], its length as "
        "IDENT_LENGTH (IDENT in capitals), and a comment giving the cell, range and options."));
    parser.addOptions({
        {QStringLiteral("name"),
         QStringLiteral("The array's C identifier (default: the file's base name)."),
         QStringLiteral("IDENT")},
        {QStringLiteral("force"),
         QStringLiteral("Write the header of a file larger than 16 MiB too.")},
        {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The header to write."),
         QStringLiteral("FONT.h")},
    });
    parser.addPositionalArgument(QStringLiteral("FILE.vkf"), QStringLiteral("The font file."));
    if (!parseCommand(parser, QStringLiteral("c-array"), QStringLiteral("FILE.vkf [--name IDENT] [--force] -o FONT.h"),
                      arguments))
        return 0;
    const QString path = singleFileArgument(parser);
    const QString output = requiredValue(parser, QStringLiteral("output"), QStringLiteral("-o FONT.h"));
    const QString name = parser.isSet(QStringLiteral("name")) ? parser.value(QStringLiteral("name"))
                                                              : defaultName(path);
    // The default name always is one: only a given name can fail.
    if (!isIdentifier(name))
        fail(QStringLiteral("--name \"%1\" is not a C identifier: give letters, digits and "
                            "underscores, not beginning with a digit.")
                 .arg(name));

    const vkf::FontFileData file = readFontFile(path);
    const qint64 length = file.readableSize();
    if (length > MaxEmbeddedBytes && !parser.isSet(QStringLiteral("force")))
        fail(QStringLiteral("%1 is %2 bytes long, more than the 16 MiB (%3 bytes) that firmware is "
                            "likely to embed, and its header would take about %4 MB; give --force "
                            "to write it all the same.")
                 .arg(path)
                 .arg(length)
                 .arg(MaxEmbeddedBytes)
                 .arg(length * TextPerByte / 1000000));
    writeOutput(output, [&](vkf::FileStream &out) { return writeCHeader(out, path, file, name); });
    if (length < file.size())
        note(QStringLiteral("c-array"),
             QStringLiteral("%1 goes on for %2 bytes past what its header announces, which are "
                            "not kept from a pipe and are left out.")
                 .arg(path)
                 .arg(file.size() - length));
    return 0;
}
