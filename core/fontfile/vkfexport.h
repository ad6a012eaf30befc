#pragma once

#include "core/lcd/lcdlayout.h"
#include "core/render/cellmeasure.h"
#include "core/render/charentry.h"
#include "core/render/glyph.h"
#include "core/fontfile/vkfformat.h"

#include <QFont>

#include <functional>
#include <memory>

class QFileDevice;
class QIODevice;
class QThreadPool;

namespace vkf {

// Everything a save writes, read from the editor (or given on a command line).
struct ExportSettings
{
    QFont font;        // what the characters are drawn with
    QString description; // the font's text form for the header
    int pointSize = 8;
    int startChar = 32;
    int endChar = 126;
    bool antialias = false;
    bool merge = false;
    bool sharpen = false;
    bool proportional = false;
    bool center = false;
    LcdTrims trims;
    int spaceRight = 0;
    int spaceBelow = 0;
    int maxCharWidth = -1;
    int maxCharHeight = -1;
    int borderLeft = 0;
    int borderTop = 0;

    int cellWidth() const { return maxCharWidth - trims.left - trims.right; }
    int cellHeight() const { return maxCharHeight - trims.top - trims.bottom; }
};

enum class ExportProblem {
    None,
    NoCell,        // the font has none of the range
    CellTooLarge,  // a trimmed cell the header's bytes cannot hold
};

// What would make the file disagree with its own header.
ExportProblem exportProblem(const ExportSettings &settings);

FontFileHeader exportHeader(const ExportSettings &settings);

// Whether a save writes a character for code of its range: custom in the
// store (chars may be null), or one the font has.
bool savesCharacter(const CharEntry *chars, const GlyphPresence &presence, int code);

// Makes records as a save writes them, one code at a time: a custom
// character from the store, any other drawn from the font. Qt's font engines
// belong to the thread that made them: one maker per thread.
class RecordMaker
{
public:
    RecordMaker(const ExportSettings &settings, const FontFileHeader &header,
                const CharEntry *chars);
    RecordMaker(const RecordMaker &) = delete;
    RecordMaker &operator=(const RecordMaker &) = delete;

    // Writes the record of a code that holds a character over a record's
    // size of zero bytes.
    void write(int code, char *record);

    // Readies the drawing of the codes about to be written, all at once
    // where that is faster (see GlyphRenderer::prepare).
    void prepare(const int *codes, int count);

private:
    ExportSettings s;
    int cellWidth;
    int cellHeight;
    const CharEntry *chars;
    GlyphMeasurer widthMeasurer;
    GlyphRenderer renderer;
};

enum class SaveOutcome {
    Written,
    WriteFailed, // the destination refused bytes
    OutOfMemory, // an allocation failed; nothing more was written
};

// Writes a file front to back. Where holes are allowed (a new, empty file
// that can seek), whole blocks of zeros are skipped by seeking and read back
// as holes: a wide range's file is mostly empty records, and a hole costs
// neither copying nor a write to disk.
class FileStream
{
public:
    FileStream(QIODevice &out, bool holes);
    ~FileStream();
    FileStream(const FileStream &) = delete;
    FileStream &operator=(const FileStream &) = delete;
    bool append(const char *data, qint64 size);
    bool appendZeros(qint64 size);
    // Writes what is pending and gives the file its whole length.
    bool finish();

private:
    bool flushBlock();
    bool writeAt(qint64 offset, const char *data, qint64 size);
    bool written(qint64 size);

    static constexpr int Block = 4096; // a hole can start at any multiple on common file systems
    // Every this many bytes a file's bytes so far are put on disk by a
    // thread of the stream's own, so that the final sync waits for the last
    // few only.
    static constexpr qint64 WriteBehindStep = 1 << 20;
    QIODevice &out;
    bool holes;
    std::unique_ptr<class WriteBehind> writeBehind;
    qint64 unsynced = 0;
    qint64 length = 0; // bytes appended so far, the block's included
    int blockFill = 0; // bytes of the block at length - blockFill not yet written
    char block[Block];
};

// The whole file, header and one record per code, streamed to out in code
// order as the records are made, so that no more than a few records per
// thread are held. chars is the character store (CharStoreSize entries) or
// null for none custom. The threads of helpers, if given, draw characters
// alongside the calling thread; the bytes are the same either way.
SaveOutcome writeFontFile(FileStream &out, const ExportSettings &settings, const CharEntry *chars,
                          QThreadPool *helpers = nullptr);

// The whole file in memory, as writeFontFile streams it. An allocation that
// fails throws std::bad_alloc.
QByteArray exportFontFile(const ExportSettings &settings, const CharEntry *chars,
                          QThreadPool *helpers = nullptr);

// A pool for exportFontFile whose threads stay: Qt keeps a thread's font
// engines, with the glyphs they have drawn, for that thread alone, so a
// thread that lives on saves the next file faster.
void keepExportHelpers(QThreadPool &pool);

// Draws, in each thread of a pool of export helpers, every character a save
// of the same settings would draw from the font, and drops the records: a
// save right after finds glyphs its threads have drawn before. It runs
// alongside the calling thread until done or stopped.
class ExportWarmer
{
public:
    explicit ExportWarmer(QThreadPool &helpers);
    // Stops and waits: the pool's threads may still be drawing.
    ~ExportWarmer();
    ExportWarmer(const ExportWarmer &) = delete;
    ExportWarmer &operator=(const ExportWarmer &) = delete;

    // Stops a warm-up under way, then warms for these settings in fresh
    // threads: the pool's idle ones end first, freeing what they keep of
    // earlier settings. Nothing without helpers, or for settings a save
    // would refuse.
    void start(const ExportSettings &settings);
    // Ends a warm-up under way at its next character, without waiting.
    void cancel();
    // Returns once no thread draws for a warm-up any more; between two
    // characters, so soon.
    void stop();
    bool running() const;

private:
    struct State;
    QThreadPool &helpers;
    std::shared_ptr<State> state;
};

// Where a save goes. A file, new or existing, is written beside the old one
// and replaces it only once the new bytes are complete and on disk; a device
// or a pipe cannot be replaced by a file, so it is written to directly.
class FileDestination
{
public:
    explicit FileDestination(const QString &path);
    ~FileDestination();
    FileDestination(const FileDestination &) = delete;
    FileDestination &operator=(const FileDestination &) = delete;

    // False when the destination cannot be created.
    bool open();
    // False when not every byte arrived; a replaced file is then left as it was.
    bool write(const QByteArray &bytes);
    // The same for bytes that produce streams; false when it returns false.
    bool write(const std::function<bool(FileStream &)> &produce);
    // A font file streamed as it is made, to the same guarantees.
    SaveOutcome writeFontFile(const ExportSettings &settings, const CharEntry *chars,
                              QThreadPool *helpers = nullptr);
    QString errorString() const;

private:
    bool direct;
    QString path;
    std::unique_ptr<QFileDevice> file;
};

// Whether a file takes holes: new and empty, seekable, on a system that
// reads a gap left by a seek past the end as zeros.
bool takesHoles(const QFileDevice &file);

// Writes bytes to an empty file, skipping the whole blocks of zeros, which
// the file then reads back as holes. A sequential device gets every byte.
// False when the file reports an error.
bool writeWithHoles(QFileDevice &file, const QByteArray &bytes);

} // namespace vkf
