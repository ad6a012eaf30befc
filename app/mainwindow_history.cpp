// The history of changes to the character store, and whether the window
// holds changes that are not saved.

#include "app/mainwindow.h"

#include "app/tablecell.h"
#include "app/undocommands.h"
#include "core/fontfile/exportsettings.h"
#include "core/fontfile/vkfformat.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QFileInfo>
#include <QSignalBlocker>

#include <utility>

namespace {

// Keeps an undo history of character changes as before and after snapshots, and derives the
// window's modified mark from it. beginStroke copies the selected character, endStroke compares it
// with the result and passes a command to record, which pushes it on the stack. restoreChar and
// restoreStore write snapshots back into the character entries and refresh the widgets. The mark
// depends on both the stack's clean state and the encoded settings header, so markSaved has to
// renew the two together.
QList<QKeySequence> redoKeys()
{
    // Both usual keys, whatever the platform binds.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                    QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
        if (!keys.contains(key))
            keys << key;
    }
    return keys;
}

// The cell showing code, or null; rows are in code order, some left out.
TableCell *cellOfCode(const QTableWidget *table, int code, int *row, int *column)
{
    // Binary search over the rows, each covering ten codes from the one in column 1. If a row
    // starts at 60, code 65 is found in column 6. A code whose row was left out ends the loop and
    // gives null.
    int low = 0;
    int high = table->rowCount() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const auto *first = static_cast<const TableCell *>(table->item(middle, 1));
        if (!first)
            return nullptr;
        if (code < first->code) {
            high = middle - 1;
        } else if (code >= first->code + 10) {
            low = middle + 1;
        } else {
            *row = middle;
            *column = code - first->code + 1;
            return static_cast<TableCell *>(table->item(*row, *column));
        }
    }
    return nullptr;
}

} // namespace

void MainWindow::setUpHistory()
{
    auto *undo = new QAction(tr("Undo"), this);
    undo->setObjectName(QStringLiteral("undoAction"));
    undo->setShortcuts(QKeySequence::keyBindings(QKeySequence::Undo));
    connect(undo, &QAction::triggered, this, &MainWindow::undoStep);
    // Adding the action to the window makes its shortcuts work without a menu entry.
    addAction(undo);
    auto *redo = new QAction(tr("Redo"), this);
    redo->setObjectName(QStringLiteral("redoAction"));
    redo->setShortcuts(redoKeys());
    connect(redo, &QAction::triggered, this, &MainWindow::redoStep);
    addAction(redo);
    connect(&history, &QUndoStack::cleanChanged, this, &MainWindow::updateModified);
}

CharState MainWindow::charState(int code) const
{
    const CharEntry &entry = chars[code];
    CharState state;
    state.custom = entry.custom;
    state.width = entry.width;
    if (entry.custom && entry.image)
        state.image = *entry.image;
    return state;
}

void MainWindow::putCharState(int code, const CharState &state)
{
    CharEntry &entry = chars[code];
    // Only a custom entry's image is deleted, so the old flag must be read before it is
    // overwritten.
    if (entry.custom)
        delete entry.image;
    entry.custom = state.custom;
    entry.image = state.custom ? new QImage(state.image) : nullptr;
    entry.width = state.width;
}

StoreState MainWindow::storeState(int pointSize) const
{
    StoreState state;
    state.font = currentFont;
    state.pointSize = pointSize;
    for (int code = 0; code < CharStoreSize; ++code) {
        // A custom character carries its width inside its CharState. Entries in neither list are
        // plain ones with width -1, which is what restoreStore resets everything to.
        if (chars[code].custom)
            state.customs.emplace_back(code, charState(code));
        else if (chars[code].width != -1)
            state.widths.emplace_back(code, chars[code].width);
    }
    return state;
}

void MainWindow::record(QUndoCommand *command)
{
    // Takes ownership in either case: the command is deleted here or belongs to the stack, whose
    // push also runs its redo at once.
    if (!recording()) {
        delete command;
        return;
    }
    history.push(command);
}

void MainWindow::beginStroke()
{
    if (!recording())
        return;
    stroke.active = true;
    stroke.code = selectedChar;
    stroke.before = charState(selectedChar);
    // The kind of step is settled at the press, so a later change of paintInk does not alter it.
    stroke.painting = paintInk >= 0;
}

void MainWindow::endStroke()
{
    if (!stroke.active)
        return;
    // Cleared before the push, so a nested endStroke finds no open stroke.
    stroke.active = false;
    CharState after = charState(stroke.code);
    if (after == stroke.before) {
        // Nothing changed: no step.
    } else if (stroke.painting) {
        record(new PaintCommand(this, stroke.code, std::move(stroke.before), std::move(after)));
    } else {
        record(new PixelEditCommand(this, stroke.code, std::move(stroke.before), std::move(after)));
    }
    stroke.before = CharState();
}

void MainWindow::undoStep()
{
    // A press still held is a step of its own, taken back first.
    endStroke();
    history.undo();
}

void MainWindow::redoStep()
{
    // If the open stroke changed something, its push discards the undone steps and the redo below
    // has nothing left to do.
    endStroke();
    history.redo();
}

void MainWindow::restoreChar(int code, const CharState &state)
{
    const PausedHistory paused(*this);
    // Has to be compared before putCharState overwrites the flag.
    const bool tableChanges = chars[code].custom != state.custom;
    putCharState(code, state);
    if (tableChanges)
        updateTable();
    showRestoredChar(code);
    emit charactersChanged();
}

void MainWindow::showRestoredChar(int code)
{
    const int start = ui->startSB->value();
    const int end = ui->endSB->value();
    int row = 0;
    int column = 0;
    // The end of the range is exclusive: with 32 and 127, code 126 is the last one looked up.
    TableCell *cell = code >= start && code < end
                          ? cellOfCode(ui->charListTW, code, &row, &column)
                          : nullptr;
    if (cell && !cell->missing) {
        ui->charListTW->setCurrentCell(row, column);
        charSelected(row, column);
    } else if (cell) {
        // Selected without the question: the step took its custom version.
        selectWithoutQuestion(row, column);
    } else {
        // Outside the range: the change is made, the selection stays.
        updateExample();
    }
    // Follows the selected character, which may still be another than code.
    ui->revertPB->setEnabled(chars[selectedChar].custom);
}

void MainWindow::restoreStore(const StoreState &state)
{
    const PausedHistory paused(*this);
    currentFont = state.font;
    {
        // The size comes back with the characters as they were at it, not
        // refitted.
        const QSignalBlocker keepCharacters(ui->fontSizeSB);
        ui->fontSizeSB->setValue(state.pointSize);
    }
    // Set by hand because the blocked signal reaches no slot, and read back because the spin box
    // clamps to its range.
    recordedPointSize = ui->fontSizeSB->value();
    for (int code = 0; code < CharStoreSize; ++code) {
        CharEntry &entry = chars[code];
        if (entry.custom)
            delete entry.image;
        entry.image = nullptr;
        entry.custom = false;
        entry.width = -1;
    }
    // The loop above cleared every custom flag, so putCharState deletes no image a second time.
    for (const auto &[code, charState] : state.customs)
        putCharState(code, charState);
    for (const auto &[code, width] : state.widths)
        chars[code].width = width;
    calcMaxCharSize();
    updateTable();
    ui->revertPB->setEnabled(chars[selectedChar].custom);
}

QByteArray MainWindow::recordedHeader() const
{
    // Everything of the settings that a file records is in its header.
    return vkf::encodeHeader(vkf::exportHeader(settingsAsSaved()));
}

void MainWindow::markSaved(const QString &fileName)
{
    currentFile = fileName;
    // Stored before setClean, whose cleanChanged signal runs updateModified and compares against
    // this header.
    savedHeader = recordedHeader();
    history.setClean();
    updateTitle();
    // Still needed after setClean, which emits nothing if the stack was already clean and only
    // settings had changed.
    updateModified();
}

void MainWindow::updateModified()
{
    if (savedHeader.isEmpty())
        return; // still starting up
    // Headers are compared by content, so a setting changed and then put back no longer counts as
    // a modification.
    modified = !history.isClean() || recordedHeader() != savedHeader;
    // Only a title with the marker can show it.
    if (windowTitle().contains(QLatin1String("[*]")))
        setWindowModified(modified);
}

void MainWindow::updateTitle()
{
    if (currentFile.isEmpty())
        return;
    setWindowFilePath(currentFile);
    // Qt shows [*] as an asterisk while the window is marked modified. Both arguments are filled
    // in one pass, so a file name containing %2 stays intact.
    setWindowTitle(QStringLiteral("%1[*] - %2").arg(QFileInfo(currentFile).fileName(), formTitle));
}
