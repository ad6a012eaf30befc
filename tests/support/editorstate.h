#pragma once

#include "app/mainwindow.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTableWidget;

// One line per named control of the window, with everything the user can
// see of it.
QStringList controlsOf(MainWindow &window);

// Every cell of the table, with its code and marker.
QStringList tableOf(const QTableWidget *table);

struct StoredChar
{
    bool custom = false;
    int width = 0;
    bool hasImage = false;
    QImage image;
};

// Everything of the editor a refused load must leave as it was.
struct EditorState
{
    QStringList window; // fields of the window's own state
    QStringList controls;
    QStringList table;
    QImage preview;
    std::vector<StoredChar> store;
};

EditorState stateOf(MainWindow &window);

// The first difference of two states, or an empty text.
QString differenceOf(const EditorState &a, const EditorState &b);

// A window unlike the files the tests load, so that any part of a load
// shows: DejaVu Sans at 10 points over 40..200, no option checked, trims of
// 2, spacing 2 and 3, three custom characters and a selection.
std::unique_ptr<MainWindow> editedWindow();
