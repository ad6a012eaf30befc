#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

class QFileDevice;
class QIODevice;

namespace vkf {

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
    // What the system said when putting the bytes on disk failed, or 0.
    int syncError() const;
    // Whether the device refused bytes, a seek or a length at any time.
    bool failed() const { return deviceFailed; }

private:
    bool flushBlock();
    bool writeAt(qint64 offset, const char *data, qint64 size);
    bool written(qint64 size);
    bool fail();

    static constexpr int Block = 4096; // a hole can start at any multiple on common file systems
    // Every this many bytes a file's bytes so far are put on disk by a
    // thread of the stream's own, so that the final sync waits for the last
    // few only.
    static constexpr qint64 WriteBehindStep = 1 << 20;
    QIODevice &out;
    bool holes;
    bool deviceFailed = false;
    std::unique_ptr<class WriteBehind> writeBehind;
    qint64 unsynced = 0;
    qint64 length = 0; // bytes appended so far, the block's included
    int blockFill = 0; // bytes of the block at length - blockFill not yet written
    char block[Block];
};

// Whether a file takes holes: new and empty, seekable, on a system that
// reads a gap left by a seek past the end as zeros.
bool takesHoles(const QFileDevice &file);

// Writes bytes to an empty file, skipping the whole blocks of zeros, which
// the file then reads back as holes. A sequential device gets every byte.
// False when the file reports an error.
bool writeWithHoles(QFileDevice &file, const QByteArray &bytes);

} // namespace vkf
