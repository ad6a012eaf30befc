#include "core/fontfile/filestream.h"

#include <QFileDevice>
#include <QIODevice>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace vkf {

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

    bool failed() const { return syncError != 0; }
    // What the system said of the sync that failed, or 0.
    int error() const { return syncError; }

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
        return syncError == 0;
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
                syncError = errno != 0 ? errno : EIO;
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
    std::atomic<int> syncError{0};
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

int FileStream::syncError() const
{
    return writeBehind ? writeBehind->error() : 0;
}

bool FileStream::written(qint64 size)
{
    if (!writeBehind)
        return true;
    unsynced += size;
    if (unsynced >= WriteBehindStep) {
        unsynced = 0;
        if (!static_cast<QFileDevice &>(out).flush())
            return fail();
        writeBehind->request();
    }
    return !writeBehind->failed() || fail();
}

bool FileStream::fail()
{
    deviceFailed = true;
    return false;
}

bool FileStream::writeAt(qint64 offset, const char *data, qint64 size)
{
    if (out.pos() != offset && !out.seek(offset))
        return fail();
    if (out.write(data, size) != size)
        return fail();
    return written(size);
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
        if (out.write(data, size) != size)
            return fail();
        return written(size);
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
        return fail();
    if (!holes)
        return true;
    // Zeros at the end are only a length.
    auto &file = static_cast<QFileDevice &>(out);
    return file.size() == length || file.resize(length) || fail();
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
