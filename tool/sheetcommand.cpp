// sheet: every code of a font file in a grid, ten to a row as in the
// editor's table, each row labelled with its first code.

#include "tool/commands.h"
#include "tool/toolsupport.h"

#include "core/fontfile/sheet.h"
#include "core/lcd/sheetimage.h"

namespace {

// The codes [first, end) of the file that are shown.
struct ShownRange
{
    int first = 0;
    int end = 0;
};

// Turns START-END into a half-open range cut down to the codes the file holds. With a header of 32
// and 127, "0-200" gives {32, 127} and "65-70" stays as it is.
ShownRange parseShownRange(const QString &text, const vkf::FontFileHeader &h)
{
    // A minus sign counts as a separator too, so "-5-20" splits into three parts and is refused as
    // a usage error.
    const QStringList parts = text.split(QLatin1Char('-'));
    int start = 0;
    int end = 0;
    // The count is tested first, so at(0) and at(1) are reached only when both parts exist.
    // parseNumber() also takes hexadecimal, as in 0x20-0x7F.
    if (parts.size() != 2 || !parseNumber(parts.at(0), &start) || !parseNumber(parts.at(1), &end))
        usageError(QStringLiteral("--range needs START-END, as in 32-126, not \"%1\".").arg(text));
    // END is exclusive, so equal numbers would select nothing, and the highest code a range can
    // reach is 65534.
    if (start < 0 || end > 65535 || end <= start)
        fail(QStringLiteral("--range needs a START below its END, both from 0 to 65535, not %1.").arg(text));
    // Both ranges exclude their end, so touching is not overlapping: for a header of 32 and 127,
    // "127-200" and "0-32" are both refused.
    if (start >= h.endChar || end <= h.startChar)
        fail(QStringLiteral("The file holds codes %1 up to %2, none of %3.")
                 .arg(h.startChar).arg(h.endChar).arg(text));
    // The overlap test above guarantees that the clamped range holds at least one code.
    return {qMax<int>(start, h.startChar), qMin<int>(end, h.endChar)};
}

// The sheet drawn and encoded a band of rows at a time: the picture of a
// wide range's rows would take hundreds of megabytes whole.
void writeSheetOrFail(const QString &output, const vkf::FontFileData &file, const vkf::SheetRequest &request)
{
    const vkf::SheetLayout layout = vkf::sheetLayout(file, request);
    const qint64 width = layout.width();
    const qint64 height = layout.height();
    // Tested before the band is allocated. A narrower range lowers the number of rows but not the
    // width of ten cells, hence the extra hint about --scale when the width is too large.
    if (width > vkf::MaxSheetSide || height > vkf::MaxSheetSide)
        fail(QStringLiteral("A sheet of %1 x %2 pixels is larger than %3 pixels a side; draw "
                            "part of the file with --range START-END%4 (%5 rows of ten codes fit).")
                 .arg(width)
                 .arg(height)
                 .arg(vkf::MaxSheetSide)
                 .arg(width > vkf::MaxSheetSide ? QStringLiteral(" and a smaller --scale") : QString())
                 .arg(layout.rowsThatFit()));
    // Allocated before the output is opened, so running out of memory leaves the destination
    // untouched. QImage reports a failed allocation as a null image, not by throwing.
    QImage band = sheetBand(layout);
    if (band.isNull())
        fail(QStringLiteral("There is not enough memory for a sheet of %1 x %2 pixels; try a "
                            "smaller --scale.")
                 .arg(width)
                 .arg(height));
    // The lambda holds references to the file, the layout and the band, which all live until
    // writeOutput() returns. A false result from it makes writeOutput() fail.
    writeOutput(output, [&](vkf::FileStream &out) { return writeSheetPng(out, file, layout, band); });
}

} // namespace

int runSheet(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Draws every code of a font file in a grid, ten to a row as in the editor's table, with "
        "the row's first code beside it. Characters from the font are outlined in gray, custom "
        "ones in blue; empty codes are left blank, and rows of only empty codes are left out "
        "unless --all is given. In a proportional file a red line under each cell shows its width. "
        "The picture records its layout, so that \"vkftool unsheet\" can read it back once edited."));
    parser.addOptions({
        {QStringLiteral("scale"), QStringLiteral("Each pixel as an N x N block, 1 to 16 (default 2)."),
         QStringLiteral("N")},
        {QStringLiteral("all"), QStringLiteral("Show the rows of only empty codes too.")},
        {QStringLiteral("range"),
         QStringLiteral("Only the codes START up to but not including END (default: the file's range)."),
         QStringLiteral("START-END")},
        {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The PNG file to write."),
         QStringLiteral("SHEET.png")},
    });
    parser.addPositionalArgument(QStringLiteral("FILE.vkf"), QStringLiteral("The font file."));
    if (!parseCommand(parser, QStringLiteral("sheet"), QStringLiteral("FILE.vkf -o SHEET.png [--scale N] [--all] [--range START-END]"),
                      arguments))
        return 0;
    const QString path = singleFileArgument(parser);
    const QString output = requiredValue(parser, QStringLiteral("output"), QStringLiteral("-o SHEET.png"));
    const int scale = numberOption(parser, QStringLiteral("scale"), 2, 1, 16);

    const vkf::FontFileData file = readFontFile(path);
    const vkf::FontFileHeader &h = file.header();
    // The range can only be parsed once the header is read, so a malformed --range is reported
    // after any trouble with the file itself. Without the option the header's own bounds are used,
    // which are half-open as well.
    const ShownRange range = parser.isSet(QStringLiteral("range"))
                                 ? parseShownRange(parser.value(QStringLiteral("range")), h)
                                 : ShownRange{h.startChar, h.endChar};
    // The request is filled by position: first code, end, scale, then whether to keep empty rows.
    // The first three are all int, so swapping them would still compile.
    writeSheetOrFail(output, file, {range.first, range.end, scale, parser.isSet(QStringLiteral("all"))});
    return 0;
}
