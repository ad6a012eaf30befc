/*
 * Holds the settings, custom characters and undo history of one font, and loads and saves it. An
 * edit works out the state after it and pushes a command; the command's redo() comes back through
 * putChar(), putStore() or putSettings(), which change the state and announce it. Loading and
 * recovering go round the history and empty it. Whether the document is modified follows from
 * comparing with the state last saved: a running count of differing characters and the encoded
 * header. A warmer draws glyphs ahead in the helper threads, and has to be stopped before an
 * export uses them.
 */
#include "core/document/fontdocument.h"
#include "core/render/gray.h"

#include "core/document/documentcommands.h"
#include "core/fontfile/exportwarmer.h"
#include "core/fontfile/filedestination.h"
#include "core/fontfile/refusal.h"
#include "core/fontfile/sheet.h"
#include "core/fontfile/vkfformat.h"
#include "core/render/glyph.h"
#include "core/render/gray.h"
#include "core/render/strikes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTimer>

#include <new>

namespace {

QString stepText(const char *source)
{
    return QCoreApplication::translate("UndoCommands", source);
}

QString fieldStepText(FontDocument::Field field)
{
    using Field = FontDocument::Field;
    switch (field) {
    case Field::PointSize:
        return stepText("Change point size");
    case Field::Start:
        return stepText("Change start character");
    case Field::End:
        return stepText("Change end character");
    case Field::Antialias:
        return stepText("Change anti-aliasing");
    case Field::Merge:
        return stepText("Change merge");
    case Field::Sharpen:
        return stepText("Change sharpening");
    case Field::Proportional:
        return stepText("Change proportional spacing");
    case Field::Center:
        return stepText("Change centring");
    case Field::TrimTop:
        return stepText("Change top trim");
    case Field::TrimBottom:
        return stepText("Change bottom trim");
    case Field::TrimLeft:
        return stepText("Change left trim");
    case Field::TrimRight:
        return stepText("Change right trim");
    case Field::SpaceRight:
        return stepText("Change spacing right");
    case Field::SpaceBelow:
        return stepText("Change spacing below");
    case Field::CodeSet:
        return stepText("Change the characters kept");
    }
    return QString();
}

FontSettings withField(FontSettings s, FontDocument::Field field, int value)
{
    using Field = FontDocument::Field;
    switch (field) {
    case Field::PointSize: s.pointSize = value; break;
    case Field::Start:
        s.startChar = value;
        // The end is exclusive, so the other bound moves to keep at least one code: start 100 with
        // end 90 gives end 101. The limits are applied later, by limitedSettings().
        if (s.startChar >= s.endChar)
            s.endChar = s.startChar + 1;
        break;
    case Field::End:
        s.endChar = value;
        if (s.startChar >= s.endChar)
            s.startChar = s.endChar - 1;
        break;
    case Field::Antialias: s.antialias = value != 0; break;
    case Field::Merge: s.merge = value != 0; break;
    case Field::Sharpen: s.sharpen = value != 0; break;
    case Field::Proportional: s.proportional = value != 0; break;
    case Field::Center: s.center = value != 0; break;
    case Field::TrimTop: s.trims.top = value; break;
    case Field::TrimBottom: s.trims.bottom = value; break;
    case Field::TrimLeft: s.trims.left = value; break;
    case Field::TrimRight: s.trims.right = value; break;
    case Field::SpaceRight: s.spaceRight = value; break;
    case Field::SpaceBelow: s.spaceBelow = value; break;
    // A set of codes does not fit in one int; applyCharacterSet() and setLeftOut() build those
    // settings themselves.
    case Field::CodeSet: break;
    }
    return s;
}

// After the last of a run of changes, and once the actions right after a
// change have had the machine to themselves.
constexpr int WarmingDelayMs = 150;

} // namespace

FontDocument::FontDocument(QObject *parent) : QObject(parent)
{
    vkf::keepExportHelpers(helpers);
    // Shares the helpers with save() and fileBytes(), which is why both stop it first.
    exportWarmer = std::make_unique<vkf::ExportWarmer>(helpers);
    warmTimer = new QTimer(this);
    warmTimer->setSingleShot(true);
    warmTimer->setInterval(WarmingDelayMs);
    connect(warmTimer, &QTimer::timeout, this, &FontDocument::warm);
    connect(&undoStack, &QUndoStack::indexChanged, this, &FontDocument::updateModified);

    // recordedHeader() reads the current settings and the cell, so both must be in place before
    // the header is taken. Until then savedHeader is empty and updateModified() does nothing.
    applySettings(FontSettings());
    // The start counts as saved until a save or a load.
    savedHeader = recordedHeader();
    headerKnown = false;
    scheduleWarming();
}

FontDocument::~FontDocument()
{
    // The commands report to the document as they go.
    undoStack.disconnect(this);
    undoStack.clear();
}

LcdLayout FontDocument::layout() const
{
    return computeLcdLayout(cellSize.width(), cellSize.height(), current.trims, current.spaceRight,
                            current.spaceBelow, current.center);
}

vkf::ExportSettings FontDocument::exportSettings() const
{
    return exportSettingsOf(current, cellSize);
}

// A custom character gives its stored image, a code without a glyph a white cell, and any other
// code is drawn anew from the font. The store is indexed unchecked, so the code must be valid.
QImage FontDocument::renderChar(int code) const
{
    const CharEntry &entry = store[code];
    if (entry.custom())
        // Drawn as it always was, whatever the store keeps it as.
        return entry.image.convertToFormat(QImage::Format_RGB32);
    if (!hasGlyph(code)) {
        QImage blank(cellSize.width(), cellSize.height(), QImage::Format_RGB32);
        // A cell without area makes a null image, which is returned as it is.
        if (!blank.isNull()) {
            setGlyphResolution(blank);
            fillWhite(blank);
        }
        return blank;
    }
    return renderGlyph(current.font, current.pointSize, code, cellSize.width(), cellSize.height(),
                       current.antialias, current.merge, current.sharpen);
}

QSize FontDocument::getCharSize(int code) const
{
    return measureGlyph(current.font, current.pointSize, code, current.antialias);
}

// A cell taken from a file wins over measuring, whatever settings are asked about. A change that
// needs a measured cell, such as another font or size, must therefore reset fileCell first.
QSize FontDocument::cellFor(const FontSettings &limited) const
{
    if (fileCell.isValid())
        return fileCell;
    return cellCache.cell(limited.font, limited.pointSize, limited.startChar, limited.endChar,
                          limited.antialias, limited.leftOut);
}

// Limits the settings, finds their cell, then settles them against that cell, in this order
// because settling needs the cell. It only changes the state and returns what changed; telling the
// listeners is left to the caller through announce().
FontDocument::Changes FontDocument::applySettings(const FontSettings &wanted)
{
    const FontSettings limited = limitedSettings(wanted);
    const QSize cell = cellFor(limited);
    measured = fileCell.isValid() ? MeasuredCell{cell, -1, -1} : cellCache.latest();
    const FontSettings settled = settledSettings(limited, cell);
    Changes what;
    // Compared before current is replaced below, while the previous font is still known.
    if (!presence || !(settled.font == current.font))
        presence = std::make_unique<GlyphPresence>(settled.font);
    if (settled != current)
        what |= SettingsChange;
    if (cell != cellSize)
        what |= CellChange;
    current = settled;
    cellSize = cell;
    // The header is encoded from the settings and the cell, so the remembered comparison is out of
    // date once either changes.
    if (what)
        headerKnown = false;
    return what;
}

void FontDocument::resizeChars()
{
    // A font with none of the range has no cell to fit to: keep the images
    // until a real cell is measured.
    if (cellSize.width() <= 0 || cellSize.height() <= 0)
        return;
    for (int code : store.customCodes()) {
        // Only the image is fitted; the character's width stays as it was.
        CharEntry entry = store[code];
        entry.image = fittedGlyph(entry.image, cellSize.width(), cellSize.height());
        store.set(code, entry);
    }
}

void FontDocument::setField(Field field, int value)
{
    // A new size also refits the custom characters, and a settings step could not bring their old
    // images back.
    if (field == Field::PointSize) {
        setPointSize(value);
        return;
    }
    pushSettingsStep(withField(current, field, value), field, fieldStepText(field));
}

void FontDocument::pushSettingsStep(const FontSettings &wanted, Field field, const QString &text)
{
    // The settings are limited and settled before comparing, so a value that is cut back to the
    // present one makes no step.
    const FontSettings limited = limitedSettings(wanted);
    const FontSettings after = settledSettings(limited, cellFor(limited));
    if (after == current)
        return;
    push(new SettingsCommand(this, current, after, field, text));
}

void FontDocument::applyCharacterSet(const CharacterSet &set)
{
    if (set.empty())
        return;
    pushSettingsStep(withCharacterSet(current, set), Field::CodeSet, stepText("Apply character set"));
}

void FontDocument::setLeftOut(const QList<int> &codes, bool leftOut)
{
    FontSettings wanted = current;
    for (int code : codes) {
        if (!inRange(code))
            continue;
        // The array may be empty or end before this code. The bits that resize() adds are clear,
        // which means kept.
        if (wanted.leftOut.size() <= code)
            wanted.leftOut.resize(current.endChar);
        wanted.leftOut.setBit(code, leftOut);
    }
    // QBitArray holds an all-clear array and an empty one to be different, so the empty one stands
    // for nothing left out.
    if (wanted.leftOut.count(true) == 0)
        wanted.leftOut = QBitArray();
    pushSettingsStep(wanted, Field::CodeSet,
                     leftOut ? stepText("Leave out characters") : stepText("Take back characters"));
}

// Copies only the entries that hold something, and their images are shared, so a state costs
// little until one side is written. fileCell goes along so that undoing a change of font or size
// also returns to the file's cell.
FontDocument::StoreState FontDocument::storeState() const
{
    return {current, store.keptEntries(), fileCell};
}

namespace {

bool sameState(const FontSettings &a, const std::vector<std::pair<int, CharEntry>> &entriesA,
               const FontSettings &b, const std::vector<std::pair<int, CharEntry>> &entriesB)
{
    return a == b && entriesA == entriesB;
}

// A font without outlines has only its strikes' sizes.
int sizeOf(const QFont &font, int pointSize)
{
    return isBitmapOnly(font) ? nearestStrike(font, pointSize) : pointSize;
}

} // namespace

void FontDocument::setPointSize(int pointSize)
{
    FontSettings wanted = current;
    wanted.pointSize = sizeOf(current.font, pointSize);
    // Compared after limiting: asking for a size beyond the limit while already at the limit makes
    // no step.
    if (limitedSettings(wanted).pointSize == current.pointSize)
        return;
    pushStoreStep(stepText("Change point size"), [this, wanted] {
        // The size asked for is the font's to measure.
        fileCell = QSize();
        applySettings(wanted);
        // Must follow applySettings(), which sets the cell the images are fitted to.
        resizeChars();
    });
}

void FontDocument::chooseFont(const QFont &font, bool dropCustomChars)
{
    FontSettings wanted = current;
    wanted.font = font;
    wanted.pointSize = sizeOf(font, font.pointSize());
    pushStoreStep(stepText("Choose font"), [this, wanted, dropCustomChars] {
        // The step keeps the state before, so undo brings the dropped characters back.
        if (dropCustomChars)
            store.clear();
        fileCell = QSize();
        applySettings(wanted);
        resizeChars();
    });
}

void FontDocument::pushStoreStep(const QString &text, const std::function<void()> &change)
{
    // The state after is made here and put back: the step's redo makes it.
    StoreState before = storeState();
    // Runs on the live document, so the function must change members only and announce nothing. It
    // runs once and before this method returns; later redos put back the state recorded after it.
    change();
    StoreState after = storeState();
    // Done without an announcement, so listeners hear of the change once, when push() makes the
    // step's redo.
    setStoreState(before);
    if (sameState(before.settings, before.entries, after.settings, after.entries))
        return;
    push(new StoreCommand(this, std::move(before), std::move(after), text));
}

FontDocument::Changes FontDocument::setStoreState(const StoreState &state)
{
    // Taken before the store is cleared, to tell below whether the set of custom codes changed or
    // only their contents.
    const std::vector<int> customsBefore = store.customCodes();
    store.clear();
    for (const auto &[code, entry] : state.entries)
        store.set(code, entry);
    // store.set() above goes round setEntry(), so the running count has to be made anew.
    countDifferingEntries();
    // Set before applySettings(), which reads it through cellFor().
    fileCell = state.fileCell;
    Changes what = applySettings(state.settings) | StoreChange;
    if (store.customCodes() != customsBefore)
        what |= CustomSetChange;
    return what;
}

void FontDocument::putStore(const StoreState &state)
{
    announce(setStoreState(state));
}

void FontDocument::putSettings(const FontSettings &settings)
{
    announce(applySettings(settings));
}

void FontDocument::putChar(int code, const CharEntry &entry)
{
    // Read before setEntry() overwrites the entry.
    const bool customSetChanges = store[code].custom() != entry.custom();
    setEntry(code, entry);
    announce(customSetChanges ? CharacterChange | CustomSetChange : Changes(CharacterChange), code);
    // pushing is true only while a new step is pushed, so this signal tells of an undo or a redo.
    if (!pushing)
        emit charRestored(code);
}

CharEntry FontDocument::customFromPicture(int code) const
{
    CharEntry entry;
    entry.image = compactGlyph(renderChar(code));
    // With proportional spacing the glyph's own width is kept, otherwise the full cell's.
    entry.width = current.proportional ? getCharSize(code).width() : cellSize.width();
    return entry;
}

void FontDocument::changeChar(int code, const QString &text,
                              const std::function<void(QImage &)> &change, int stroke)
{
    // A cell without area has no picture to change.
    if (!validCode(code) || cellSize.width() <= 0 || cellSize.height() <= 0)
        return;
    const CharEntry &before = store[code];
    // A code that is not custom yet starts from the picture the font draws, so the change works on
    // what is seen.
    CharEntry after = before.custom() ? before : customFromPicture(code);
    // The picture could not be made, so there is nothing to change.
    if (!after.custom())
        return;
    change(after.image);
    // The function may have left the image in another format.
    after.image = compactGlyph(after.image);
    if (after == before)
        return;
    // Steps with the same stroke number on the same code join into one. Stroke 0 makes a Single
    // step, whose id of -1 keeps the undo stack from merging it.
    push(new CharCommand(this, code, before, std::move(after), text,
                         stroke != 0 ? CharCommand::Stroke : CharCommand::Single, stroke));
}

void FontDocument::placeGlyph(int code, const QImage &picture, int width, const QString &source)
{
    if (!validCode(code) || picture.isNull())
        return;
    CharEntry after;
    after.image = compactGlyph(picture);
    after.width = current.proportional ? width : cellSize.width();
    after.source = source;
    if (isLeftOut(code)) {
        // A glyph at a code the file leaves out would be saved empty: the
        // code comes back in the same step, and the cell it may widen fits
        // every custom character.
        FontSettings wanted = current;
        wanted.leftOut.clearBit(code);
        if (wanted.leftOut.count(true) == 0)
            wanted.leftOut = QBitArray();
        // Settings and a character change together here, which takes a step of the whole store: a
        // CharCommand could not put the left-out code back.
        pushStoreStep(stepText("Place glyph"), [this, wanted, code, after, width]() mutable {
            applySettings(wanted);
            // Reckoned again because applySettings() may have changed the cell since the width was
            // first set above.
            after.width = current.proportional ? width : cellSize.width();
            store.set(code, after);
            // After the new entry is stored, so that its picture is fitted along with the others.
            resizeChars();
        });
        return;
    }
    if (after == store[code])
        return;
    push(new CharCommand(this, code, store[code], std::move(after), stepText("Place glyph")));
}

QList<int> FontDocument::placedCodes() const
{
    QList<int> codes;
    for (int code : store.customCodes()) {
        if (!store[code].source.isEmpty())
            codes << code;
    }
    return codes;
}

// Also replaces a character that is already custom; undo brings it back. Returns false for a code
// outside the store or a cell without area, and pushes nothing then.
bool FontDocument::createBlankChar(int code)
{
    if (!validCode(code))
        return false;
    CharEntry blank;
    blank.image = QImage(cellSize.width(), cellSize.height(), QImage::Format_Grayscale8);
    if (blank.image.isNull())
        return false;
    setGlyphResolution(blank.image);
    fillWhite(blank.image);
    blank.width = current.proportional ? SettingLimits::MinCharWidth : cellSize.width();
    push(new CharCommand(this, code, store[code], std::move(blank), stepText("Create character")));
    return true;
}

void FontDocument::revertChar(int code)
{
    if (!validCode(code) || !store[code].custom())
        return;
    // Only the image goes. The width stays in the entry, but sameForFile() takes no notice of it
    // while the character is not custom.
    CharEntry after = store[code];
    after.image = QImage();
    push(new CharCommand(this, code, store[code], std::move(after), stepText("Revert character")));
}

void FontDocument::setCharWidth(int code, int width)
{
    if (!validCode(code) || !store[code].custom() || store[code].width == width)
        return;
    CharEntry after = store[code];
    after.width = width;
    // Width steps that follow each other on one code join: going from 10 to 11 to 12 is undone in
    // one step, back to 10.
    push(new CharCommand(this, code, store[code], std::move(after), stepText("Change width"),
                         CharCommand::Width));
}

// The stack takes ownership and calls the command's redo() at once, which comes back into
// putChar(), putStore() or putSettings(). The command may be merged into the one before and
// deleted, so it must not be used afterwards.
void FontDocument::push(QUndoCommand *command)
{
    pushing = true;
    undoStack.push(command);
    pushing = false;
    boundHistory();
}

// Drops pictures from the oldest steps until the rest fit the budget. The steps stay in the stack,
// and firstUndoable marks where undo ends: forgetting steps 0 and 1 makes it 2. Only steps already
// made are forgotten, and if one step alone is over the budget, even the newest can go.
void FontDocument::boundHistory()
{
    qint64 total = historyPictureBytes();
    while (total > HistoryPictureBudget && firstUndoable < undoStack.index()) {
        // Each step pushed here is a DocumentCommand, so the cast holds. command() gives only
        // const pointers, while forget() changes the step.
        auto *oldest = static_cast<DocumentCommand *>(
            const_cast<QUndoCommand *>(undoStack.command(firstUndoable)));
        total -= oldest->pictureBytes();
        oldest->forget();
        ++firstUndoable;
    }
}

qint64 FontDocument::historyPictureBytes() const
{
    qint64 total = 0;
    // Counts the undone steps too, as they hold pictures until they are redone or replaced.
    for (int i = firstUndoable; i < undoStack.count(); ++i)
        total += static_cast<const DocumentCommand *>(undoStack.command(i))->pictureBytes();
    return total;
}

// The stack still counts forgotten steps, so its own canUndo() will not do: with firstUndoable 3
// and index 3 it would say yes, yet nothing can be taken back.
bool FontDocument::canUndo() const
{
    return undoStack.index() > firstUndoable;
}

bool FontDocument::canRedo() const
{
    return undoStack.canRedo();
}

void FontDocument::undo()
{
    // Undoing a forgotten step would put its emptied state into the document.
    if (canUndo())
        undoStack.undo();
}

void FontDocument::redo()
{
    undoStack.redo();
}

void FontDocument::announce(Changes what, int code)
{
    if (what == Changes())
        return;
    emit changed(what, code);
    updateModified();
    if (what & (SettingsChange | CellChange))
        scheduleWarming();
    // Joins all changes made before the event loop runs again: ten calls in a row send
    // saveContentChanged() once.
    if (!contentPending) {
        contentPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the signal, so that a change made by a listener queues another
                // one.
                contentPending = false;
                emit saveContentChanged();
            },
            Qt::QueuedConnection);
    }
}

QByteArray FontDocument::recordedHeader() const
{
    // Everything of the settings that a file records is in its header.
    return vkf::encodeHeader(vkf::exportHeader(exportSettings()));
}

namespace {

// Whether a file would hold the same for both: a character that is not
// custom keeps nothing, and a custom one is the same picture as long as the
// image was never written since.
bool sameForFile(const CharEntry &a, const CharEntry &b)
{
    if (!a.custom() && !b.custom())
        return true;
    // Shared copies have the same key, so undoing to the saved image counts as unchanged without
    // comparing pixels. Painting the same pixels back by hand gives another key and counts as a
    // difference.
    return a.width == b.width && a.image.cacheKey() == b.image.cacheKey();
}

} // namespace

// Keeps differingEntries right without going through the store: an entry that starts to differ
// from the saved one adds 1, one that matches again takes 1 away. Code that writes to the store
// directly must have the count set or made anew afterwards.
void FontDocument::setEntry(int code, CharEntry entry)
{
    const bool differed = !sameForFile(store[code], savedStore[code]);
    store.set(code, std::move(entry));
    const bool differs = !sameForFile(store[code], savedStore[code]);
    differingEntries += int(differs) - int(differed);
}

void FontDocument::countDifferingEntries()
{
    differingEntries = 0;
    for (int code = 0; code < CharStoreSize; ++code)
        differingEntries += sameForFile(store[code], savedStore[code]) ? 0 : 1;
}

void FontDocument::updateModified()
{
    if (savedHeader.isEmpty())
        return; // still starting
    // Only the settings and the cell make the header: a pixel edit need not
    // encode it again.
    if (!headerKnown) {
        headerDiffers = recordedHeader() != savedHeader;
        headerKnown = true;
    }
    const bool now = differingEntries > 0 || headerDiffers;
    // The signal goes out only when the answer flips, not at each edit.
    if (now == modified)
        return;
    modified = now;
    emit modifiedChanged(modified);
}

// Takes the present state as the saved one, so it may be called only when the file holds exactly
// this state. The history stays, and undoing past this point makes the document modified again.
void FontDocument::markSaved(const QString &fileName)
{
    const bool renamed = fileName != currentFile;
    currentFile = fileName;
    savedHeader = recordedHeader();
    headerKnown = false;
    // The copy shares its images with the store, so their keys match and a count of 0 is exact.
    savedStore = store;
    differingEntries = 0;
    undoStack.setClean();
    updateModified();
    if (renamed)
        emit fileNameChanged(currentFile);
}

// Unlike markSaved(), this empties the history and leaves the file name alone.
void FontDocument::markUnmodified()
{
    undoStack.clear();
    // Counts from the bottom of the stack, so it starts again whenever the stack is cleared.
    firstUndoable = 0;
    savedHeader = recordedHeader();
    headerKnown = false;
    savedStore = store;
    differingEntries = 0;
    updateModified();
}

vkf::ExportProblem FontDocument::saveProblem() const
{
    return vkf::exportProblem(exportSettings());
}

// Only a completed write reaches markSaved(), so after any other result the document stays as
// modified as it was. A sentence for the user is set when opening or writing fails; Refused and
// OutOfMemory bring none of their own.
FontDocument::SaveResult FontDocument::save(const QString &fileName)
{
    if (saveProblem() != vkf::ExportProblem::None)
        return SaveResult::Refused;
    lastSaveFailure.clear();
    vkf::FileDestination destination(fileName);
    const QString name = QFileInfo(fileName).fileName();
    if (!destination.open()) {
        lastSaveFailure = destination.failureSentence(name);
        return SaveResult::CannotCreate;
    }
    // Its threads are the save's now; what they have drawn stays theirs.
    exportWarmer->stop();
    const vkf::SaveOutcome outcome = destination.writeFontFile(exportSettings(), store.data(), &helpers);
    if (outcome == vkf::SaveOutcome::OutOfMemory)
        return SaveResult::OutOfMemory;
    if (outcome != vkf::SaveOutcome::Written) {
        lastSaveFailure = destination.failureSentence(name);
        return SaveResult::WriteFailed;
    }
    markSaved(fileName);
    return SaveResult::Written;
}

// A file that cannot be opened or parsed leaves the document as it was, since each failure returns
// before loadParsed().
FontDocument::LoadResult FontDocument::load(const QString &fileName)
{
    LoadResult result;
    vkf::FontFileData file;
    bool opened = false;
    try {
        opened = file.open(fileName);
    } catch (const std::bad_alloc &) {
        result.outcome = LoadResult::OutOfMemory;
        return result;
    }
    if (!opened) {
        result.fileProblem = file.problem();
        result.refusal = vkf::refusalSentence(file, QFileInfo(fileName).fileName());
        result.outcome = file.problem() == vkf::FileProblem::Unreadable ? LoadResult::Unreadable
                                                                         : LoadResult::Invalid;
        return result;
    }
    return loadParsed(file, fileName, false);
}

// Loads from bytes that belong to no file: the document ends up without a name and counts as
// modified.
FontDocument::LoadResult FontDocument::loadUnsaved(const QByteArray &fileBytes)
{
    LoadResult result;
    vkf::FontFileData file;
    if (!file.parse(fileBytes)) {
        result.fileProblem = file.problem();
        result.refusal = vkf::refusalSentence(file, QString());
        result.outcome = LoadResult::Invalid;
        return result;
    }
    return loadParsed(file, QString(), true);
}

namespace {

// Whether every character the file holds is its own, none drawn from the font.
bool onlyOwnCharacters(const vkf::FontFileData &file)
{
    // Stays false when the range holds empty records only, as no character then speaks for the
    // file's cell.
    bool any = false;
    for (int code = file.header().startChar; code < file.header().endChar; ++code) {
        const quint8 status = file.status(code);
        // Asked first, so a record with both bits counts as custom. Custom, empty, custom gives
        // true; custom, present gives false.
        if (status & vkf::StatusCustomBit)
            any = true;
        else if (status & vkf::StatusPresentBit)
            return false;
    }
    return any;
}

} // namespace

FontDocument::LoadResult FontDocument::loadParsed(const vkf::FontFileData &file, const QString &fileName,
                                                  bool unsaved)
{
    LoadResult result;
    QFont described;
    result.fontKnown = described.fromString(file.header().description());
    // Read and reckoned before anything changes: without the font, the
    // file's own pixels are all there is.
    vkf::CustomLoad customs = vkf::loadCustomChars(file, !result.fontKnown);
    if (customs.problem != vkf::LoadProblem::None) {
        result.outcome = LoadResult::CustomProblem;
        result.customs = std::move(customs);
        return result;
    }
    // A substitute would measure a cell of its own, and the file's pixels
    // would be cut to it.
    const bool ownCell = !result.fontKnown || !QFontDatabase::hasFamily(described.family())
                         || onlyOwnCharacters(file);
    // Both ways below set the saved state and the file name before they announce, so listeners
    // find them in place.
    restoreFromFile(file, result.fontKnown ? &described : nullptr, ownCell, customs);
    if (unsaved) {
        // Nothing on disk holds it yet.
        const bool renamed = !currentFile.isEmpty();
        currentFile.clear();
        // Any text that no encoded header equals will do, but not an empty one: updateModified()
        // takes that as a document still starting.
        savedHeader = QByteArrayLiteral("unsaved");
        headerKnown = false;
        // Against an empty store each custom character counts as differing.
        savedStore = CharStore();
        countDifferingEntries();
        announce(SettingsChange | CellChange | StoreChange | CustomSetChange);
        if (renamed)
            emit fileNameChanged(currentFile);
        return result;
    }
    markSaved(fileName);
    announce(SettingsChange | CellChange | StoreChange | CustomSetChange);
    return result;
}

// Encodes the present state without marking it saved, so the document stays as modified as it was.
QByteArray FontDocument::fileBytes()
{
    // Its threads are this file's now, as for a save.
    exportWarmer->stop();
    return vkf::exportFontFile(exportSettings(), store.data(), &helpers);
}

void FontDocument::applySheet(const vkf::FontFileData &file, const std::vector<vkf::SheetChange> &changes)
{
    if (changes.empty())
        return;
    vkf::FontFileData edited;
    // The changes are laid over the file's bytes and parsed again, so the records below are read
    // just as a load would read them.
    if (!edited.parse(vkf::fileWithChanges(file, changes)))
        return;
    const vkf::FontFileHeader &h = edited.header();
    // The file's cell is stored without its trimmed edges: a width of 10 with trims of 1 and 2
    // must meet a cell 13 wide. This also keeps the row and column offsets below inside the
    // picture.
    if (QSize(h.cellWidth + h.trimLeft + h.trimRight, h.cellHeight + h.trimTop + h.trimBottom) != cellSize)
        return; // read against another cell
    // The references stay valid because pushStoreStep() calls the function before it returns, and
    // the step keeps only the states before and after.
    pushStoreStep(stepText("Read sheet"), [this, &changes, &edited, &file, &h] {
        FontSettings wanted = current;
        for (const vkf::SheetChange &change : changes) {
            const int code = change.code;
            if (!validCode(code))
                continue;
            // The trimmed-off edges stay as the editor has them; an empty
            // record's cell was bare background.
            QImage picture;
            // The picture to write into is the custom image, else the font's drawing if the file
            // had a character there, else white.
            if (store[code].custom())
                picture = store[code].image.convertToFormat(QImage::Format_Grayscale8);
            else if (file.status(code) != vkf::StatusNone)
                picture = renderChar(code).convertToFormat(QImage::Format_Grayscale8);
            // Catches the null picture of an empty record as well as an image of another size.
            if (picture.size() != cellSize) {
                picture = QImage(cellSize, QImage::Format_Grayscale8);
                setGlyphResolution(picture);
                fillWhite(picture);
            }
            const vkf::CharRecord record = edited.record(code);
            for (int y = 0; y < h.cellHeight; ++y) {
                // Skips the trimmed edges: with a top trim of 2 and a left trim of 1, the record's
                // first pixel lands in row 2, column 1. The picture has one byte per pixel, so the
                // offset counts pixels.
                uchar *line = picture.scanLine(h.trimTop + y) + h.trimLeft;
                for (int x = 0; x < h.cellWidth; ++x)
                    line[x] = uchar(vkf::grayForInk(record.ink(y * h.cellWidth + x)));
            }
            CharEntry entry;
            entry.image = compactGlyph(picture);
            entry.width = record.charWidth;
            store.set(code, entry);
            if (isLeftOut(code))
                wanted.leftOut.clearBit(code);
        }
        if (wanted.leftOut.count(true) == 0)
            wanted.leftOut = QBitArray();
        // A code taken back may widen the cell: every custom character fits it.
        applySettings(wanted);
        resizeChars();
    });
}

void FontDocument::restoreRecovered(const FontSettings &settings, const CharStore &chars,
                                    const QString &fileName)
{
    store = chars;
    // As a load keeps a file's own cell when every character is its own, so
    // does the copy of such a state: its pictures' common size.
    fileCell = QSize();
    const FontSettings limited = limitedSettings(settings);
    // Stays true only if each kept code of the range has a custom picture and all of them are the
    // same size. With all at 12 by 20 that becomes the cell; a single one at 12 by 18 leaves the
    // cell to be measured.
    bool ownCharacters = store.hasCustom();
    QSize pictures;
    for (int code = limited.startChar; ownCharacters && code < limited.endChar; ++code) {
        if (!limited.keeps(code))
            continue;
        const CharEntry &entry = store[code];
        ownCharacters = entry.custom() && (!pictures.isValid() || entry.image.size() == pictures);
        pictures = entry.custom() ? entry.image.size() : pictures;
    }
    if (ownCharacters && !pictures.isEmpty())
        fileCell = pictures;
    applySettings(settings);
    // Pictures of another cell (a font that measures differently now) are fitted.
    if (cellSize.width() > 0 && cellSize.height() > 0) {
        for (int code : store.customCodes()) {
            if (store[code].image.size() == cellSize)
                continue;
            CharEntry entry = store[code];
            entry.image = fittedGlyph(entry.image, cellSize.width(), cellSize.height());
            store.set(code, entry);
        }
    }
    undoStack.clear();
    firstUndoable = 0;
    // Whatever the file holds now, the recovered state differs from it
    // until it is saved.
    savedHeader = QByteArrayLiteral("recovered");
    headerKnown = false;
    // The store was replaced directly above, so the count is made anew against an empty one.
    savedStore = CharStore();
    countDifferingEntries();
    const bool renamed = fileName != currentFile;
    currentFile = fileName;
    announce(SettingsChange | CellChange | StoreChange | CustomSetChange);
    if (renamed)
        emit fileNameChanged(currentFile);
}

void FontDocument::restoreFromFile(const vkf::FontFileData &file, const QFont *font, bool ownCell,
                                   vkf::CustomLoad &customs)
{
    const vkf::FontFileHeader &header = file.header();
    FontSettings s = current;
    // Without a font the document's present font and size stay.
    if (font) {
        s.font = *font;
        s.pointSize = font->pointSize();
    }
    s.startChar = header.startChar;
    s.endChar = header.endChar;
    s.antialias = header.options & vkf::AntialiasBit;
    s.proportional = header.options & vkf::ProportionalBit;
    s.merge = header.options & vkf::MergeBit;
    s.sharpen = header.options & vkf::SharpenBit;
    s.center = header.options & vkf::CenterBit;
    s.trims.top = header.trimTop;
    s.trims.bottom = header.trimBottom;
    s.trims.left = header.trimLeft;
    s.trims.right = header.trimRight;
    s.spaceRight = header.spaceRight;
    s.spaceBelow = header.spaceBelow;
    // An empty record of a code the font has was left out when saved.
    s.leftOut = QBitArray();
    if (font) {
        const GlyphPresence filePresence(recordedFont(*font, s.pointSize));
        const int end = header.startChar + header.codeCount();
        for (int code = header.startChar; code < end; ++code) {
            // An empty record for a code the font lacks is simply a missing character, so only
            // codes the font has are taken as left out. Without a known font the two cannot be
            // told apart, and nothing is marked.
            if (file.status(code) == vkf::StatusNone && filePresence.has(code)) {
                if (s.leftOut.isEmpty())
                    s.leftOut = QBitArray(end);
                s.leftOut.setBit(code);
            }
        }
    }

    store.clear();
    // Moves the images out, so the caller's list is used up and is emptied after the loop.
    for (vkf::LoadedChar &loaded : customs.chars)
        store.set(loaded.code, CharEntry{std::move(loaded.image), loaded.width});
    customs.chars.clear();
    // Measured before fitting, so that the characters are never cut to the
    // previous font's cell.
    fileCell = QSize();
    // The file's cell is used only if it has an area; otherwise applySettings() measures one.
    if (ownCell && customs.cell.width() > 0 && customs.cell.height() > 0)
        fileCell = customs.cell;
    applySettings(s);
    resizeChars();

    // The load replaces everything the history could take back.
    undoStack.clear();
    firstUndoable = 0;
    // The file's font is another font object, even where it draws the same:
    // the helpers have drawn none of its glyphs, and a save would draw them
    // all anew, thread by thread.
    warmedSettings.reset();
}

// The first save of a document would otherwise draw every character in
// threads that have drawn none: Qt keeps each thread's glyphs to itself.
void FontDocument::scheduleWarming()
{
    const vkf::ExportSettings settings = exportSettings();
    // Settings that draw the same glyphs can use what the helpers have drawn already.
    if (warmedSettings && drawsTheSame(*warmedSettings, settings))
        return;
    exportWarmer->cancel();
    warmedSettings.reset();
    // Starting a running timer starts its delay over: changes at 0, 100 and 200 ms lead to one
    // warming at 350 ms.
    warmTimer->start();
}

void FontDocument::warm()
{
    // Read when the timer fires, so the last of a run of changes counts.
    const vkf::ExportSettings settings = exportSettings();
    // Noted as the work starts, not when it ends, so a change that draws the same does not
    // interrupt it.
    warmedSettings = std::make_unique<vkf::ExportSettings>(settings);
    exportWarmer->start(settings);
}

bool FontDocument::warmingUp() const
{
    // The delay before the start counts as warming up too.
    return warmTimer->isActive() || exportWarmer->running();
}
