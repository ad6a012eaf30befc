#pragma once

#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"

#include <QAction>
#include <QtTest>

// Driving the window as a user does, for the tests that need it often.

// Selects code as a click on its cell does, with no question expected.
inline void pressCode(MainWindowAccess &in, int code)
{
    QTableWidget *table = in.ui().charListTW;
    const TableCell *cell = cellOfCode(table, code);
    QVERIFY2(cell, "code not in the table");
    table->setCurrentCell(cell->row(), cell->column());
    emit table->cellPressed(cell->row(), cell->column());
    QCOMPARE(in.selectedChar(), code);
}

// Runs one of the window's actions, found by its object name.
inline void triggerAction(QWidget &window, const QString &name)
{
    auto *found = window.findChild<QAction *>(name);
    QVERIFY2(found, qPrintable(name));
    found->trigger();
}

// Shown and active: only then do the window's shortcuts reach it.
inline void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// A left click at a position of the widget that need not be whole, as a
// pointer on a screen pixel of a scaled screen reports it.
inline void clickAt(QWidget *widget, const QPointF &at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}
