#pragma once

#include "editor/tablecell.h"
#include "ui_mainwindow.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTableWidget>
#include <QtTest>

// Small helpers that many tests share.

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size() && file.flush();
}

// Sets the range as a user would, in the order in which no step has to
// correct the start.
inline void setRange(Ui_MainWindow &ui, int start, int end)
{
    if (start >= ui.endSB->value()) {
        ui.endSB->setValue(end);
        ui.startSB->setValue(start);
    } else {
        ui.startSB->setValue(start);
        ui.endSB->setValue(end);
    }
    QCOMPARE(ui.startSB->value(), start);
    QCOMPARE(ui.endSB->value(), end);
}

inline TableCell *cellAt(const QTableWidget *table, int row, int column)
{
    return static_cast<TableCell *>(table->item(row, column));
}
