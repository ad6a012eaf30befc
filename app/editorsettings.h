#pragma once

#include <QSettings>
#include <QString>

// The editor's settings, the same file whatever the application's names.
inline QSettings editorSettings()
{
    return QSettings(QStringLiteral("Halvardix"), QStringLiteral("vkd612-font-editor"));
}
