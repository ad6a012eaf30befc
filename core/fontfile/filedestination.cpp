#include "core/fontfile/filedestination.h"

#include "core/fontfile/filestream.h"

#include <QFile>
#include <QFileDevice>

#ifdef Q_OS_UNIX
#include <QRandomGenerator>
#else
#include <QFileInfo>
#include <QSaveFile>
#endif

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>
#endif

#include <cerrno>
#include <memory>
#include <thread>

namespace vkf {

namespace {

// A cause in a sentence's middle: "no such file or directory".
QString lowered(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toLower();
    return text;
}

QString causeOf(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("the disk is full");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("the disk quota is used up");
#endif
    case EFBIG:
        return QStringLiteral("the file would be larger than the system allows this program");
    case EROFS:
        return QStringLiteral("the file system is read-only");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied");
    default:
        break;
    }
    return lowered(qt_error_string(error));
}

#ifdef Q_OS_UNIX

constexpr char TempMark[] = ".vkfsave-";
constexpr int TempRandomLength = 6;
// A write that falls short with less room than this left was cut by the
// full disk.
constexpr qint64 NearlyFull = 1 << 20;

bool isTempLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

QByteArray tempNameFor(const QByteArray &name)
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray temp = name + TempMark;
    for (int i = 0; i < TempRandomLength; ++i)
        temp += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return temp;
}

bool isTempOf(const char *entry, const QByteArray &name)
{
    const QByteArray prefix = name + TempMark;
    if (std::strlen(entry) != size_t(prefix.size() + TempRandomLength)
        || std::strncmp(entry, prefix.constData(), size_t(prefix.size())) != 0)
        return false;
    for (int i = 0; i < TempRandomLength; ++i) {
        if (!isTempLetter(entry[prefix.size() + i]))
            return false;
    }
    return true;
}

// The new bytes of saves of name that a crash left behind. Only plain files
// of this user, unchanged for a while: a save under way writes its own
// every moment.
void removeStaleTemps(int folder, const QByteArray &name)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR *dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    std::vector<QByteArray> stale;
    const time_t now = ::time(nullptr);
    while (const dirent *entry = ::readdir(dir)) {
        if (!isTempOf(entry->d_name, name))
            continue;
        struct stat info {};
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
            && info.st_uid == ::geteuid() && now - info.st_mtime >= FileDestination::StaleTempSeconds)
            stale.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const QByteArray &entry : stale)
        ::unlinkat(folder, entry.constData(), 0);
}

// The file a save replaces, held open across the replacing: freeing the
// blocks of a large old file takes the system about as long as writing the
// new one, and a thread of its own can wait for that instead of the user.
class ReplacedFile
{
public:
    ReplacedFile(int folder, const QByteArray &name)
        : handle(::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~ReplacedFile()
    {
        if (handle >= 0)
            ::close(handle);
    }
    ReplacedFile(const ReplacedFile &) = delete;
    ReplacedFile &operator=(const ReplacedFile &) = delete;

    // Once replaced, its last link is gone: closing it frees the blocks.
    void releaseInBackground()
    {
        if (handle >= 0)
            std::thread([handle = handle] { ::close(handle); }).detach();
        handle = -1;
    }

private:
    int handle = -1;
};

#endif

} // namespace

FileDestination::FileDestination(const FilePath &path) : path(path) {}

FileDestination::~FileDestination()
{
    drop();
#ifdef Q_OS_UNIX
    if (folder >= 0)
        ::close(folder);
#endif
}

bool FileDestination::failAt(Stage stage, int error)
{
    failedAt = stage;
    failure = error;
    failureText.clear();
    return false;
}

#ifdef Q_OS_UNIX

bool FileDestination::open()
{
    // By its bytes throughout: Qt would take the name as UTF-8 text.
    QByteArray target = path.native();
    if (target.isEmpty())
        return failAt(Stage::Create, ENOENT);
    struct stat info {};
    // Through a link, the file it names is replaced, as QSaveFile does.
    if (::lstat(target.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char *resolved = ::realpath(target.constData(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    const bool exists = ::stat(target.constData(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return failAt(Stage::Create, EISDIR);
    direct = exists && !S_ISREG(info.st_mode);
    int handle = -1;
    if (direct) {
        handle = ::open(target.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        if (handle < 0)
            return failAt(Stage::Create, errno);
    } else {
        const qsizetype slash = target.lastIndexOf('/');
        name = target.mid(slash + 1);
        const QByteArray folderPath = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/")
                                                                               : target.left(slash);
        if (name.isEmpty())
            return failAt(Stage::Create, EISDIR);
        folder = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return failAt(Stage::Create, errno);
        // As QSaveFile: a file the user may not write is not replaced either.
        if (exists && ::faccessat(folder, name.constData(), W_OK, AT_EACCESS) != 0)
            return failAt(Stage::Create, errno);
        removeStaleTemps(folder, name);
        keepMode = exists;
        mode = info.st_mode & 07777;
        // Private until it takes the old file's permissions.
        const mode_t createMode = exists ? 0600 : 0666;
        // Without a name where the system can, so that a crash leaves nothing.
        bool named = true;
#ifdef O_TMPFILE
        handle = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
        named = handle < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL);
#endif
        for (int attempt = 0; named && handle < 0 && attempt < 100; ++attempt) {
            tempName = tempNameFor(name);
            handle = ::openat(folder, tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              createMode);
            if (handle < 0 && errno != EEXIST)
                break;
        }
        if (handle < 0) {
            const int error = errno;
            tempName.clear();
            return failAt(Stage::Create, error);
        }
    }
    auto opened = std::make_unique<QFile>();
    if (!opened->open(handle, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        drop();
        return failAt(Stage::Create, EBADF);
    }
    file = std::move(opened);
    return true;
}

bool FileDestination::commit()
{
    const int handle = file->handle();
    if (::fdatasync(handle) != 0)
        return failAt(Stage::Write, errno);
    if (keepMode)
        ::fchmod(handle, mode_t(mode));
    if (tempName.isEmpty()) {
        // A file without a name gets one beside the old file for the rename.
        const QByteArray unnamed = "/proc/self/fd/" + QByteArray::number(handle);
        int linked = -1;
        for (int attempt = 0; linked != 0 && attempt < 100; ++attempt) {
            tempName = tempNameFor(name);
            linked = ::linkat(AT_FDCWD, unnamed.constData(), folder, tempName.constData(),
                              AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno != EEXIST)
                break;
        }
        if (linked != 0) {
            const int error = errno;
            tempName.clear();
            return failAt(Stage::Write, error);
        }
    }
    ReplacedFile old(folder, name);
    if (::renameat(folder, tempName.constData(), folder, name.constData()) != 0)
        return failAt(Stage::Write, errno);
    tempName.clear();
    // The rename lives in the folder, which is only on disk once synced; the
    // new file is in place already, so a failure here changes nothing.
    ::fsync(folder);
    old.releaseInBackground();
    return true;
}

void FileDestination::drop()
{
    if (!tempName.isEmpty()) {
        ::unlinkat(folder, tempName.constData(), 0);
        tempName.clear();
    }
    if (file)
        file->close();
}

void FileDestination::writeFailed(const FileStream &stream)
{
    // What produced the bytes gave up (out of memory), not the file.
    if (!stream.failed() && file->error() == QFileDevice::NoError) {
        failAt(Stage::None, 0);
        return;
    }
    failAt(Stage::Write, 0);
    if (stream.syncError() != 0) {
        failure = stream.syncError();
        return;
    }
    // Qt's word for a write that found no space.
    if (file->error() == QFileDevice::ResourceError) {
        failure = ENOSPC;
        return;
    }
    // A write the system took only in part leaves Qt without a reason.
    if (file->error() != QFileDevice::NoError && file->errorString() != QFile().errorString()) {
        failureText = file->errorString();
        return;
    }
    const int handle = file->handle();
    struct statvfs space {};
    if (handle >= 0 && ::fstatvfs(handle, &space) == 0) {
        const quint64 blocks = ::geteuid() == 0 ? space.f_bfree : space.f_bavail;
        if (blocks * quint64(space.f_frsize) < quint64(NearlyFull)) {
            failure = ENOSPC;
            return;
        }
    }
    rlimit limit {};
    struct stat info {};
    if (handle >= 0 && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && ::fstat(handle, &info) == 0 && quint64(info.st_size) + quint64(NearlyFull) >= limit.rlim_cur)
        failure = EFBIG;
}

#else

bool FileDestination::open()
{
    const QString name = QFile::decodeName(path.native());
    const QFileInfo target(name);
    direct = target.exists() && !target.isFile() && !target.isDir();
    if (direct)
        file = std::make_unique<QFile>(name);
    else
        file = std::make_unique<QSaveFile>(name);
    if (file->open(direct ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::WriteOnly))
        return true;
    failAt(Stage::Create, 0);
    failureText = file->errorString();
    return false;
}

bool FileDestination::commit()
{
    if (static_cast<QSaveFile *>(file.get())->commit())
        return true;
    failAt(Stage::Write, 0);
    failureText = file->errorString();
    return false;
}

void FileDestination::drop()
{
    file.reset();
}

void FileDestination::writeFailed(const FileStream &stream)
{
    if (!stream.failed() && file->error() == QFileDevice::NoError) {
        failAt(Stage::None, 0);
        return;
    }
    failAt(Stage::Write, file->error() == QFileDevice::ResourceError ? ENOSPC : 0);
    failureText = file->errorString();
}

#endif

bool FileDestination::write(const QByteArray &bytes)
{
    return write([&bytes](FileStream &out) { return out.append(bytes.constData(), bytes.size()); });
}

bool FileDestination::write(const std::function<bool(FileStream &)> &produce)
{
    if (!file)
        return failAt(Stage::Write, EBADF);
    // A block device is not sequential, yet its old blocks must not show
    // through holes: only a new file gets them.
    bool written = false;
    {
        // Gone, with its syncing, before the file is closed.
        FileStream stream(*file, !direct && takesHoles(*file));
        written = produce(stream) && stream.finish() && file->flush();
        if (!written)
            writeFailed(stream);
    }
    if (direct) {
        file->close();
        if (written && file->error() != QFileDevice::NoError) {
            failAt(Stage::Write, file->error() == QFileDevice::ResourceError ? ENOSPC : 0);
            failureText = file->errorString();
            written = false;
        }
    } else if (written) {
        written = commit();
    }
    // Else the new file is dropped, the old one untouched.
    drop();
    return written;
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

QString FileDestination::failureReason() const
{
    if (failure != 0)
        return causeOf(failure);
    if (!failureText.isEmpty())
        return lowered(failureText);
    return QStringLiteral("only part of the bytes could be written");
}

QString FileDestination::failureSentence(const QString &name) const
{
    // No failure of the file's own: what produced the bytes gave up.
    if (failedAt == Stage::None)
        return QStringLiteral("Could not write %1.").arg(name);
    return (failedAt == Stage::Create ? QStringLiteral("Could not create %1: %2.")
                                      : QStringLiteral("Could not write %1: %2."))
        .arg(name, failureReason());
}

} // namespace vkf
