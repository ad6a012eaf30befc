// The character table, the selection and the pixel editor of the main window.

#include "app/mainwindow.h"

#include "app/charbox.h"
#include "app/undocommands.h"
#include "core/render/cellmeasure.h"
#include "core/render/glyph.h"
#include "core/render/gray.h"
#include "core/lcd/previewimage.h"
#include "app/tablecell.h"
#include "ui_mainwindow.h"

#include <QKeyEvent>
#include <QMessageBox>

#include <vector>

namespace {

constexpr int CodesPerRow = 10;
constexpr int LabelColumnWidth = 120;
constexpr int RowHeight = 18;

// One step of the pixel editor, in gray levels.
constexpr int EditStep = 32;

int steppedGray(QRgb pixel, bool lighter)
{
    const int gray = grayLevel(pixel);
    if (lighter)
        return gray >= 255 - EditStep ? 255 : gray + EditStep;
    return gray < EditStep + 1 ? 0 : gray - EditStep;
}

} // namespace

void MainWindow::updateTable()
{
    setCursor(Qt::WaitCursor);
    QTableWidget *table = ui->charListTW;
    table->clearContents();
    table->setRowCount(0);
    table->setColumnWidth(0, LabelColumnWidth);

    if (ui->startSB->value() >= ui->endSB->value()) {
        // This change rebuilds the table on its own; start afresh after it so
        // that the corrected range is in the table once.
        ui->startSB->setValue(ui->endSB->value() - 1);
        table->clearContents();
        table->setRowCount(0);
        setCursor(Qt::WaitCursor);
    }

    const GlyphPresence presence(currentFont);
    const int start = ui->startSB->value();
    const int end = ui->endSB->value();
    const bool showAll = ui->showAllCB->isChecked();

    // A row whose codes are all missing is left out, unless empty rows are
    // asked for or it is the last one.
    std::vector<bool> present(size_t(qMax(0, end - start)));
    std::vector<int> shownRowStarts;
    for (int rowStart = start; rowStart < end; rowStart += CodesPerRow) {
        const int rowEnd = qMin(end, rowStart + CodesPerRow);
        bool anyPresent = false;
        for (int code = rowStart; code < rowEnd; ++code) {
            const bool has = presence.has(code) || chars[code].custom;
            present[size_t(code - start)] = has;
            anyPresent = anyPresent || has;
        }
        if (showAll || anyPresent || rowEnd == end)
            shownRowStarts.push_back(rowStart);
    }

    const QFont labelFont = rowLabelFont();
    table->setRowCount(int(shownRowStarts.size()));
    for (int row = 0; row < int(shownRowStarts.size()); ++row) {
        const int rowStart = shownRowStarts[size_t(row)];
        table->setRowHeight(row, RowHeight);
        auto *label = new TableCell();
        label->setFlags(Qt::ItemIsEnabled);
        label->setFont(labelFont);
        label->setTextAlignment(Qt::AlignCenter);
        label->setText(tr("%1 (0x%2)").arg(rowStart).arg(rowStart, 4, 16, QLatin1Char('0')));
        table->setItem(row, 0, label);
        const int rowEnd = qMin(end, rowStart + CodesPerRow);
        for (int code = rowStart; code < rowEnd; ++code) {
            const bool has = present[size_t(code - start)];
            auto *cell = has ? new TableCell(currentFont, code, chars[code].custom, false)
                             : new TableCell(currentFont, code, false, true);
            table->setItem(row, code - rowStart + 1, cell);
        }
    }

    calcMaxCharSize();
    optionsUpdated();
    selectFirstShownChar();
    // A rebuild follows a change of what is custom: Revert follows it.
    ui->revertPB->setEnabled(chars[selectedChar].custom);
    setCursor(Qt::ArrowCursor);
}

void MainWindow::selectFirstShownChar()
{
    // The editor never stays on a code the range has lost.
    if (selectedChar >= ui->startSB->value() && selectedChar < ui->endSB->value())
        return;
    const QTableWidget *table = ui->charListTW;
    const TableCell *firstCell = nullptr;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 1; column < table->columnCount(); ++column) {
            const auto *cell = static_cast<const TableCell *>(table->item(row, column));
            if (!cell)
                continue;
            if (!firstCell)
                firstCell = cell;
            if (!cell->missing) {
                ui->charListTW->setCurrentCell(row, column);
                charSelected(row, column);
                return;
            }
        }
    }
    // Only codes the font lacks: shown, without the question a press asks.
    if (firstCell)
        selectWithoutQuestion(firstCell->row(), firstCell->column());
}

void MainWindow::showSelectedLabel()
{
    ui->selectedL->setText(tr("Selected: %1 (0x%2)")
                               .arg(selectedChar)
                               .arg(selectedChar, 4, 16, QLatin1Char('0')));
}

void MainWindow::selectWithoutQuestion(int row, int column)
{
    ui->charListTW->setCurrentCell(row, column);
    selectedChar = static_cast<const TableCell *>(ui->charListTW->item(row, column))->code;
    showSelectedLabel();
    updateExample();
}

void MainWindow::followCurrentCell(int row, int column)
{
    // Mouse presses and the window's own moves select on their own.
    if (!tableKeyHeld)
        return;
    const auto *cell = static_cast<const TableCell *>(ui->charListTW->item(row, column));
    // A code the font lacks waits for Enter or Space, which ask first.
    if (!cell || cell->code < 0 || cell->missing || cell->code == selectedChar)
        return;
    charSelected(row, column);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->charListTW)
        return QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const bool choose = key->modifiers() == Qt::NoModifier
                            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                                || key->key() == Qt::Key_Space);
        const QTableWidgetItem *current = ui->charListTW->currentItem();
        if (choose && current && current->column() > 0) {
            charSelected(current->row(), current->column());
            return true;
        }
        tableKeyHeld = true;
    } else if (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusOut) {
        tableKeyHeld = false;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::pickInk(int ink)
{
    paintInk = ink;
    charBox->setPainting(ink >= 0);
    showEditorHint();
}

void MainWindow::charSelected(int row, int column)
{
    // The cell of the last successful selection, the fallback for presses
    // that select nothing.
    static int lastRow = 0;
    static int lastCol = 1;

    if (column == 0)
        return;
    QTableWidget *table = ui->charListTW;
    const auto fallBack = [&] {
        // The remembered cell may be gone with a smaller table.
        if (!table->item(lastRow, lastCol))
            return;
        table->setCurrentCell(lastRow, lastCol);
        charSelected(lastRow, lastCol);
    };

    auto *cell = static_cast<TableCell *>(table->item(row, column));
    if (!cell) {
        fallBack();
        return;
    }
    const int previousChar = selectedChar;
    selectedChar = cell->code;

    if (cell->missing) {
        const auto answer = QMessageBox::question(
            this, QStringLiteral("Non-Existing Character"),
            QStringLiteral("The selected character does not exist, do you wish to create a custom character?"),
            QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok) {
            // Refused: the selection stays as it was unless the fallback
            // makes a new one.
            selectedChar = previousChar;
            // Selecting the refused cell again would ask again, for ever.
            if (row != lastRow || column != lastCol)
                fallBack();
            return;
        }
        CharState before = charState(selectedChar);
        CharEntry &entry = chars[selectedChar];
        auto *blank = new QImage(maxCharWidth, maxCharHeight, QImage::Format_Grayscale8);
        if (!blank->isNull()) {
            setGlyphResolution(*blank);
            blank->fill(Qt::white);
        }
        entry.image = blank;
        entry.custom = true;
        entry.width = ui->proportionalCB->isChecked() ? 1 : maxCharWidth;
        cell->missing = false;
        cell->setData(Qt::DisplayRole, QStringLiteral("CST"));
        record(new CreateCharCommand(this, selectedChar, std::move(before), charState(selectedChar)));
    }

    ui->revertPB->setEnabled(chars[selectedChar].custom);
    lastRow = row;
    lastCol = column;
    showSelectedLabel();
    updateExample();
}

void MainWindow::exampleChanged(int x, int y, bool lighter)
{
    // An edit outside a press of the editor is a step of its own.
    const bool ownStep = !stroke.active;
    if (ownStep)
        beginStroke();
    CharEntry &entry = makeCustomFromPicture(selectedChar);

    // Truncation toward zero: -9..-1 still fall into column or row 0.
    const int column = x / editorZoom;
    const int row = y / editorZoom;
    QImage &image = *entry.image;
    if (image.valid(column, row)) {
        const int v = steppedGray(image.pixel(column, row), lighter);
        image.setPixel(column, row, qRgb(v, v, v));
    }

    updateExample();
    ui->revertPB->setEnabled(entry.custom);
    if (ownStep)
        endStroke();
    emit charactersChanged();
}

CharEntry &MainWindow::makeCustomFromPicture(int code)
{
    CharEntry &entry = chars[code];
    if (entry.custom)
        return entry;
    const QImage picture = renderChar(currentFont, ui->fontSizeSB->value(), code, maxCharWidth,
                                      maxCharHeight, ui->antialiasCB->isChecked(),
                                      ui->mergeAACB->isChecked(), ui->darkenCB->isChecked());
    entry.custom = true;
    entry.image = new QImage(compactGlyph(picture));
    entry.width = ui->proportionalCB->isChecked()
                      ? getCharSize(currentFont, ui->fontSizeSB->value(), code,
                                    ui->antialiasCB->isChecked())
                            .width()
                      : maxCharWidth;
    updateTable();
    return entry;
}

void MainWindow::revertChar()
{
    const int code = selectedChar;
    CharState before = charState(code);
    CharEntry &entry = chars[code];
    if (entry.custom) {
        entry.custom = false;
        delete entry.image;
        entry.image = nullptr;
    }
    updateExample();
    updateTable();
    // Nothing is left to revert.
    ui->revertPB->setEnabled(chars[selectedChar].custom);
    if (before.custom)
        record(new RevertCommand(this, code, std::move(before), charState(code)));
}

void MainWindow::propWidthUpdated()
{
    const int code = selectedChar;
    CharState before = charState(code);
    chars[code].width = ui->custCharPropWidthSB->value();
    updateExample();
    // The preview's own writes follow from other changes, recorded there.
    if (!redrawingExample && before.custom && chars[code].width != before.width)
        record(new WidthCommand(this, code, std::move(before), charState(code)));
    emit charactersChanged();
}
