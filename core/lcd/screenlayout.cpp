/*
 * Places a text's characters on the screen and turns the result into pictures. layoutText() walks
 * the codes once and settles each cell's position, shown width and presence. drawScreen() paints
 * those cells through paintRecord() without measuring again, so it needs the font that the layout
 * was made with. enlargedScreen() works on a finished picture alone.
 */
#include "core/lcd/screenlayout.h"

#include "core/lcd/lcdlayout.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

TextLayout layoutText(const ScreenFont &font, const QString &text)
{
    const vkf::FontFileHeader &h = font.header();
    const bool proportional = h.options & vkf::ProportionalBit;
    const int rowPitch = h.cellHeight + h.spaceBelow;

    TextLayout layout;
    int x = h.borderLeft;
    int y = h.borderTop;
    // Whole code points, so that a character beyond 0xFFFF takes one cell rather than one for each
    // surrogate.
    const QList<uint> codes = text.toUcs4();
    for (int i = 0; i < codes.size(); ++i) {
        const uint code = codes.at(i);
        if (code == '\n') {
            x = h.borderLeft;
            y += rowPitch;
            continue;
        }
        PlacedCell cell;
        cell.code = code;
        cell.present = font.holdsCharacter(int(code));
        cell.width = h.cellWidth;
        // A missing character keeps the full cell width; a stored width larger than the cell is
        // cut to it.
        if (cell.present && proportional)
            cell.width = qMin<int>(font.charWidth(int(code)), h.cellWidth);
        if (!cell.present && !layout.missing.contains(code))
            layout.missing << code;

        // The spacing after the last cell of a row counts as used, as in
        // the editor's grid.
        const int advance = cell.width + h.spaceRight;
        // With a left border of 2 and an advance of 8, 30 cells fit and the next, at x 242, wraps.
        // A cell already at the border does not wrap, as a new row would give it no more room.
        if (x + advance > LcdWidth && x > h.borderLeft) {
            x = h.borderLeft;
            y += rowPitch;
        }
        // Reached after any wrap, so a cell that still does not fit ends the layout. With no top
        // border and a row pitch of 10, the row at y 50 fits and the one at 60 does not.
        if (x + advance > LcdWidth || y + rowPitch > LcdHeight) {
            layout.dropped = int(std::count_if(codes.begin() + i, codes.end(),
                                               [](uint c) { return c != '\n'; }));
            break;
        }
        cell.x = x;
        cell.y = y;
        layout.cells << cell;
        x += advance;
    }
    return layout;
}

void paintRecord(QPainter &painter, const ScreenFont &font, int code, int left, int top,
                 int columns, int scale)
{
    const vkf::FontFileHeader &h = font.header();
    const int shown = qMin<int>(columns, h.cellWidth);
    if (shown <= 0 || h.cellHeight == 0)
        return;
    // Drawn without smoothing, each pixel fills a whole block: exact up to
    // scale 16, while Qt's fixed-point stepping shifts block edges from 18 on.
    const QRect trimmedCell(h.trimLeft, h.trimTop, shown, h.cellHeight);
    painter.drawImage(QRect(left, top, shown * scale, h.cellHeight * scale), font.recordImage(code),
                      trimmedCell);
}

QImage drawScreen(const ScreenFont &font, const TextLayout &layout)
{
    QImage screen(LcdWidth, LcdHeight, QImage::Format_RGB32);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    for (const PlacedCell &cell : layout.cells) {
        if (cell.present)
            paintRecord(painter, font, int(cell.code), cell.x, cell.y, cell.width, 1);
    }
    // Ended here so that no painter is still active on the image when it is returned.
    painter.end();
    return screen;
}

QImage enlargedScreen(const QImage &screen, int scale, bool frame)
{
    // At scale 3 a framed 244 x 68 screen becomes 738 x 210.
    const int margin = frame ? scale : 0;
    QImage image(screen.width() * scale + 2 * margin, screen.height() * scale + 2 * margin,
                 QImage::Format_RGB32);
    // Colours the whole image; the blocks then cover all but the margin, which remains as the
    // frame.
    image.fill(FrameColor);
    // Written line by line: a painter's rectangle per pixel took milliseconds,
    // too slow for a preview redrawn at every edit.
    const QImage source = screen.convertToFormat(QImage::Format_RGB32);
    const qsizetype lineBytes = qsizetype(source.width()) * scale * qsizetype(sizeof(QRgb));
    for (int y = 0; y < source.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        // The first line of each row of blocks is filled pixel by pixel, then copied to the scale
        // - 1 lines below it.
        auto *first = reinterpret_cast<QRgb *>(image.scanLine(margin + y * scale)) + margin;
        for (int x = 0; x < source.width(); ++x)
            std::fill_n(first + x * scale, scale, in[x] | 0xff000000u);
        for (int row = 1; row < scale; ++row) {
            auto *copy = reinterpret_cast<QRgb *>(image.scanLine(margin + y * scale + row)) + margin;
            std::memcpy(copy, first, size_t(lineBytes));
        }
    }
    return image;
}

QString codeName(uint code)
{
    const QString hex = QStringLiteral("0x%1").arg(code, 4, 16, QLatin1Char('0'));
    const QString text = QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
    // The size is tested first because beyond 0xFFFF the text's first unit is only a surrogate,
    // which says nothing about the character.
    if (code > 0xFFFF || !text.at(0).isPrint())
        return hex;
    return QStringLiteral("'%1' (%2)").arg(text, hex);
}
