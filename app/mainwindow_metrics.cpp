// The metrics pass and the character preview of the main window.

#include "app/mainwindow.h"

#include "app/charbox.h"
#include "core/lcd/lcdlayout.h"
#include "core/lcd/previewimage.h"
#include "ui_mainwindow.h"

#include <QPalette>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QSignalBlocker>

namespace {

// The two trims of one axis raised by need pixels together, half each as
// far as their limit allows. Both stay within the limit exactly when the
// trims can take off that much.
std::pair<int, int> raisedTrims(int first, int second, int need, int limit)
{
    int a = first + (need + 1) / 2;
    int b = second + need / 2;
    if (a > limit) {
        b += a - limit;
        a = limit;
    }
    if (b > limit) {
        a += b - limit;
        b = limit;
    }
    return {a, b};
}

// "U+00C6 "Æ"": the code as Unicode writes it, then the character itself.
QString codeAndCharacter(int code)
{
    return QStringLiteral("U+%1 \"%2\"")
        .arg(QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')),
             QString(QChar(char16_t(code))));
}

} // namespace

void MainWindow::optionsUpdated()
{
    // Merge and sharpen act on the anti-aliased drawing only.
    if (ui->antialiasCB->isChecked()) {
        ui->mergeAACB->setEnabled(true);
        ui->darkenCB->setEnabled(true);
    } else {
        ui->mergeAACB->setEnabled(false);
        ui->mergeAACB->setChecked(false);
        ui->darkenCB->setEnabled(false);
        ui->darkenCB->setChecked(false);
    }

    ui->TrimLeftSB->setMaximum(maxTrimFor(maxCharWidth));
    ui->TrimRightSB->setMaximum(maxTrimFor(maxCharWidth));
    ui->TrimTopSB->setMaximum(maxTrimFor(maxCharHeight));
    ui->TrimBottomSB->setMaximum(maxTrimFor(maxCharHeight));

    updateExample();

    LcdTrims trims;
    trims.top = ui->TrimTopSB->value();
    trims.bottom = ui->TrimBottomSB->value();
    trims.left = ui->TrimLeftSB->value();
    trims.right = ui->TrimRightSB->value();
    const LcdLayout layout = computeLcdLayout(maxCharWidth, maxCharHeight, trims,
                                              ui->spaceRightSB->value(), ui->spaceBelowSB->value(),
                                              ui->centerCB->isChecked());
    borderLeft = layout.borderLeft;
    borderTop = layout.borderTop;

    ui->fontL->setText(currentFont.family());
    ui->charSizeL->setText(tr("%1 x %2").arg(layout.cellWidth).arg(layout.cellHeight));
    ui->lcdSizeLabelL->setText(ui->proportionalCB->isChecked() ? tr("Minimum LCD Size (chars)")
                                                               : tr("LCD Size (chars)"));
    ui->LCDSizeL->setText(tr("%1 columns, %2 rows").arg(layout.columns).arg(layout.rows));
    ui->borders1L->setText(tr("left: %1 right: %2").arg(layout.borderLeft).arg(layout.borderRight));
    ui->borders2L->setText(tr("top: %1 bottom: %2").arg(layout.borderTop).arg(layout.borderBottom));
    showCellSetters();
    showScreenFit(layout, trims);
    updateModified();
    scheduleExportWarming();
    // Every change of options, trims, spacing, size, range or font, and every
    // load, revert and first edit of a character, ends here.
    emit charactersChanged();
}

void MainWindow::showCellSetters()
{
    // The codes belong to the latest measurement only while it is the cell.
    const MeasuredCell &measured = cellCache.latest();
    const bool known = measured.size == QSize(maxCharWidth, maxCharHeight)
                       && measured.widestCode >= 0 && measured.tallestCode >= 0;
    if (!known) {
        ui->charSizeL->setToolTip(QString());
        return;
    }
    ui->charSizeL->setToolTip(tr("Widest character: %1, %2 pixels wide")
                                  .arg(codeAndCharacter(measured.widestCode))
                                  .arg(maxCharWidth)
                              + QLatin1Char('\n')
                              + tr("Tallest character: %1, %2 pixels high")
                                    .arg(codeAndCharacter(measured.tallestCode))
                                    .arg(maxCharHeight));
}

void MainWindow::showScreenFit(const LcdLayout &layout, const LcdTrims &trims)
{
    const int tooWide = layout.columnPitch - LcdWidth;
    const int tooHigh = layout.rowPitch - LcdHeight;
    QLabel *label = ui->LCDSizeL;
    if (tooWide <= 0 && tooHigh <= 0) {
        label->setPalette(QPalette());
        label->setToolTip(QString());
        return;
    }
    QPalette warning = label->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(warning);

    const bool spaced = ui->spaceRightSB->value() != 0 || ui->spaceBelowSB->value() != 0;
    QStringList lines;
    lines << (spaced ? tr("The character cell %1 x %2 with its spacing is larger than the %3 x %4 screen.")
                     : tr("The character cell %1 x %2 is larger than the %3 x %4 screen."))
                 .arg(layout.columnPitch)
                 .arg(layout.rowPitch)
                 .arg(LcdWidth)
                 .arg(LcdHeight);
    if (tooWide > 0) {
        const int limit = maxTrimFor(maxCharWidth);
        const auto [left, right] = raisedTrims(trims.left, trims.right, tooWide, limit);
        if (left <= limit && right <= limit)
            lines << tr("Trims of left %1 and right %2 would make it narrow enough.").arg(left).arg(right);
    }
    if (tooHigh > 0) {
        const int limit = maxTrimFor(maxCharHeight);
        const auto [top, bottom] = raisedTrims(trims.top, trims.bottom, tooHigh, limit);
        if (top <= limit && bottom <= limit)
            lines << tr("Trims of top %1 and bottom %2 would make it low enough.").arg(top).arg(bottom);
    }
    label->setToolTip(lines.join(QLatin1Char('\n')));
}

void MainWindow::updateExample()
{
    const int cellWidth = maxCharWidth;
    const int cellHeight = maxCharHeight;
    // A cell without area has no picture: the editor shrinks to nothing.
    const bool hasCell = cellWidth > 0 && cellHeight > 0;
    const QSize editorSize = hasCell ? QSize(editorZoom * cellWidth, editorZoom * cellHeight)
                                     : QSize(0, 0);
    charBox->setMinimumSize(editorSize);
    charBox->setMaximumSize(editorSize);

    const QScopedValueRollback<bool> redrawing(redrawingExample, true);
    // Each value set here comes back through propWidthUpdated, which stores
    // it as the spin box clamped it and redraws before this call goes on.
    const bool proportional = ui->proportionalCB->isChecked();
    int widthLine = 0;
    if (chars[selectedChar].custom && proportional) {
        ui->custCharPropWidthSB->setEnabled(true);
        ui->custCharPropWidthSB->setValue(chars[selectedChar].width);
        // A maximum below 1 would drag the spin box's minimum of 1 down with it.
        ui->custCharPropWidthSB->setMaximum(qMax(1, cellWidth));
        widthLine = chars[selectedChar].width;
    } else {
        ui->custCharPropWidthSB->setEnabled(false);
        // The reset must not overwrite a custom character's own width: it
        // counts again as soon as proportional spacing is back on.
        const QSignalBlocker keepWidth(chars[selectedChar].custom ? ui->custCharPropWidthSB
                                                                  : nullptr);
        ui->custCharPropWidthSB->setValue(0);
        widthLine = getCharSize(currentFont, ui->fontSizeSB->value(), selectedChar,
                                ui->antialiasCB->isChecked())
                        .width();
    }

    const QImage glyph = renderChar(currentFont, ui->fontSizeSB->value(), selectedChar, cellWidth,
                                    cellHeight, ui->antialiasCB->isChecked(),
                                    ui->mergeAACB->isChecked(), ui->darkenCB->isChecked());
    PreviewMarks marks;
    marks.showWidthLine = proportional;
    marks.widthLine = widthLine;
    marks.trims.top = ui->TrimTopSB->value();
    marks.trims.bottom = ui->TrimBottomSB->value();
    marks.trims.left = ui->TrimLeftSB->value();
    marks.trims.right = ui->TrimRightSB->value();
    charBox->setPixmap(QPixmap::fromImage(drawPreview(glyph, cellWidth, cellHeight, marks, editorZoom)));

    currentFont.setStyleStrategy(QFont::NoFontMerging);
}
