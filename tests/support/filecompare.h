#pragma once

#include "core/fontfile/vkfformat.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Font files compared byte by byte, for tests that need no window.

inline vkf::FontFileData parsed(const QByteArray &bytes)
{
    vkf::FontFileData file;
    if (!file.parse(bytes))
        qWarning("not a font file");
    return file;
}

// Where two font files first differ, said as a record's byte.
inline QString firstDifference(const QByteArray &a, const QByteArray &b)
{
    for (int i = 0; i < qMin(a.size(), b.size()); ++i) {
        if (a.at(i) == b.at(i))
            continue;
        if (i < vkf::HeaderSize)
            return QStringLiteral("header byte %1 differs").arg(i);
        const vkf::FontFileHeader header = parsed(a).header();
        const int size = header.recordSize();
        return QStringLiteral("byte %1 of the record of code %2 differs: %3 and %4")
            .arg((i - vkf::HeaderSize) % size)
            .arg(header.startChar + (i - vkf::HeaderSize) / size)
            .arg(quint8(a.at(i)), 2, 16, QLatin1Char('0'))
            .arg(quint8(b.at(i)), 2, 16, QLatin1Char('0'));
    }
    return a.size() == b.size() ? QStringLiteral("none")
                                : QStringLiteral("sizes %1 and %2").arg(a.size()).arg(b.size());
}
