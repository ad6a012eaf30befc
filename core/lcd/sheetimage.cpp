#include "core/lcd/sheetimage.h"

#include "core/lcd/screenlayout.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// A monospaced face small enough for the widest label in its box.
QFont labelFont()
{
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    for (int pixels = 12; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(vkf::sheetRowLabel(65535)) <= vkf::SheetLabelWidth
            && metrics.height() <= vkf::SheetLabelHeight)
            break;
    }
    return font;
}

} // namespace

QImage drawSheet(const vkf::FontFileData &file, const vkf::SheetLayout &layout)
{
    const vkf::FontFileHeader &h = file.header();
    if (layout.width() > vkf::MaxSheetSide || layout.height() > vkf::MaxSheetSide)
        return QImage();
    QImage sheet(int(layout.width()), int(layout.height()), QImage::Format_RGB32);
    if (sheet.isNull())
        return sheet;
    sheet.fill(vkf::SheetBackground);
    sheet.setText(QString::fromLatin1(vkf::SheetNoteKey), vkf::sheetNote(layout));

    QPainter painter(&sheet);
    painter.setFont(labelFont());
    const int scale = layout.request.scale;
    for (int row = 0; row < layout.rows.size(); ++row) {
        const int first = layout.rows.at(row);
        painter.setPen(Qt::black);
        painter.drawText(layout.labelBox(row), Qt::AlignLeft | Qt::AlignVCenter, vkf::sheetRowLabel(first));
        for (int column = 0; column < vkf::SheetCodesPerRow && first + column < layout.request.end; ++column) {
            const int code = first + column;
            if (!holdsCharacter(file, code))
                continue;
            const QRect box = layout.cellBox(row, column);
            const bool custom = file.status(code) & vkf::StatusCustomBit;
            painter.setPen(QColor::fromRgb(custom ? SheetCustomOutline : SheetFontOutline));
            painter.drawRect(box.adjusted(-1, -1, 0, 0));
            if (h.options & vkf::ProportionalBit) {
                const int width = qMin<int>(file.charWidth(code), h.cellWidth) * scale;
                painter.fillRect(box.left(), box.bottom() + 2, width, 1, QColor::fromRgb(SheetWidthMark));
            }
            paintRecord(painter, file, code, box.left(), box.top(), h.cellWidth, scale);
        }
    }
    painter.end();
    return sheet;
}
