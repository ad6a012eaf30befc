#pragma once

#include "core/document/characterset.h"
#include "core/document/charstore.h"
#include "core/document/fontsettings.h"
#include "core/fontfile/customload.h"
#include "core/fontfile/exportsettings.h"
#include "core/fontfile/savepipeline.h"
#include "core/fontfile/vkfformat.h"
#include "core/lcd/lcdlayout.h"
#include "core/render/cellmeasure.h"

#include <QObject>
#include <QThreadPool>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <vector>

class QTimer;
class QUndoCommand;

namespace vkf {
class ExportWarmer;
struct SheetChange;
struct FontFileHeader;
class FontFileData;
} // namespace vkf

// The font, its settings and every custom character, as of one setting a
// font needs: the document a window shows and a save writes. Changes to it
// are steps of its history. Knows no widget.
class FontDocument : public QObject
{
    Q_OBJECT

public:
    // What one change touched; a view redraws what it shows of these.
    enum Change {
        SettingsChange = 0x01,  // a field of settings()
        CellChange = 0x02,      // the measured cell
        CharacterChange = 0x04, // the character of the code given
        CustomSetChange = 0x08, // which codes are custom
        StoreChange = 0x10,     // any character at all
    };
    Q_DECLARE_FLAGS(Changes, Change)

    // The settings' fields, one per control that sets them: a run of one
    // number's changes is one step.
    enum class Field {
        PointSize, Start, End, Antialias, Merge, Sharpen, Proportional, Center,
        TrimTop, TrimBottom, TrimLeft, TrimRight, SpaceRight, SpaceBelow,
        CodeSet, // the range with the codes left out, as a character set gives them
    };

    // The history's pictures beyond the store may take this much; the
    // oldest steps are dropped first.
    static constexpr qint64 HistoryPictureBudget = qint64(64) << 20;

    explicit FontDocument(QObject *parent = nullptr);
    ~FontDocument() override;

    const FontSettings &settings() const { return current; }
    const QFont &currentFont() const { return current.font; }
    int maxCharWidth() const { return cellSize.width(); }
    int maxCharHeight() const { return cellSize.height(); }
    QSize cell() const { return cellSize; }
    // The latest measurement, with the codes that set the cell.
    const MeasuredCell &measuredCell() const { return measured; }
    LcdLayout layout() const;
    int borderLeft() const { return layout().borderLeft; }
    int borderTop() const { return layout().borderTop; }
    const CharStore &chars() const { return store; }
    const CharEntry &charAt(int code) const { return store[code]; }
    bool inRange(int code) const { return code >= current.startChar && code < current.endChar; }
    // Whether the font has a glyph for the code.
    bool hasGlyph(int code) const { return presence->has(code); }
    // Neither custom nor in the font: the table's "NA".
    bool isMissing(int code) const { return !store[code].custom() && !hasGlyph(code); }

    // The settings exactly as a save takes them.
    vkf::ExportSettings exportSettings() const;
    // The character as the editor shows it: its own image, drawn from the
    // font with the options, or white for a code the font lacks (never the
    // font's box for a missing glyph, which no file would hold).
    QImage renderChar(int code) const;
    // Its layout box in the font (advance width, line height).
    QSize getCharSize(int code) const;

    // Setting one field: one step, joined with the step before when that
    // set the same number. A start at or past the end moves the end along,
    // an end at or below the start moves the start.
    void setField(Field field, int value);
    // The range becomes the smallest that covers the set, and every other
    // code of it is left out: one step.
    void applyCharacterSet(const CharacterSet &set);
    // Leaves the codes out of the file, or takes them back: one step.
    void setLeftOut(const QList<int> &codes, bool leftOut);
    bool isLeftOut(int code) const { return !current.keeps(code); }

    // A new point size, with every custom character fitted to the new cell;
    // for a font without outlines, the nearest of its strikes.
    void setPointSize(int pointSize);
    // Another font; its size becomes the point size. The custom characters
    // are dropped or fitted to the new cell.
    void chooseFont(const QFont &font, bool dropCustomChars);

    // Changes a character's picture as one step named text: the picture the
    // editor shows becomes custom first. Steps of the same stroke (not 0)
    // on the same code are one step.
    void changeChar(int code, const QString &text, const std::function<void(QImage &)> &change,
                    int stroke = 0);
    // Puts a picture made for the cell (see glyphplacement.h) at a code as
    // its custom character with the glyph's own width, noting where it came
    // from: one step. A code left out of the file is taken back in it.
    void placeGlyph(int code, const QImage &picture, int width, const QString &source);
    // The codes with a placed glyph, in code order.
    QList<int> placedCodes() const;
    // A blank custom character for a code; false for a cell without area.
    bool createBlankChar(int code);
    void revertChar(int code);
    // A custom character's proportional width; a run of them is one step.
    void setCharWidth(int code, int width);
    // A number of its own for each new gesture of the editor.
    int newStroke() { return ++strokes; }

    QUndoStack *history() { return &undoStack; }
    const QUndoStack *history() const { return &undoStack; }
    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    // The pictures the history holds beyond those of the store.
    qint64 historyPictureBytes() const;

    // Takes the present state as the one a save would leave, with a history
    // starting anew, as at the start.
    void markUnmodified();
    // Differs from the file last saved or loaded, or from the start.
    bool isModified() const { return modified; }
    // The file at hand: last saved or loaded; empty for a new font.
    const QString &fileName() const { return currentFile; }

    // Saving: what would make the file disagree with its header, then the
    // save itself, which leaves an existing file as it was when it fails.
    vkf::ExportProblem saveProblem() const;
    enum class SaveResult { Written, Refused, CannotCreate, WriteFailed, OutOfMemory };
    SaveResult save(const QString &fileName);
    // Which file and why, in the system's words, after a save that could
    // not create or write it.
    const QString &saveFailure() const { return lastSaveFailure; }

    // Loading: nothing changes unless the result says Loaded.
    struct LoadResult
    {
        enum Outcome { Loaded, Unreadable, Invalid, CustomProblem, OutOfMemory } outcome = Loaded;
        vkf::FileProblem fileProblem{};     // for Invalid
        vkf::CustomLoad customs;           // for CustomProblem: count, cell, bytes, limit
        bool fontKnown = true;             // false: every character became custom
        QString refusal;                   // for Invalid: which file and why, with its figures
    };
    LoadResult load(const QString &fileName);
    // A font file made in memory (a bitmap font imported) as a new font:
    // no file at hand, and modified until saved.
    LoadResult loadUnsaved(const QByteArray &fileBytes);
    // The bytes a save would write now. An allocation that fails throws
    // std::bad_alloc.
    QByteArray fileBytes();
    // The records a sheet read back changed (core/fontfile/sheet.h), given
    // with the file they were read against, become custom characters: one
    // step. A code the file leaves out is taken back in it.
    void applySheet(const vkf::FontFileData &file, const std::vector<vkf::SheetChange> &changes);
    // A state recovered after a crash: modified until saved, with the file
    // at hand as it was (empty for a new font) and a history starting anew.
    void restoreRecovered(const FontSettings &settings, const CharStore &chars,
                          const QString &fileName);

    // The threads that help a save draw; kept with what they have drawn.
    QThreadPool &saveHelpers() { return helpers; }
    // A warm-up of the helpers waits for its moment or draws.
    bool warmingUp() const;
    vkf::ExportWarmer &warmer() { return *exportWarmer; }

signals:
    // One per change of the document, with what it touched; code is the
    // character's for CharacterChange, else -1.
    void changed(FontDocument::Changes what, int code);
    // Undo or redo took back or made again a step on this character.
    void charRestored(int code);
    void modifiedChanged(bool modified);
    void fileNameChanged(const QString &fileName);
    // What a save would write may have changed; once for a run of changes
    // made without the event loop in between.
    void saveContentChanged();

private:
    friend class CharCommand;
    friend class StoreCommand;
    friend class SettingsCommand;

    // The store-wide state a font or size step changes.
    struct StoreState
    {
        FontSettings settings;
        std::vector<std::pair<int, CharEntry>> entries; // every kept entry, in code order
        QSize fileCell;
    };

    StoreState storeState() const;
    Changes setStoreState(const StoreState &state);
    void pushStoreStep(const QString &text, const std::function<void()> &change);
    // Applying states, for the commands: each tells the views.
    void putChar(int code, const CharEntry &entry);
    void putSettings(const FontSettings &settings);
    void putStore(const StoreState &state);

    void push(QUndoCommand *command);
    void boundHistory();
    // Measures the cell of the settings as given, settles them and keeps both.
    Changes applySettings(const FontSettings &wanted);
    // The cell of limited settings: the file's own while it holds, else measured.
    QSize cellFor(const FontSettings &limited) const;
    LoadResult loadParsed(const vkf::FontFileData &file, const QString &fileName, bool unsaved);
    void resizeChars();
    CharEntry customFromPicture(int code) const;
    void announce(Changes what, int code = -1);
    void updateModified();
    QByteArray recordedHeader() const;
    // Changes the store's entry for a code, counting how many entries
    // differ from the file last saved or loaded.
    void setEntry(int code, CharEntry entry);
    void countDifferingEntries();
    void markSaved(const QString &fileName);
    void scheduleWarming();
    void warm();
    // font is null when the file's description names none that can be had.
    // With ownCell, the cell is the file's, not measured.
    void restoreFromFile(const vkf::FontFileData &file, const QFont *font, bool ownCell,
                         vkf::CustomLoad &customs);
    void pushSettingsStep(const FontSettings &wanted, Field field, const QString &text);

    FontSettings current;
    std::unique_ptr<GlyphPresence> presence;
    QSize cellSize{-1, -1};
    // The cell of a loaded file whose characters are all its own (or whose
    // font is not installed): a font would measure another, and cut them.
    // Invalid while the cell is measured; a font or a size chosen ends it.
    QSize fileCell;
    MeasuredCell measured;
    mutable CellCache cellCache;
    CharStore store;
    QUndoStack undoStack;
    // Steps below this index have dropped their pictures: no undo reaches them.
    int firstUndoable = 0;
    int strokes = 0;
    bool pushing = false;
    bool contentPending = false;
    bool modified = false;
    QByteArray savedHeader;
    bool headerKnown = false; // whether headerDiffers holds for the settings now
    bool headerDiffers = false;
    // The store as last saved or loaded, its images shared, and how many
    // entries differ from it now.
    CharStore savedStore;
    int differingEntries = 0;
    QString currentFile;
    QString lastSaveFailure;

    QThreadPool helpers;
    std::unique_ptr<vkf::ExportWarmer> exportWarmer;
    std::unique_ptr<vkf::ExportSettings> warmedSettings; // what it last drew or draws for
    QTimer *warmTimer = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(FontDocument::Changes)
