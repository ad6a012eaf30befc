// c-array: a C header that embeds a font file for firmware.

#include "tool/commands.h"
#include "tool/toolsupport.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr int BytesPerLine = 12;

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
        .arg(QFileInfo(path).fileName().replace(QLatin1String("*/"), QLatin1String("* /")))
        .arg(h.cellWidth)
        .arg(h.cellHeight)
        .arg(h.startChar)
        .arg(h.endChar)
        .arg(options.isEmpty() ? QStringLiteral("none") : options.join(QLatin1String(", ")));
}

// "    0x56, 0x4b," and so on, BytesPerLine to a line. A wide range's file
// has millions of bytes: each is written by hand into room reserved for all.
void appendByteLines(QByteArray &text, const QByteArray &bytes)
{
    static constexpr char HexDigits[] = "0123456789abcdef";
    const qsizetype lines = (bytes.size() + BytesPerLine - 1) / BytesPerLine;
    // " 0x00," for each byte, three more spaces and a newline for each
    // line, and room for the closing lines.
    text.reserve(text.size() + 6 * bytes.size() + 4 * lines + 16);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        text.append(i % BytesPerLine == 0 ? "    0x" : " 0x");
        const auto byte = quint8(bytes.at(i));
        text.append(HexDigits[byte >> 4]).append(HexDigits[byte & 0x0f]).append(',');
        if (i % BytesPerLine == BytesPerLine - 1 || i == bytes.size() - 1)
            text.append('\n');
    }
}

QByteArray cHeader(const QString &path, const vkf::FontFileHeader &header, const QByteArray &bytes,
                   const QString &name)
{
    const QString guard = name.toUpper() + QStringLiteral("_VKF_H");
    const QString length = name.toUpper() + QStringLiteral("_LENGTH");
    QByteArray text = (headerComment(path, header)
                       + QStringLiteral("#ifndef %1\n#define %1\n\n").arg(guard)
                       + QStringLiteral("#define %1 %2u\n\n").arg(length).arg(bytes.size())
                       + QStringLiteral("const unsigned char %1[] = {\n").arg(name))
                          .toUtf8();
    appendByteLines(text, bytes);
    text.append("};\n\n#endif\n");
    return text;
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
        {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The header to write."),
         QStringLiteral("FONT.h")},
    });
    parser.addPositionalArgument(QStringLiteral("FILE.vkf"), QStringLiteral("The font file."));
    if (!parseCommand(parser, QStringLiteral("c-array"), QStringLiteral("FILE.vkf [--name IDENT] -o FONT.h"),
                      arguments))
        return 0;
    const QString path = singleFileArgument(parser);
    const QString output = requiredValue(parser, QStringLiteral("output"), QStringLiteral("-o FONT.h"));
    const QString name = parser.isSet(QStringLiteral("name")) ? parser.value(QStringLiteral("name"))
                                                              : defaultName(path);
    if (!isIdentifier(name))
        fail(QStringLiteral("\"%1\" is not a C identifier; give one with --name.").arg(name));

    QByteArray bytes;
    const vkf::FontFileData file = readFontFile(path, &bytes);
    writeOutput(output, cHeader(path, file.header(), bytes, name));
    return 0;
}
