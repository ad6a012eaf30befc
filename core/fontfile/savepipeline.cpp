#include "core/fontfile/savepipeline.h"

#include "core/fontfile/filestream.h"
#include "core/fontfile/recordmaker.h"
#include "core/fontfile/threadhandover.h"
#include "core/fontfile/vkfmemory.h"
#include "core/render/cellmeasure.h"

#include <QBuffer>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <memory>
#include <vector>

namespace vkf {

std::vector<int> codesWithCharacters(const ExportSettings &s, const FontFileHeader &header,
                                     const CharEntry *chars)
{
    std::vector<int> codes;
    const GlyphPresence presence(s.font);
    const int end = header.startChar + header.codeCount();
    for (int code = header.startChar; code < end; ++code) {
        if (savesCharacter(s, chars, presence, code))
            codes.push_back(code);
    }
    return codes;
}

namespace {

// Below this many characters per thread a helper costs more than it saves:
// a new one opens the font afresh.
constexpr std::size_t CodesPerThread = 512;
constexpr int MaxHelpers = 3;
// Tasks each thread may have drawn ahead of the writing, and as many more
// as fit in this many bytes: small records cost little to keep, and every
// buffer is memory touched for the first time.
constexpr int TasksAheadPerThread = 2;
constexpr qint64 BytesAhead = 1 << 20;

int helperCount(int available, std::size_t codes)
{
    const int useful = int(codes / CodesPerThread) - 1;
    return qBound(0, useful, available);
}

} // namespace

int helperCount(const QThreadPool *helpers, std::size_t codes)
{
    return helpers ? helperCount(helpers->maxThreadCount(), codes) : 0;
}

namespace {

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
    const auto finished = std::make_shared<HandOverSemaphore>();
    RecordPipeline *const shared = pipeline.get();
    // The helpers draw for this thread's save: they ask its allocation hook.
    const AllocationHook hook = allocationHook();
    for (int i = 0; i < helping; ++i) {
        startInPool(*helpers, [shared, finished, hook] {
            {
                const AllocationHookScope scope(hook);
                shared->help();
            }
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

} // namespace vkf
