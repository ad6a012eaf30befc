// sheet: every code of a font file in a grid, ten to a row as in the
// editor's table, each row labelled with its first code.

#include "tool/commands.h"
#include "core/lcd/screenlayout.h"
#include "tool/toolsupport.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int CodesPerRow = 10;
constexpr int Margin = 8;
constexpr int Gap = 6;
constexpr QRgb Background = 0xffd8d8d8; // lets white cell pixels stand out
constexpr QRgb FontOutline = 0xff909090;
constexpr QRgb CustomOutline = 0xff3050a0;
constexpr QRgb WidthMark = 0xffc03030;
// PNG and the painter's coordinates hold more, but a picture beyond this is
// of no use on a screen and costs its whole size in memory.
constexpr qint64 MaxSide = 32768;

// The codes [first, end) of the file that are shown.
struct ShownRange
{
    int first = 0;
    int end = 0;
};

ShownRange parseShownRange(const QString &text, const vkf::FontFileHeader &h)
{
    const QStringList parts = text.split(QLatin1Char('-'));
    int start = 0;
    int end = 0;
    if (parts.size() != 2 || !parseNumber(parts.at(0), &start) || !parseNumber(parts.at(1), &end))
        usageError(QStringLiteral("--range needs START-END, as in 32-126, not \"%1\".").arg(text));
    if (start < 0 || end > 65535 || end <= start)
        fail(QStringLiteral("--range needs a START below its END, both from 0 to 65535, not %1.").arg(text));
    if (start >= h.endChar || end <= h.startChar)
        fail(QStringLiteral("The file holds codes %1 up to %2, none of %3.")
                 .arg(h.startChar).arg(h.endChar).arg(text));
    return {qMax<int>(start, h.startChar), qMin<int>(end, h.endChar)};
}

// The first code of every row shown: chunks of ten from the start of the
// range, an all-empty chunk left out unless every row is asked for, the last
// one always kept, as the editor's table does.
QList<int> shownRows(const vkf::FontFileData &file, const ShownRange &range, bool everyRow)
{
    QList<int> rows;
    for (int first = range.first; first < range.end; first += CodesPerRow) {
        const int last = qMin<int>(first + CodesPerRow, range.end);
        bool empty = true;
        for (int code = first; code < last && empty; ++code)
            empty = !holdsCharacter(file, code);
        if (!empty || everyRow || last == range.end)
            rows << first;
    }
    return rows;
}

QFont labelFont()
{
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(12);
    return font;
}

void paintCell(QPainter &painter, const vkf::FontFileData &file, int code,
               const QRect &box, int scale)
{
    if (!holdsCharacter(file, code))
        return;
    const vkf::FontFileHeader &h = file.header();
    const bool custom = file.status(code) & vkf::StatusCustomBit;
    painter.setPen(QColor::fromRgb(custom ? CustomOutline : FontOutline));
    painter.drawRect(box.adjusted(-1, -1, 0, 0));
    if (h.options & vkf::ProportionalBit) {
        const int width = qMin<int>(file.charWidth(code), h.cellWidth) * scale;
        painter.fillRect(box.left(), box.bottom() + 2, width, 1, QColor::fromRgb(WidthMark));
    }
    paintRecord(painter, file, code, box.left(), box.top(), h.cellWidth, scale);
}

QImage drawSheet(const vkf::FontFileData &file, const ShownRange &range, int scale, bool everyRow)
{
    const vkf::FontFileHeader &h = file.header();
    const QList<int> rows = shownRows(file, range, everyRow);
    const QFont font = labelFont();
    const QFontMetrics metrics(font);
    const int labelWidth = metrics.horizontalAdvance(rowLabel(65535)) + Gap;
    const int boxWidth = h.cellWidth * scale;
    const int boxHeight = h.cellHeight * scale;
    const int columnPitch = boxWidth + Gap;
    const int rowPitch = qMax(boxHeight, metrics.height()) + Gap;

    const qint64 width = 2 * Margin + labelWidth + qint64(CodesPerRow) * columnPitch;
    const qint64 height = 2 * Margin + qint64(rows.size()) * rowPitch;
    if (width > MaxSide || height > MaxSide)
        fail(QStringLiteral("A sheet of %1 x %2 pixels is larger than %3 pixels a side; draw "
                            "part of the file with --range START-END%4 (%5 rows of ten codes fit).")
                 .arg(width)
                 .arg(height)
                 .arg(MaxSide)
                 .arg(width > MaxSide ? QStringLiteral(" and a smaller --scale") : QString())
                 .arg((MaxSide - 2 * Margin) / rowPitch));
    QImage sheet(int(width), int(height), QImage::Format_RGB32);
    if (sheet.isNull())
        fail(QStringLiteral("There is not enough memory for a sheet of %1 x %2 pixels; try a "
                            "smaller --range or --scale.")
                 .arg(width)
                 .arg(height));
    sheet.fill(Background);

    QPainter painter(&sheet);
    painter.setFont(font);
    for (int row = 0; row < rows.size(); ++row) {
        const int top = Margin + row * rowPitch;
        const int first = rows.at(row);
        painter.setPen(Qt::black);
        painter.drawText(QRect(Margin, top, labelWidth, rowPitch - Gap), Qt::AlignLeft | Qt::AlignVCenter,
                         rowLabel(first));
        for (int column = 0; column < CodesPerRow && first + column < range.end; ++column) {
            const QRect box(Margin + labelWidth + column * columnPitch, top, boxWidth, boxHeight);
            paintCell(painter, file, first + column, box, scale);
        }
    }
    painter.end();
    return sheet;
}

} // namespace

int runSheet(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Draws every code of a font file in a grid, ten to a row as in the editor's table, with "
        "the row's first code beside it. Characters from the font are outlined in gray, custom "
        "ones in blue; empty codes are left blank, and rows of only empty codes are left out "
        "unless --all is given. In a proportional file a red line under each cell shows its width."));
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
    const ShownRange range = parser.isSet(QStringLiteral("range"))
                                 ? parseShownRange(parser.value(QStringLiteral("range")), h)
                                 : ShownRange{h.startChar, h.endChar};
    writePng(output, drawSheet(file, range, scale, parser.isSet(QStringLiteral("all"))));
    return 0;
}
