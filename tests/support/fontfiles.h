#pragma once

#include "core/fontfile/vkfformat.h"

#include <QByteArray>
#include <QString>

class MainWindow;

// Saves through the file dialog; replace answers the dialog's own question
// about an existing file.
void saveThroughDialog(MainWindow &window, const QString &path, bool replace = false);

// Loads through the file dialog; error is the text of the error window
// expected on the way, if any.
void loadThroughDialog(MainWindow &window, const QString &path, const QString &error = QString());

// A file of the given header with a record of status 0 for every code.
QByteArray emptyFile(const vkf::FontFileHeader &header);

// The header of an 8 x 9 cell of DejaVu Sans at 8 points over [start, end).
vkf::FontFileHeader dejaVuHeader(int start, int end);
