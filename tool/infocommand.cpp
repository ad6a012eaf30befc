// info: a font file's header and records in plain words or as JSON.

#include "tool/commands.h"
#include "tool/toolsupport.h"

#include "core/document/fontsettings.h"
#include "core/render/cellmeasure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace {

// Reads a font file's header and the status of its records and prints them as aligned lines of
// text or as one JSON object. runInfo reads the file once and hands the same data and length to
// infoText or infoJson, and both take their counts from countRecords, so the two forms agree. What
// could upset a terminal is escaped in two ways: the text form escapes the path and the font
// description as it builds its lines, while the JSON form goes through terminalJson once it is
// complete.
struct RecordCounts
{
    int empty = 0;
    int fromFont = 0;
    int custom = 0;
    // Empty records of codes the file's font has: left out of the file, as
    // the editor takes them back on loading.
    int leftOut = 0;
    int kept() const { return fromFont + custom; }
};

// Goes over the range once by status and collects the empty codes, then asks the recorded font
// about those codes alone, so that the font is built once and only when an empty record calls for
// it.
RecordCounts countRecords(const vkf::FontFileData &file)
{
    RecordCounts counts;
    const vkf::FontFileHeader &h = file.header();
    std::vector<int> empty;
    for (int code = h.startChar; code < h.endChar; ++code) {
        const quint8 status = file.status(code);
        // The custom bit is tested first, so a record with both bits counts as custom and no
        // record counts twice: empty, fromFont and custom add up to the range's number of codes.
        if (status & vkf::StatusCustomBit)
            ++counts.custom;
        else if (status & vkf::StatusPresentBit)
            ++counts.fromFont;
        else
            empty.push_back(code);
    }
    counts.empty = int(empty.size());
    QFont described;
    // If the description cannot be parsed, leftOut stays 0. Zero can therefore also mean that
    // there was no font to ask.
    if (!empty.empty() && described.fromString(h.description())) {
        const GlyphPresence presence(recordedFont(described, described.pointSize()));
        for (int code : empty)
            counts.leftOut += presence.has(code) ? 1 : 0;
    }
    return counts;
}

QJsonObject infoJson(const vkf::FontFileData &file, qint64 fileSize)
{
    const vkf::FontFileHeader &h = file.header();
    const RecordCounts counts = countRecords(file);
    // QJsonObject keeps its keys sorted, so the order written here is not the order printed. Every
    // count and size goes in as a number; the text form's wording belongs to infoText alone.
    return QJsonObject{
        {QStringLiteral("cell"), QJsonObject{{QStringLiteral("width"), h.cellWidth},
                                             {QStringLiteral("height"), h.cellHeight}}},
        {QStringLiteral("range"), QJsonObject{{QStringLiteral("start"), h.startChar},
                                              {QStringLiteral("end"), h.endChar},
                                              {QStringLiteral("count"), h.codeCount()}}},
        {QStringLiteral("spacing"), QJsonObject{{QStringLiteral("right"), h.spaceRight},
                                                {QStringLiteral("below"), h.spaceBelow}}},
        {QStringLiteral("borders"), QJsonObject{{QStringLiteral("left"), h.borderLeft},
                                                {QStringLiteral("top"), h.borderTop}}},
        {QStringLiteral("options"), QJsonArray::fromStringList(optionNames(h.options))},
        {QStringLiteral("optionBits"), h.options},
        {QStringLiteral("trims"), QJsonObject{{QStringLiteral("top"), h.trimTop},
                                              {QStringLiteral("bottom"), h.trimBottom},
                                              {QStringLiteral("left"), h.trimLeft},
                                              {QStringLiteral("right"), h.trimRight}}},
        {QStringLiteral("fontDescription"), h.description()},
        {QStringLiteral("recordSize"), h.recordSize()},
        {QStringLiteral("records"), QJsonObject{{QStringLiteral("empty"), counts.empty},
                                                {QStringLiteral("fromFont"), counts.fromFont},
                                                {QStringLiteral("custom"), counts.custom}}},
        {QStringLiteral("set"), QJsonObject{{QStringLiteral("kept"), counts.kept()},
                                            {QStringLiteral("leftOut"), counts.leftOut},
                                            {QStringLiteral("custom"), counts.custom}}},
        {QStringLiteral("fileSize"), fileSize},
        {QStringLiteral("expectedSize"), h.fileSize()},
        {QStringLiteral("lengthMatches"), fileSize == h.fileSize()},
    };
}

// Expects fileSize to be no smaller than expected, since the second sentence prints the difference
// as a surplus: 1030 bytes against 1000 announced gives "30 more than the 1000".
QString lengthText(qint64 fileSize, qint64 expected)
{
    if (fileSize == expected)
        return QStringLiteral("%1 bytes, as the header announces").arg(fileSize);
    return QStringLiteral("%1 bytes, %2 more than the %3 the header announces")
        .arg(fileSize)
        .arg(fileSize - expected)
        .arg(expected);
}

QString rangeText(const vkf::FontFileHeader &h)
{
    // The end is exclusive, so the last code is end - 1. For an empty range that would lie below
    // the start, hence a wording of its own. A start of 32 and an end of 127 give 95 codes, the
    // last being 126.
    if (h.codeCount() == 0)
        return QStringLiteral("no codes (start %1, end %2)").arg(h.startChar).arg(h.endChar);
    return QStringLiteral("%1 to %2, %3 codes (end %4)")
        .arg(rowLabel(h.startChar), rowLabel(h.endChar - 1))
        .arg(h.codeCount())
        .arg(h.endChar);
}

// JSON escapes the controls below 0x20 only: DEL and the C1 controls
// (0x9b starts a terminal's command as ESC [ does) are escaped here, in
// the strings, the only place where JSON text can hold them.
QString terminalJson(const QByteArray &json)
{
    QString text = QString::fromUtf8(json);
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() >= 0x7f && c.unicode() < 0xa0)
            escaped += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

QString infoText(const QString &path, const vkf::FontFileData &file, qint64 fileSize)
{
    const vkf::FontFileHeader &h = file.header();
    const RecordCounts counts = countRecords(file);
    const QStringList options = optionNames(h.options);
    const QString lines[][2] = {
        {QStringLiteral("File"), vkf::escapedText(path)},
        {QStringLiteral("Cell"), QStringLiteral("%1 x %2 pixels").arg(h.cellWidth).arg(h.cellHeight)},
        {QStringLiteral("Range"), rangeText(h)},
        {QStringLiteral("Spacing"), QStringLiteral("%1 right, %2 below").arg(h.spaceRight).arg(h.spaceBelow)},
        {QStringLiteral("Borders"), QStringLiteral("%1 left, %2 top").arg(h.borderLeft).arg(h.borderTop)},
        {QStringLiteral("Options"), options.isEmpty() ? QStringLiteral("none") : options.join(QLatin1String(", "))},
        {QStringLiteral("Trims"), QStringLiteral("top %1, bottom %2, left %3, right %4")
                                      .arg(h.trimTop).arg(h.trimBottom).arg(h.trimLeft).arg(h.trimRight)},
        {QStringLiteral("Font"), vkf::escapedText(h.description())},
        {QStringLiteral("Record size"), QStringLiteral("%1 bytes").arg(h.recordSize())},
        {QStringLiteral("Records"), QStringLiteral("%1 empty, %2 from the font, %3 custom")
                                        .arg(counts.empty).arg(counts.fromFont).arg(counts.custom)},
        {QStringLiteral("Set"), QStringLiteral("%1 kept (%2 custom); %3 of the font's characters left out")
                                    .arg(counts.kept()).arg(counts.custom).arg(counts.leftOut)},
        {QStringLiteral("Length"), lengthText(fileSize, h.fileSize())},
    };
    QString text;
    // The label is padded to 13 columns, one more than the longest, "Record size:". The value is
    // filled in last, so a "%1" inside a path or description is printed as it is and not taken for
    // a place marker.
    for (const auto &line : lines)
        text += QStringLiteral("%1 %2\n").arg(line[0] + QLatin1Char(':'), -13).arg(line[1]);
    return text;
}

} // namespace

int runInfo(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Describes a font file: its cell, range, spacing, borders, options, trims and font, the "
        "size of its records, how many are empty, from the font and custom, how many the set "
        "keeps and leaves out (empty records of codes the file's font has), and whether the "
        "file's length matches its header. A truncated file is refused."));
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print the same as one JSON object.")});
    parser.addPositionalArgument(QStringLiteral("FILE.vkf"), QStringLiteral("The font file."));
    if (!parseCommand(parser, QStringLiteral("info"), QStringLiteral("FILE.vkf [--json]"), arguments))
        return 0;
    const QString path = singleFileArgument(parser);
    const vkf::FontFileData file = readFontFile(path);
    // The length of the whole file, which may exceed the h.fileSize() computed from the header;
    // the difference is what lengthText and "lengthMatches" report.
    const qint64 fileSize = file.size();
    if (parser.isSet(QStringLiteral("json")))
        printOut(terminalJson(QJsonDocument(infoJson(file, fileSize)).toJson(QJsonDocument::Indented)));
    else
        printOut(infoText(path, file, fileSize));
    return 0;
}
