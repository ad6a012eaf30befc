/*
 * Compares a file's identity on disk with the one recorded by the latest track() and signals when
 * the verdict changes. Each watcher signal runs check(), which renews the watches, asks state()
 * and emits only if the answer differs from the previous one. state() reads the disk itself, so it
 * can be ahead of the signals.
 */
#include "app/filewatch.h"

#include <QFileInfo>

#include <sys/stat.h>

bool FileWatch::Identity::operator==(const Identity &other) const
{
    return exists == other.exists && device == other.device && inode == other.inode
           && size == other.size && modifiedNs == other.modifiedNs;
}

FileWatch::FileWatch(QObject *parent) : QObject(parent)
{
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, &FileWatch::check);
    // A file replaced by a rename, as savers do, is a new file: its folder
    // tells.
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatch::check);
}

FileWatch::Identity FileWatch::identityOf(const QString &fileName)
{
    Identity identity;
    struct stat info {};
    // A failed stat leaves the default identity, so a file tracked while absent counts as
    // Unchanged until it appears, then as Changed.
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return identity;
    identity.exists = true;
    identity.device = quint64(info.st_dev);
    identity.inode = quint64(info.st_ino);
    identity.size = qint64(info.st_size);
    identity.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return identity;
}

void FileWatch::track(const QString &fileName)
{
    if (!watcher.files().isEmpty())
        watcher.removePaths(watcher.files());
    if (!watcher.directories().isEmpty())
        watcher.removePaths(watcher.directories());
    file = fileName;
    known = identityOf(file);
    watch();
    if (last != State::Unchanged) {
        last = State::Unchanged;
        emit stateChanged(last);
    }
}

void FileWatch::watch()
{
    if (file.isEmpty())
        return;
    // QFileSystemWatcher drops a path once its file is removed or renamed, so every check() has to
    // add it again.
    if (QFileInfo::exists(file) && !watcher.files().contains(file))
        watcher.addPath(file);
    const QString folder = QFileInfo(file).absolutePath();
    if (QFileInfo::exists(folder) && !watcher.directories().contains(folder))
        watcher.addPath(folder);
}

FileWatch::State FileWatch::state() const
{
    if (file.isEmpty())
        return State::Unchanged;
    const Identity now = identityOf(file);
    if (now == known)
        return State::Unchanged;
    return now.exists ? State::Changed : State::Deleted;
}

void FileWatch::check()
{
    watch();
    const State now = state();
    // Changes to other entries of the folder also lead here and end without a signal.
    if (now == last)
        return;
    last = now;
    emit stateChanged(last);
}
