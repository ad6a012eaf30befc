// Rendering, measuring and font selection of the main window.

#include "app/mainwindow.h"

#include "app/undocommands.h"
#include "core/render/cellmeasure.h"
#include "core/render/glyph.h"
#include "ui_mainwindow.h"

#include <QFontDialog>
#include <QMessageBox>

QImage MainWindow::renderChar(QFont font, int fontPointSize, int renderChar, int width, int height,
                              bool aa, bool merge, bool darken)
{
    const CharEntry &entry = chars[renderChar];
    if (entry.custom)
        // Drawn as it always was, whatever the store keeps it as.
        return entry.image->convertToFormat(QImage::Format_RGB32);
    return renderGlyph(font, fontPointSize, renderChar, width, height, aa, merge, darken);
}

QSize MainWindow::getCharSize(QFont font, int fontPointSize, int renderChar, bool aa)
{
    return measureGlyph(font, fontPointSize, renderChar, aa);
}

void MainWindow::calcMaxCharSize()
{
    setCursor(Qt::WaitCursor);
    const QSize cell = cellCache.cell(currentFont, ui->fontSizeSB->value(), ui->startSB->value(),
                                      ui->endSB->value(), ui->antialiasCB->isChecked());
    maxCharWidth = cell.width();
    maxCharHeight = cell.height();
    setCursor(Qt::ArrowCursor);
}

void MainWindow::resizeChars()
{
    // A font with none of the range has no cell to fit to: keep the images
    // until a real cell is measured.
    if (maxCharWidth <= 0 || maxCharHeight <= 0)
        return;
    for (CharEntry &entry : chars) {
        if (!entry.custom)
            continue;
        QImage *fitted = new QImage(fittedGlyph(*entry.image, maxCharWidth, maxCharHeight));
        delete entry.image;
        entry.image = fitted;
    }
}

void MainWindow::sizeUpdated()
{
    // The characters before the refit, so that the step can be taken back.
    const bool recorded = recording();
    StoreState before;
    if (recorded)
        before = storeState(recordedPointSize);

    currentFont.setPointSize(ui->fontSizeSB->value());
    calcMaxCharSize();
    resizeChars();
    optionsUpdated();

    recordedPointSize = ui->fontSizeSB->value();
    if (recorded) {
        StoreState after = storeState(recordedPointSize);
        if (after != before)
            record(new PointSizeCommand(this, std::move(before), std::move(after)));
    }
}

bool MainWindow::hasCustomChars() const
{
    for (const CharEntry &entry : chars) {
        if (entry.custom)
            return true;
    }
    return false;
}

bool MainWindow::askOverwriteCustomChars()
{
    QMessageBox question;
    question.setText(tr("Overwrite Custom Characters?"));
    question.setInformativeText(tr("Do you wish to overwrite custom charcters with new font?"));
    question.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    question.setDefaultButton(QMessageBox::No);
    return question.exec() == QMessageBox::Yes;
}

void MainWindow::showFontSelection()
{
    // The size the window shows, not the font's own: the font keeps its
    // default size until the spin box first changes.
    QFont initial = currentFont;
    initial.setPointSize(ui->fontSizeSB->value());
    bool confirmed = false;
    const QFont chosen = QFontDialog::getFont(&confirmed, initial, this);
    if (!confirmed)
        return;
    // Recorded as one step; the size change within is part of it.
    const bool recorded = recording();
    StoreState before = storeState(ui->fontSizeSB->value());
    const PausedHistory paused(*this);
    currentFont = chosen;

    // Without a custom character there is nothing to overwrite: go on as No does.
    if (hasCustomChars() && askOverwriteCustomChars())
        clearChars();
    else
        resizeChars();

    ui->fontSizeSB->setValue(currentFont.pointSize());
    updateTable();
    optionsUpdated();

    recordedPointSize = ui->fontSizeSB->value();
    StoreState after = storeState(recordedPointSize);
    if (recorded && after != before)
        history.push(new FontChoiceCommand(this, std::move(before), std::move(after)));
}
