#pragma once

#include <QString>

// The folder the file dialogs open in: the last one in which a save or a
// load succeeded, while it is still a plain folder the user can write to;
// else the home folder. A folder of the system's own (/proc, /sys, /dev)
// would hang the dialog's listing, so it is never offered.
QString recentFolder();
void rememberFolderOf(const QString &fileName);
// Whether a folder can be offered to the file dialogs.
bool isPlainWritableFolder(const QString &folder);
