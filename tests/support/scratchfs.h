#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>

// A tmpfs mounted over a directory, for faults that permissions cannot show
// to root: a read-only directory, a full disk. Needs CAP_SYS_ADMIN; where
// that is missing, mounted() is false and the test skips.
class ScratchFs
{
public:
    ScratchFs(const QString &dir, const QByteArray &options) : path(QFile::encodeName(dir))
    {
        isMounted = ::mount("vkf-test", path.constData(), "tmpfs", Flags, options.constData()) == 0;
        if (isMounted)
            mountOptions = options;
    }
    ~ScratchFs()
    {
        // Lazily: a file dialog's watcher may still hold the directory.
        if (isMounted)
            ::umount2(path.constData(), MNT_DETACH);
    }
    ScratchFs(const ScratchFs &) = delete;
    ScratchFs &operator=(const ScratchFs &) = delete;

    bool mounted() const { return isMounted; }
    bool remountReadOnly()
    {
        return ::mount("vkf-test", path.constData(), "tmpfs", Flags | MS_REMOUNT | MS_RDONLY,
                       mountOptions.constData())
               == 0;
    }

private:
    static constexpr unsigned long Flags = MS_NOSUID | MS_NODEV | MS_NOEXEC;
    QByteArray path;
    QByteArray mountOptions;
    bool isMounted = false;
};
