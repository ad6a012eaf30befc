#include "app/chartableview.h"

#include "app/charselection.h"
#include "app/tablecell.h"
#include "app/waitcursor.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollBar>
#include <QTableWidget>

#include <vector>

namespace {

constexpr int CodesPerRow = 10;
constexpr int LabelColumnWidth = 120;
constexpr int RowHeight = 18;

} // namespace

CharTableView::CharTableView(FontDocument *document, CharSelection *selection, QTableWidget *table,
                             QCheckBox *showAll, QWidget *dialogParent)
    : QObject(table), document(document), selection(selection), table(table), showAll(showAll),
      dialogParent(dialogParent)
{
    connect(document, &FontDocument::changed, this,
            [this](FontDocument::Changes what, int code) {
                Q_UNUSED(code);
                documentChanged(what);
            });
    connect(table, &QTableWidget::cellPressed, this, &CharTableView::charSelected);
    connect(table, &QTableWidget::cellDoubleClicked, this, &CharTableView::charSelected);
    connect(table, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { followCurrentCell(row, column); });
    connect(showAll, &QCheckBox::clicked, this, &CharTableView::updateTable);
    table->installEventFilter(this);
}

void CharTableView::documentChanged(FontDocument::Changes what)
{
    const FontSettings &s = document->settings();
    // The table's text is at its own size: the point size changes nothing there.
    QFont font = s.font;
    font.setPointSize(builtFont.pointSize() > 0 ? builtFont.pointSize() : font.pointSize());
    const bool rangeOrFont = s.startChar != builtStart || s.endChar != builtEnd || !(font == builtFont)
                             || s.leftOut != builtLeftOut;
    // A load of the file shown, say, brings the same custom codes: the rows
    // stay as they are.
    if (rangeOrFont || ((what & FontDocument::CustomSetChange) && document->chars().customCodes() != builtCustoms))
        updateTable();
}

void CharTableView::updateTable()
{
    const WaitCursor waiting(table);
    // A rebuild keeps the rows the user has scrolled to.
    const int scrolled = table->verticalScrollBar()->value();
    table->clearContents();
    table->setRowCount(0);
    table->setColumnWidth(0, LabelColumnWidth);

    const FontSettings &s = document->settings();
    const CharStore &chars = document->chars();
    const GlyphPresence presence(s.font);
    const int start = s.startChar;
    const int end = s.endChar;
    const bool showEmpty = showAll->isChecked();
    builtFont = s.font;
    builtStart = start;
    builtEnd = end;
    builtLeftOut = s.leftOut;
    builtCustoms = chars.customCodes();

    // A row whose codes are all missing is left out, unless empty rows are
    // asked for or it is the last one.
    std::vector<bool> present(size_t(qMax(0, end - start)));
    std::vector<int> shownRowStarts;
    for (int rowStart = start; rowStart < end; rowStart += CodesPerRow) {
        const int rowEnd = qMin(end, rowStart + CodesPerRow);
        bool anyPresent = false;
        for (int code = rowStart; code < rowEnd; ++code) {
            // A code left out shows as such, whether the face has it or not.
            if (!s.keeps(code))
                continue;
            const bool has = presence.has(code) || chars[code].custom();
            present[size_t(code - start)] = has;
            // A row of codes left out shows no more than one of missing codes.
            anyPresent = anyPresent || has;
        }
        if (showEmpty || anyPresent || rowEnd == end)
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
        label->setText(QCoreApplication::translate("MainWindow", "%1 (0x%2)").arg(rowStart).arg(rowStart, 4, 16, QLatin1Char('0')));
        table->setItem(row, 0, label);
        const int rowEnd = qMin(end, rowStart + CodesPerRow);
        for (int code = rowStart; code < rowEnd; ++code) {
            const bool has = present[size_t(code - start)];
            auto *cell = !s.keeps(code) ? TableCell::leftOut(s.font, code)
                         : has          ? new TableCell(s.font, code, chars[code].custom(), false)
                                        : new TableCell(s.font, code, false, true);
            table->setItem(row, code - rowStart + 1, cell);
        }
    }

    selectFirstShownChar();
    // The selection stays the table's current cell, for the arrow keys.
    if (const TableCell *cell = cellOfCode(selection->code()))
        table->setCurrentCell(cell->row(), cell->column());
    table->verticalScrollBar()->setValue(scrolled);
}

void CharTableView::selectFirstShownChar()
{
    // The editor never stays on a code the range has lost.
    if (document->inRange(selection->code()))
        return;
    const TableCell *firstCell = nullptr;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 1; column < table->columnCount(); ++column) {
            const auto *cell = static_cast<const TableCell *>(table->item(row, column));
            if (!cell)
                continue;
            if (!firstCell)
                firstCell = cell;
            if (!cell->missing) {
                table->setCurrentCell(row, column);
                charSelected(row, column);
                return;
            }
        }
    }
    // Only codes the font lacks: shown, without the question a press asks.
    if (firstCell)
        selectWithoutQuestion(firstCell->row(), firstCell->column());
}

void CharTableView::selectWithoutQuestion(int row, int column)
{
    table->setCurrentCell(row, column);
    selection->select(static_cast<const TableCell *>(table->item(row, column))->code);
}

bool askCreateCustomChar(QWidget *parent)
{
    const auto answer = QMessageBox::question(
        parent, QStringLiteral("Non-Existing Character"),
        QStringLiteral("The selected character does not exist, do you wish to create a custom character?"),
        QMessageBox::Ok | QMessageBox::Cancel);
    return answer == QMessageBox::Ok;
}

void CharTableView::charSelected(int row, int column)
{
    if (column == 0)
        return;
    const auto fallBack = [&] {
        // The remembered cell may be gone with a smaller table.
        if (!table->item(lastRow, lastColumn))
            return;
        table->setCurrentCell(lastRow, lastColumn);
        charSelected(lastRow, lastColumn);
    };

    const auto *cell = static_cast<const TableCell *>(table->item(row, column));
    if (!cell) {
        fallBack();
        return;
    }
    const int code = cell->code;
    if (cell->missing) {
        if (!askCreateCustomChar(dialogParent) || !document->createBlankChar(code)) {
            // Refused: the selection stays as it was unless the fallback
            // makes a new one. Selecting the refused cell again would ask
            // again, for ever.
            if (row != lastRow || column != lastColumn)
                fallBack();
            return;
        }
    }
    lastRow = row;
    lastColumn = column;
    selection->select(code);
    // A new character rebuilt the table under the press.
    if (const TableCell *shown = cellOfCode(code); shown && table->currentItem() != shown)
        table->setCurrentCell(shown->row(), shown->column());
}

TableCell *CharTableView::cellOfCode(int code) const
{
    // Rows are in code order, some left out.
    if (!document->inRange(code))
        return nullptr;
    int low = 0;
    int high = table->rowCount() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const auto *first = static_cast<const TableCell *>(table->item(middle, 1));
        if (!first)
            return nullptr;
        if (code < first->code)
            high = middle - 1;
        else if (code >= first->code + CodesPerRow)
            low = middle + 1;
        else
            return static_cast<TableCell *>(table->item(middle, code - first->code + 1));
    }
    return nullptr;
}

void CharTableView::showRestoredChar(int code)
{
    const TableCell *cell = cellOfCode(code);
    if (cell && !cell->missing) {
        table->setCurrentCell(cell->row(), cell->column());
        charSelected(cell->row(), cell->column());
    } else if (cell) {
        // Selected without the question: the step took its custom version.
        selectWithoutQuestion(cell->row(), cell->column());
    }
    // Outside the range the change is made and the selection stays.
}

void CharTableView::followCurrentCell(int row, int column)
{
    if (row < 0 || column < 0)
        return;
    const auto *cell = static_cast<const TableCell *>(table->item(row, column));
    if (!cell || cell->code < 0) {
        // Past the range's end or on a row label: back onto the row's
        // nearest code, so the highlight always names a code.
        int nearest = qBound(1, column, table->columnCount() - 1);
        while (nearest > 1 && !table->item(row, nearest))
            --nearest;
        if (table->item(row, nearest))
            table->setCurrentCell(row, nearest);
        return;
    }
    // Mouse presses and the window's own moves select on their own.
    if (!tableKeyHeld || cell->code == selection->code())
        return;
    // A code the font lacks is shown blank; Enter or Space asks to make it.
    if (cell->missing)
        selectWithoutQuestion(row, column);
    else
        charSelected(row, column);
}

void CharTableView::stepSelection(int columns, int rows)
{
    const TableCell *cell = cellOfCode(selection->code());
    if (!cell)
        return;
    int row = cell->row();
    int column = cell->column() + columns;
    // Along the rows, as reading goes.
    while (column < 1 && row > 0) {
        --row;
        column += table->columnCount() - 1;
    }
    while (column >= table->columnCount() && row < table->rowCount() - 1) {
        ++row;
        column -= table->columnCount() - 1;
    }
    row = qBound(0, row + rows, table->rowCount() - 1);
    column = qBound(1, column, table->columnCount() - 1);
    while (column > 1 && !table->item(row, column))
        --column;
    const auto *next = static_cast<const TableCell *>(table->item(row, column));
    if (!next || next == cell)
        return;
    if (next->missing)
        selectWithoutQuestion(row, column);
    else {
        table->setCurrentCell(row, column);
        charSelected(row, column);
    }
}

bool CharTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != table)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const bool choose = key->modifiers() == Qt::NoModifier
                            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                                || key->key() == Qt::Key_Space);
        const QTableWidgetItem *current = table->currentItem();
        if (choose && current && current->column() > 0) {
            charSelected(current->row(), current->column());
            return true;
        }
        tableKeyHeld = true;
    } else if (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusOut) {
        tableKeyHeld = false;
    }
    return QObject::eventFilter(watched, event);
}
