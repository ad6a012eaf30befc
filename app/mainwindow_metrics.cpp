// The metrics pass and the character preview of the main window.

#include "app/mainwindow.h"

#include "app/charbox.h"
#include "core/lcd/lcdlayout.h"
#include "core/lcd/previewimage.h"
#include "ui_mainwindow.h"

#include <QPixmap>
#include <QSignalBlocker>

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
    // Every change of options, trims, spacing, size, range or font, and every
    // load, revert and first edit of a character, ends here.
    emit charactersChanged();
}

void MainWindow::updateExample()
{
    const int cellWidth = maxCharWidth;
    const int cellHeight = maxCharHeight;
    // A cell without area has no picture: the editor shrinks to nothing.
    const bool hasCell = cellWidth > 0 && cellHeight > 0;
    const QSize editorSize = hasCell ? QSize(PreviewZoom * cellWidth, PreviewZoom * cellHeight)
                                     : QSize(0, 0);
    charBox->setMinimumSize(editorSize);
    charBox->setMaximumSize(editorSize);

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
    charBox->setPixmap(QPixmap::fromImage(drawPreview(glyph, cellWidth, cellHeight, marks)));

    currentFont.setStyleStrategy(QFont::NoFontMerging);
}
