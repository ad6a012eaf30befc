/*
 * Undo steps that hold the full state before and after a change and give one of them back to the
 * window, through restoreChar() for one character or restoreStore() for the whole store. The
 * derived commands add little more than the text of the step; WidthCommand also merges. The window
 * is not owned and must outlive the steps that call it.
 */
#include "app/undocommands.h"

#include "app/mainwindow.h"

#include <QCoreApplication>

#include <utility>

namespace {

QString stepText(const char *source)
{
    return QCoreApplication::translate("UndoCommands", source);
}

} // namespace

CharCommand::CharCommand(MainWindow *window, int code, CharState before, CharState after,
                         const QString &text)
    : QUndoCommand(text), window(window), charCode(code), before(std::move(before)),
      after(std::move(after))
{
}

void CharCommand::undo()
{
    window->restoreChar(charCode, before);
}

// QUndoStack::push() calls redo() at once. That call finds done set, clears it and returns; a
// later redo, after an undo, restores the state.
void CharCommand::redo()
{
    // The change itself was made before the step was recorded.
    if (std::exchange(done, false))
        return;
    window->restoreChar(charCode, after);
}

PixelEditCommand::PixelEditCommand(MainWindow *window, int code, CharState before, CharState after)
    : CharCommand(window, code, std::move(before), std::move(after), stepText("Edit pixels"))
{
}

PaintCommand::PaintCommand(MainWindow *window, int code, CharState before, CharState after)
    : CharCommand(window, code, std::move(before), std::move(after), stepText("Paint pixels"))
{
}

// The operation's text is used as given, without going through stepText().
GlyphOperationCommand::GlyphOperationCommand(MainWindow *window, int code, CharState before,
                                             CharState after, const QString &operation)
    : CharCommand(window, code, std::move(before), std::move(after), operation)
{
}

PasteCommand::PasteCommand(MainWindow *window, int code, CharState before, CharState after)
    : CharCommand(window, code, std::move(before), std::move(after), stepText("Paste character"))
{
}

RevertCommand::RevertCommand(MainWindow *window, int code, CharState before, CharState after)
    : CharCommand(window, code, std::move(before), std::move(after), stepText("Revert character"))
{
}

CreateCharCommand::CreateCharCommand(MainWindow *window, int code, CharState before,
                                     CharState after)
    : CharCommand(window, code, std::move(before), std::move(after), stepText("Create character"))
{
}

WidthCommand::WidthCommand(MainWindow *window, int code, CharState before, CharState after)
    : CharCommand(window, code, std::move(before), std::move(after), stepText("Change width"))
{
}

// The stack calls this only for commands with the same id, which is what makes the cast valid.
// Changes from 5 to 6 and from 6 to 7 on one character become one step from 5 to 7. False leaves
// the other command as a step of its own.
bool WidthCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = static_cast<const WidthCommand *>(other);
    if (next->charCode != charCode)
        return false;
    // Only after moves on; before keeps the width from the start of the run, so one undo goes back
    // to it.
    after = next->after;
    return true;
}

StoreCommand::StoreCommand(MainWindow *window, StoreState before, StoreState after,
                           const QString &text)
    : QUndoCommand(text), window(window), before(std::move(before)), after(std::move(after))
{
}

void StoreCommand::undo()
{
    window->restoreStore(before);
}

// Skips the call made by push(), as CharCommand::redo() does, with a flag of its own since the two
// classes share no base but QUndoCommand.
void StoreCommand::redo()
{
    if (std::exchange(done, false))
        return;
    window->restoreStore(after);
}

FontChoiceCommand::FontChoiceCommand(MainWindow *window, StoreState before, StoreState after)
    : StoreCommand(window, std::move(before), std::move(after), stepText("Choose font"))
{
}

// Keeps the default id of -1, so the stack does not merge successive size changes as it does
// widths.
PointSizeCommand::PointSizeCommand(MainWindow *window, StoreState before, StoreState after)
    : StoreCommand(window, std::move(before), std::move(after), stepText("Change point size"))
{
}
