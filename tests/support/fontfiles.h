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
// A load leaves out every code of it that the font has.
QByteArray emptyFile(const vkf::FontFileHeader &header);

// A file of the given header as a save of its font, without a custom
// character, would have it: a record of status 1 for every code the
// described font has (its pixels white: a load draws them from the font),
// of status 0 for the others.
QByteArray fileAsSaved(const vkf::FontFileHeader &header);

// The header of an 8 x 9 cell of DejaVu Sans at 8 points over [start, end).
vkf::FontFileHeader dejaVuHeader(int start, int end);
