/*
 * Scans the font database ignoring case and returns the first match as installed, so "courier"
 * yields "Courier".
 */
#include "core/render/installedfamily.h"

#include <QFontDatabase>
#include <QStringList>

QString installedFamily(const QString &family)
{
    const QStringList families = QFontDatabase::families();
    for (const QString &installed : families) {
        if (installed.compare(family, Qt::CaseInsensitive) == 0)
            return installed;
    }
    return QString();
}
