#include "core/fontfile/filedestination.h"

#include "core/fontfile/filestream.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include <memory>
#include <thread>

namespace vkf {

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

} // namespace vkf
