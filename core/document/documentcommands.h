#pragma once

#include "core/document/fontdocument.h"

#include <QUndoCommand>

// The steps of a document's history. Each redo() makes its change and
// each undo() takes it back; none knows a widget.

// The pictures a step holds beyond those the store shares with it, counted
// once when it is made.
class DocumentCommand : public QUndoCommand
{
public:
    using QUndoCommand::QUndoCommand;
    qint64 pictureBytes() const { return bytes; }
    // Whether the step changes characters (else only settings a file's
    // header records).
    virtual bool changesCharacters() const = 0;
    // Drops the pictures: the step can no longer be taken back.
    virtual void forget() = 0;

protected:
    qint64 bytes = 0;
    bool forgotten = false;
};

// One character before and after: an edit, a paint stroke, an operation on
// the whole glyph, a paste, a Revert, a blank made for a missing code, a
// width. Steps of one stroke, or a run of widths, on one code join.
class CharCommand : public DocumentCommand
{
public:
    enum Kind { Single = -1, Stroke = 1, Width = 2 };

    CharCommand(FontDocument *document, int code, CharEntry before, CharEntry after,
                const QString &text, Kind kind = Single, int stroke = 0);

    void undo() override;
    void redo() override;
    int id() const override { return kind; }
    bool mergeWith(const QUndoCommand *other) override;
    bool changesCharacters() const override { return true; }
    void forget() override;
    int code() const { return charCode; }

private:
    void count();

    FontDocument *document;
    int charCode;
    CharEntry before;
    CharEntry after;
    Kind kind;
    int stroke;
};

// The font, its size and every custom character at once: a font chosen, a
// point size changed (with the characters as they were before the refit).
class StoreCommand : public DocumentCommand
{
public:
    StoreCommand(FontDocument *document, FontDocument::StoreState before,
                 FontDocument::StoreState after, const QString &text);

    void undo() override;
    void redo() override;
    bool changesCharacters() const override { return true; }
    void forget() override;

private:
    FontDocument *document;
    FontDocument::StoreState before;
    FontDocument::StoreState after;
};

// A setting of the file's header: an option, a trim, a spacing, the range.
// A run of changes of one number joins.
class SettingsCommand : public DocumentCommand
{
public:
    SettingsCommand(FontDocument *document, FontSettings before, FontSettings after,
                    FontDocument::Field field, const QString &text);

    void undo() override;
    void redo() override;
    int id() const override { return 3; }
    bool mergeWith(const QUndoCommand *other) override;
    bool changesCharacters() const override { return false; }
    void forget() override {}

private:
    FontDocument *document;
    FontSettings before;
    FontSettings after;
    FontDocument::Field field;
};
