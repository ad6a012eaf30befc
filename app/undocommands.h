#pragma once

#include "app/charstate.h"

#include <QUndoCommand>

class MainWindow;

// One undo step on one character: the entry before and after. Pushed once
// the change is made, so the first redo does nothing.
class CharCommand : public QUndoCommand
{
public:
    CharCommand(MainWindow *window, int code, CharState before, CharState after,
                const QString &text);

    void undo() override;
    void redo() override;
    int code() const { return charCode; }

protected:
    MainWindow *window;
    int charCode;
    CharState before;
    CharState after;

private:
    bool done = true;
};

// The pixel edits of one press of the editor, up to its release.
class PixelEditCommand : public CharCommand
{
public:
    PixelEditCommand(MainWindow *window, int code, CharState before, CharState after);
};

// The pixels one press of the editor painted at a level, up to its release.
class PaintCommand : public CharCommand
{
public:
    PaintCommand(MainWindow *window, int code, CharState before, CharState after);
};

// An operation on the whole picture of a character (clear, invert, shift,
// flip), named for it.
class GlyphOperationCommand : public CharCommand
{
public:
    GlyphOperationCommand(MainWindow *window, int code, CharState before, CharState after,
                          const QString &operation);
};

// A picture from the clipboard pasted onto a character.
class PasteCommand : public CharCommand
{
public:
    PasteCommand(MainWindow *window, int code, CharState before, CharState after);
};

// Dropping a custom character.
class RevertCommand : public CharCommand
{
public:
    RevertCommand(MainWindow *window, int code, CharState before, CharState after);
};

// A blank custom character made for a code the font lacks.
class CreateCharCommand : public CharCommand
{
public:
    CreateCharCommand(MainWindow *window, int code, CharState before, CharState after);
};

// A custom character's proportional width; the steps of one spin of the
// box on the same character are one step.
class WidthCommand : public CharCommand
{
public:
    WidthCommand(MainWindow *window, int code, CharState before, CharState after);
    int id() const override { return Id; }
    bool mergeWith(const QUndoCommand *other) override;

    static constexpr int Id = 1;
};

// One undo step on the font, its size and every custom character at once.
class StoreCommand : public QUndoCommand
{
public:
    StoreCommand(MainWindow *window, StoreState before, StoreState after, const QString &text);

    void undo() override;
    void redo() override;

private:
    MainWindow *window;
    StoreState before;
    StoreState after;
    bool done = true;
};

// A font chosen in the font dialog, whichever the answer about the custom
// characters was.
class FontChoiceCommand : public StoreCommand
{
public:
    FontChoiceCommand(MainWindow *window, StoreState before, StoreState after);
};

// A new point size, with every custom character as it was before the refit.
class PointSizeCommand : public StoreCommand
{
public:
    PointSizeCommand(MainWindow *window, StoreState before, StoreState after);
};
