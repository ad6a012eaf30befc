#include "core/fontfile/vkfexport.h"

#include "core/render/cellmeasure.h"
#include "core/render/glyph.h"

#include "core/fontfile/vkfmemory.h"

#include <QBuffer>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <memory>
#include <vector>

namespace vkf {

namespace {

quint8 optionBits(const ExportSettings &s)
{
    quint8 bits = 0;
    if (s.antialias)
        bits |= AntialiasBit;
    if (s.proportional)
        bits |= ProportionalBit;
    if (s.merge)
        bits |= MergeBit;
    if (s.sharpen)
        bits |= SharpenBit;
    if (s.center)
        bits |= CenterBit;
    return bits;
}

} // namespace

ExportProblem exportProblem(const ExportSettings &s)
{
    // -1 is the measurer's answer for a range the font has none of; a cell
    // of zero width (a range of zero-width characters) is still describable.
    if (s.maxCharWidth < 0 || s.maxCharHeight < 0)
        return ExportProblem::NoCell;
    if (s.cellWidth() < 0 || s.cellHeight() < 0 || s.cellWidth() > 255 || s.cellHeight() > 255)
        return ExportProblem::CellTooLarge;
    return ExportProblem::None;
}

FontFileHeader exportHeader(const ExportSettings &s)
{
    FontFileHeader h;
    h.cellWidth = quint8(s.cellWidth());
    h.cellHeight = quint8(s.cellHeight());
    h.startChar = quint16(s.startChar);
    h.endChar = quint16(s.endChar);
    h.spaceRight = quint8(s.spaceRight);
    h.spaceBelow = quint8(s.spaceBelow);
    h.borderLeft = quint8(s.borderLeft);
    h.borderTop = quint8(s.borderTop);
    h.options = optionBits(s);
    h.fontDescription = descriptionField(s.description);
    h.trimTop = quint8(s.trims.top);
    h.trimBottom = quint8(s.trims.bottom);
    h.trimLeft = quint8(s.trims.left);
    h.trimRight = quint8(s.trims.right);
    return h;
}

bool savesCharacter(const CharEntry *chars, const GlyphPresence &presence, int code)
{
    const bool custom = chars && code >= 0 && code < CharStoreSize && chars[code].custom;
    return custom || presence.has(code);
}

RecordMaker::RecordMaker(const ExportSettings &s, const FontFileHeader &header,
                         const CharEntry *chars)
    : s(s),
      cellWidth(header.cellWidth),
      cellHeight(header.cellHeight),
      chars(chars),
      // The stored width is measured with the merge setting, as the files have always had it.
      widthMeasurer(s.font, s.pointSize, s.merge),
      renderer(s.font, s.pointSize, s.maxCharWidth, s.maxCharHeight, s.antialias, s.merge,
               s.sharpen)
{
}

void RecordMaker::write(int code, char *record)
{
    const CharEntry *entry = chars && code >= 0 && code < CharStoreSize ? &chars[code] : nullptr;
    const bool custom = entry && entry->custom;
    if (!custom)
        checkAllocation(qint64(s.maxCharWidth) * s.maxCharHeight * 4); // the drawing's image
    const QImage image = custom ? *entry->image : renderer.render(code);
    // A drawing that could not get its memory would be saved blank.
    if (!custom && image.isNull() && s.maxCharWidth > 0 && s.maxCharHeight > 0)
        throw std::bad_alloc();
    int width = cellWidth;
    if (s.proportional) {
        const int own = custom ? entry->width : widthMeasurer.measure(code).width();
        width = quint8(own);
        if (width > cellWidth)
            width = cellWidth;
    }
    writeRecord(record, custom ? StatusCustom : StatusFromFont, quint8(width), image, s.trims.left,
                s.trims.top, cellWidth, cellHeight, custom ? QRect() : renderer.inked());
}

void RecordMaker::prepare(const int *codes, int count)
{
    std::vector<int> drawn;
    drawn.reserve(std::size_t(qMax(count, 0)));
    for (int i = 0; i < count; ++i) {
        if (!(chars && codes[i] >= 0 && codes[i] < CharStoreSize && chars[codes[i]].custom))
            drawn.push_back(codes[i]);
    }
    renderer.prepare(drawn.data(), int(drawn.size()));
}

namespace {

// The codes whose records hold a character: custom, or drawn from the font.
std::vector<int> codesWithCharacters(const ExportSettings &s, const FontFileHeader &header,
                                     const CharEntry *chars)
{
    std::vector<int> codes;
    const GlyphPresence presence(s.font);
    const int end = header.startChar + header.codeCount();
    for (int code = header.startChar; code < end; ++code) {
        if (savesCharacter(chars, presence, code))
            codes.push_back(code);
    }
    return codes;
}

// Below this many characters per thread a helper costs more than it saves:
// a new one opens the font afresh.
constexpr std::size_t CodesPerThread = 512;
constexpr std::size_t CodesPerTask = 64;
constexpr int MaxHelpers = 3;
// Tasks each thread may have drawn ahead of the writing, and as many more
// as fit in this many bytes: small records cost little to keep.
constexpr int TasksAheadPerThread = 2;
constexpr qint64 BytesAhead = 8 << 20;

int helperCount(int available, std::size_t codes)
{
    const int useful = int(codes / CodesPerThread) - 1;
    return qBound(0, useful, available);
}

int helperCount(const QThreadPool *helpers, std::size_t codes)
{
    return helpers ? helperCount(helpers->maxThreadCount(), codes) : 0;
}

// The characters' records drawn by tasks of CodesPerTask codes in any
// thread, each into one of a few buffers, and written in code order by the
// thread that made the pipeline as soon as the next task is done.
class RecordPipeline
{
public:
    RecordPipeline(const ExportSettings &s, const FontFileHeader &header, const CharEntry *chars,
                   const std::vector<int> &codes, int threads)
        : s(s),
          header(header),
          chars(chars),
          codes(codes),
          tasks((codes.size() + CodesPerTask - 1) / CodesPerTask),
          done(tasks, false),
          slotBytes(qint64(CodesPerTask) * header.recordSize())
    {
        const qint64 fitting = qMin<qint64>(tasks, BytesAhead / slotBytes);
        buffers.resize(std::size_t(qMax<qint64>(qMax(2, threads * TasksAheadPerThread), fitting)));
        checkAllocation(qint64(buffers.size()) * slotBytes);
        for (std::vector<char> &slot : buffers)
            slot.resize(std::size_t(slotBytes));
    }

    // A helper's part: tasks until none is left or the writing failed.
    void help()
    {
        std::unique_ptr<RecordMaker> writer;
        for (;;) {
            std::size_t task = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return stopped || next >= tasks || next < written + buffers.size(); });
                if (stopped || next >= tasks)
                    return;
                task = next++;
            }
            if (!run(writer, task))
                return;
        }
    }

    // The writing thread's part: draws what no helper has taken while it
    // waits, and writes every record. False when an allocation failed or
    // the stream refused bytes (outOfMemory tells which).
    bool write(FileStream &out)
    {
        std::unique_ptr<RecordMaker> writer;
        int nextCode = header.startChar;
        for (std::size_t task = 0; task < tasks; ++task) {
            if (!awaitTask(writer, task))
                return false;
            const std::vector<char> &slot = buffers[task % buffers.size()];
            const std::size_t first = task * CodesPerTask;
            const std::size_t last = qMin(first + CodesPerTask, codes.size());
            for (std::size_t i = first; i < last; ++i) {
                const int code = codes[i];
                const char *record = slot.data() + qint64(i - first) * header.recordSize();
                if (!out.appendZeros(qint64(code - nextCode) * header.recordSize())
                    || !out.append(record, header.recordSize())) {
                    stop();
                    return false;
                }
                nextCode = code + 1;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                written = task + 1;
            }
            changed.notify_all();
        }
        return out.appendZeros(qint64(header.endChar - nextCode) * header.recordSize());
    }

    bool outOfMemory() const { return memoryFailed; }

    // Lets waiting helpers go.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
        }
        changed.notify_all();
    }

private:
    bool awaitTask(std::unique_ptr<RecordMaker> &writer, std::size_t task)
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex);
            if (stopped)
                return false;
            if (done[task])
                return true;
            if (next < tasks && next < written + buffers.size()) {
                const std::size_t mine = next++;
                lock.unlock();
                if (!run(writer, mine))
                    return false;
                continue;
            }
            changed.wait(lock);
        }
    }

    bool run(std::unique_ptr<RecordMaker> &writer, std::size_t task)
    {
        try {
            if (!writer)
                writer = std::make_unique<RecordMaker>(s, header, chars);
            char *const slot = buffers[task % buffers.size()].data();
            std::memset(slot, 0, std::size_t(slotBytes));
            const std::size_t first = task * CodesPerTask;
            const std::size_t last = qMin(first + CodesPerTask, codes.size());
            writer->prepare(codes.data() + first, int(last - first));
            for (std::size_t i = first; i < last; ++i)
                writer->write(codes[i], slot + qint64(i - first) * header.recordSize());
        } catch (const std::bad_alloc &) {
            memoryFailed = true;
            stop();
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            done[task] = true;
        }
        changed.notify_all();
        return true;
    }

    const ExportSettings &s;
    const FontFileHeader &header;
    const CharEntry *chars;
    const std::vector<int> &codes;
    const std::size_t tasks;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;    // the first task no thread has taken
    std::size_t written = 0; // tasks written; their buffers are free
    std::vector<bool> done;
    bool stopped = false;
    std::atomic<bool> memoryFailed{false};
    std::vector<std::vector<char>> buffers;
    const qint64 slotBytes;
};

} // namespace

void keepExportHelpers(QThreadPool &pool)
{
    pool.setExpiryTimeout(-1);
    // The calling thread draws too. More than four in all made no save
    // faster, and each thread keeps glyphs of its own.
    pool.setMaxThreadCount(qBound(0, QThread::idealThreadCount() - 1, MaxHelpers));
}

namespace {

// The same font with a private part of its own: a font caches the engines
// it finds for the thread that asked last, so one shared with a thread that
// draws at the same time (the window's, another helper's) would race.
QFont fontOfItsOwn(QFont font)
{
    const int size = font.pointSize();
    if (size > 0) {
        font.setPointSize(size + 1);
        font.setPointSize(size);
    }
    return font;
}

} // namespace

struct ExportWarmer::State
{
    std::mutex mutex;
    std::condition_variable changed;
    // Raised by every start and stop; a warm-up draws while it holds its own.
    std::atomic<quint64> generation{0};
    int running = 0; // jobs started and not yet ended
    int arrived = 0; // jobs of the latest warm-up that have a thread

    bool current(quint64 mine) const { return generation.load(std::memory_order_relaxed) == mine; }

    // Each job of a warm-up holds a thread of the pool until all have one,
    // so that every thread a save would use draws.
    bool awaitOthers(quint64 mine, int jobs)
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++arrived;
        changed.notify_all();
        changed.wait(lock, [&] { return !current(mine) || arrived >= jobs; });
        return current(mine);
    }

    void warm(ExportSettings s, const std::vector<int> &codes, quint64 mine, int jobs)
    {
        if (!awaitOthers(mine, jobs))
            return;
        try {
            s.font = fontOfItsOwn(s.font);
            const FontFileHeader header = exportHeader(s);
            RecordMaker maker(s, header, nullptr);
            std::vector<char> record(std::size_t(header.recordSize()));
            for (std::size_t first = 0; first < codes.size(); first += CodesPerTask) {
                const std::size_t last = qMin(first + CodesPerTask, codes.size());
                if (!current(mine))
                    return;
                maker.prepare(codes.data() + first, int(last - first));
                for (std::size_t i = first; i < last; ++i) {
                    if (!current(mine))
                        return;
                    std::memset(record.data(), 0, record.size());
                    maker.write(codes[i], record.data());
                }
            }
        } catch (const std::bad_alloc &) {
            // A warm-up is only ever a head start.
        }
    }

    void ended()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            --running;
        }
        changed.notify_all();
    }
};

ExportWarmer::ExportWarmer(QThreadPool &helpers)
    : helpers(helpers), state(std::make_shared<State>())
{
}

ExportWarmer::~ExportWarmer()
{
    stop();
}

void ExportWarmer::start(const ExportSettings &settings)
{
    stop();
    // Codes the font lacks are not drawn, so the range bounds the helpers.
    const std::size_t range = std::size_t(qMax(0, settings.endChar - settings.startChar + 1));
    if (helperCount(&helpers, range) == 0 || exportProblem(settings) != ExportProblem::None)
        return;
    // Found here, as a save finds them: the font's engines are this thread's.
    std::shared_ptr<const std::vector<int>> codes;
    try {
        codes = std::make_shared<const std::vector<int>>(
            codesWithCharacters(settings, exportHeader(settings), nullptr));
    } catch (const std::bad_alloc &) {
        return;
    }
    const int jobs = helperCount(&helpers, codes->size());
    if (jobs == 0)
        return;
    // Ends the idle threads, and with them the fonts and glyphs they keep
    // for earlier settings, which would otherwise pile up with every size
    // or range the window has shown.
    helpers.waitForDone();
    quint64 mine = 0;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        mine = ++state->generation;
        state->arrived = 0;
        state->running += jobs;
    }
    for (int job = 0; job < jobs; ++job) {
        std::shared_ptr<State> shared = state;
        helpers.start([shared, settings, codes, mine, jobs] {
            shared->warm(settings, *codes, mine, jobs);
            shared->ended();
        });
    }
}

void ExportWarmer::cancel()
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        ++state->generation;
    }
    state->changed.notify_all();
}

void ExportWarmer::stop()
{
    std::unique_lock<std::mutex> lock(state->mutex);
    ++state->generation;
    state->changed.notify_all();
    state->changed.wait(lock, [this] { return state->running == 0; });
}

bool ExportWarmer::running() const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->running > 0;
}

SaveOutcome writeFontFile(FileStream &out, const ExportSettings &s, const CharEntry *chars,
                          QThreadPool *helpers)
{
    const FontFileHeader header = exportHeader(s);
    std::unique_ptr<RecordPipeline> pipeline;
    std::vector<int> codes;
    try {
        const QByteArray head = encodeHeader(header);
        if (!out.append(head.constData(), head.size()))
            return SaveOutcome::WriteFailed;
        codes = codesWithCharacters(s, header, chars);
        pipeline = std::make_unique<RecordPipeline>(s, header, chars, codes,
                                                    helperCount(helpers, codes.size()) + 1);
    } catch (const std::bad_alloc &) {
        return SaveOutcome::OutOfMemory;
    }
    const int helping = helperCount(helpers, codes.size());
    // Not the pool's waitForDone(): it would end the threads, and their
    // fonts with them. Shared, since a helper may still be inside release()
    // when this thread has acquired.
    const auto finished = std::make_shared<QSemaphore>();
    RecordPipeline *const shared = pipeline.get();
    for (int i = 0; i < helping; ++i) {
        helpers->start([shared, finished] {
            shared->help();
            finished->release();
        });
    }
    bool written = false;
    bool memoryFailed = false;
    try {
        written = pipeline->write(out);
    } catch (const std::bad_alloc &) {
        // A destination in memory that could not grow.
        memoryFailed = true;
    }
    // The helpers use the pipeline until they are done.
    pipeline->stop();
    finished->acquire(helping);
    if (memoryFailed || pipeline->outOfMemory())
        return SaveOutcome::OutOfMemory;
    if (!written)
        return SaveOutcome::WriteFailed;
    return out.finish() ? SaveOutcome::Written : SaveOutcome::WriteFailed;
}

QByteArray exportFontFile(const ExportSettings &s, const CharEntry *chars, QThreadPool *helpers)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    FileStream stream(buffer, false);
    if (writeFontFile(stream, s, chars, helpers) == SaveOutcome::OutOfMemory)
        throw std::bad_alloc();
    return buffer.data();
}

namespace {

// The file a save replaces, held open across the replacing: freeing the
// blocks of a large old file takes the system about as long as writing the
// new one, and a thread of its own can wait for that instead of the user.
class ReplacedFile
{
public:
    explicit ReplacedFile(const QString &path)
    {
#ifdef Q_OS_UNIX
        handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
#else
        Q_UNUSED(path);
#endif
    }
    ~ReplacedFile()
    {
#ifdef Q_OS_UNIX
        if (handle >= 0)
            ::close(handle);
#endif
    }
    ReplacedFile(const ReplacedFile &) = delete;
    ReplacedFile &operator=(const ReplacedFile &) = delete;

    // Once replaced, its last link is gone: closing it frees the blocks.
    void releaseInBackground()
    {
#ifdef Q_OS_UNIX
        if (handle >= 0)
            std::thread([handle = handle] { ::close(handle); }).detach();
        handle = -1;
#endif
    }

private:
    int handle = -1;
};

} // namespace

FileDestination::FileDestination(const QString &path) : path(path)
{
    const QFileInfo target(path);
    direct = target.exists() && !target.isFile() && !target.isDir();
    if (direct)
        file = std::make_unique<QFile>(path);
    else
        file = std::make_unique<QSaveFile>(path);
}

FileDestination::~FileDestination() = default;

bool FileDestination::open()
{
    return file->open(direct ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::WriteOnly);
}

bool FileDestination::write(const QByteArray &bytes)
{
    return write([&bytes](FileStream &out) { return out.append(bytes.constData(), bytes.size()); });
}

bool FileDestination::write(const std::function<bool(FileStream &)> &produce)
{
    // A block device is not sequential, yet its old blocks must not show
    // through holes: only a new file gets them.
    bool written = false;
    {
        // Gone, with its syncing, before the file is closed.
        FileStream stream(*file, !direct && takesHoles(*file));
        written = produce(stream) && stream.finish() && file->flush();
    }
    // QSaveFile::commit() misses an error of the final flush of its buffer
    // (a full disk) and would put the cut file in place: flushed above.
    if (direct)
        file->close();
    else if (written) {
        ReplacedFile old(path);
        written = static_cast<QSaveFile *>(file.get())->commit();
        if (written)
            old.releaseInBackground();
    }
    // Else the new file is dropped with the QSaveFile, the old one untouched.
    return written && file->error() == QFileDevice::NoError;
}

SaveOutcome FileDestination::writeFontFile(const ExportSettings &settings, const CharEntry *chars,
                                           QThreadPool *helpers)
{
    SaveOutcome outcome = SaveOutcome::WriteFailed;
    const bool written = write([&](FileStream &out) {
        outcome = vkf::writeFontFile(out, settings, chars, helpers);
        return outcome == SaveOutcome::Written;
    });
    if (outcome == SaveOutcome::OutOfMemory)
        return outcome;
    return written ? SaveOutcome::Written : SaveOutcome::WriteFailed;
}

QString FileDestination::errorString() const
{
    return file->errorString();
}

namespace {

bool isZeroBlock(const char *data, qint64 size)
{
    static const char zeros[4096] = {};
    return size == qint64(sizeof zeros) && std::memcmp(data, zeros, sizeof zeros) == 0;
}

} // namespace

// Syncs a file's bytes to disk in a thread of its own while more are
// written: putting them there at the end would keep the user waiting for
// all of them. Its own failures are kept, since a sync that reported an
// error would leave the final one none to report.
class WriteBehind
{
public:
    explicit WriteBehind(int handle) : handle(handle), thread([this] { run(); }) {}
    ~WriteBehind() { stop(); }
    WriteBehind(const WriteBehind &) = delete;
    WriteBehind &operator=(const WriteBehind &) = delete;

    // More bytes have reached the system.
    void request()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++requested;
        }
        changed.notify_all();
    }

    bool failed() const { return syncFailed; }

    // Waits for a sync under way; false when any failed.
    bool stop()
    {
        if (thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                stopping = true;
            }
            changed.notify_all();
            thread.join();
        }
        return !syncFailed;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || requested != synced; });
            if (stopping)
                return;
            const quint64 target = requested;
            lock.unlock();
#ifdef Q_OS_UNIX
            if (::fdatasync(handle) != 0)
                syncFailed = true;
#endif
            lock.lock();
            synced = target;
        }
    }

    const int handle;
    std::mutex mutex;
    std::condition_variable changed;
    quint64 requested = 0;
    quint64 synced = 0;
    bool stopping = false;
    std::atomic<bool> syncFailed{false};
    std::thread thread;
};

FileStream::FileStream(QIODevice &out, bool holes) : out(out), holes(holes)
{
#ifdef Q_OS_UNIX
    auto *file = qobject_cast<QFileDevice *>(&out);
    if (file && file->handle() >= 0 && !file->isSequential())
        writeBehind = std::make_unique<WriteBehind>(file->handle());
#endif
}

// Stops the syncing before the file can be closed.
FileStream::~FileStream() = default;

bool FileStream::written(qint64 size)
{
    if (!writeBehind)
        return true;
    unsynced += size;
    if (unsynced >= WriteBehindStep) {
        unsynced = 0;
        if (!static_cast<QFileDevice &>(out).flush())
            return false;
        writeBehind->request();
    }
    return !writeBehind->failed();
}

bool FileStream::writeAt(qint64 offset, const char *data, qint64 size)
{
    if (out.pos() != offset && !out.seek(offset))
        return false;
    return out.write(data, size) == size && written(size);
}

bool FileStream::flushBlock()
{
    const qint64 start = length - blockFill;
    const bool skipped = holes && isZeroBlock(block, blockFill);
    const int fill = blockFill;
    blockFill = 0;
    return skipped || writeAt(start, block, fill);
}

bool FileStream::append(const char *data, qint64 size)
{
    if (!holes) {
        length += size;
        return out.write(data, size) == size && written(size);
    }
    while (size > 0) {
        if (blockFill > 0 || size < Block) {
            // Into the block until it ends at a block boundary of the file.
            const int taken = int(qMin<qint64>(size, Block - blockFill));
            std::memcpy(block + blockFill, data, size_t(taken));
            blockFill += taken;
            length += taken;
            data += taken;
            size -= taken;
            if (blockFill == Block && !flushBlock())
                return false;
            continue;
        }
        // Whole blocks straight from data: a run holding data, then zeros.
        qint64 run = 0;
        while (run + Block <= size && !isZeroBlock(data + run, Block))
            run += Block;
        if (run > 0 && !writeAt(length, data, run))
            return false;
        qint64 zeros = run;
        while (zeros + Block <= size && isZeroBlock(data + zeros, Block))
            zeros += Block;
        length += zeros;
        data += zeros;
        size -= zeros;
    }
    return true;
}

bool FileStream::appendZeros(qint64 size)
{
    static const char zeros[Block] = {};
    if (!holes) {
        for (qint64 left = size; left > 0; left -= Block) {
            if (!append(zeros, qMin<qint64>(left, Block)))
                return false;
        }
        return true;
    }
    if (blockFill > 0) {
        const qint64 taken = qMin<qint64>(size, Block - blockFill);
        if (!append(zeros, taken))
            return false;
        size -= taken;
    }
    // At a block boundary now, or with nothing left.
    const qint64 skipped = size / Block * Block;
    length += skipped;
    return append(zeros, size - skipped);
}

bool FileStream::finish()
{
    if (blockFill > 0 && !flushBlock())
        return false;
    if (writeBehind && !writeBehind->stop())
        return false;
    if (!holes)
        return true;
    // Zeros at the end are only a length.
    auto &file = static_cast<QFileDevice &>(out);
    return file.size() == length || file.resize(length);
}

bool takesHoles(const QFileDevice &file)
{
#ifdef Q_OS_UNIX
    // As POSIX has a gap left by a seek past the end; elsewhere Qt leaves
    // such a gap's content open.
    return !file.isSequential() && file.size() == 0;
#else
    Q_UNUSED(file);
    return false;
#endif
}

bool writeWithHoles(QFileDevice &file, const QByteArray &bytes)
{
    FileStream stream(file, takesHoles(file));
    return stream.append(bytes.constData(), bytes.size()) && stream.finish();
}

} // namespace vkf
