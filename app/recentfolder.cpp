/*
 * Stores the last used folder in the editor's settings and gives it back as a starting place for
 * file dialogs. The same check guards both ways: rememberFolderOf applies it before writing, and
 * recentFolder again on reading, since the folder may have vanished or become read-only in
 * between.
 */
#include "app/recentfolder.h"

#include "app/editorsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

const QString FolderKey = QStringLiteral("files/folder");

// File systems whose files are the kernel's: reading some of them blocks.
bool isSystemFileSystem(const QByteArray &type)
{
    static const QByteArrayList types = {"proc",     "sysfs",     "devtmpfs", "devpts",
                                         "debugfs",  "tracefs",   "securityfs", "cgroup",
                                         "cgroup2",  "pstore",    "bpf",      "configfs",
                                         "fusectl",  "mqueue",    "hugetlbfs", "efivarfs",
                                         "binfmt_misc", "autofs"};
    return types.contains(type);
}

} // namespace

bool isPlainWritableFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isWritable())
        return false;
    // Links are resolved first, so a link that leads into /proc is refused too.
    const QString path = info.canonicalFilePath();
    for (const char *system : {"/proc", "/sys", "/dev"}) {
        // Comparing with the slash added refuses /dev/shm but not a folder such as /devices.
        const QString root = QString::fromLatin1(system);
        if (path == root || path.startsWith(root + QLatin1Char('/')))
            return false;
    }
    // Catches such file systems mounted outside the three roots.
    return !isSystemFileSystem(QStorageInfo(path).fileSystemType());
}

QString recentFolder()
{
    const QString folder = editorSettings().value(FolderKey).toString();
    return isPlainWritableFolder(folder) ? folder : QDir::homePath();
}

void rememberFolderOf(const QString &fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    QSettings settings = editorSettings();
    // Written only when it changes: each write goes to the disk and waits for it.
    if (settings.value(FolderKey).toString() != folder && isPlainWritableFolder(folder))
        settings.setValue(FolderKey, folder);
}
