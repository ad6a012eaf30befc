#pragma once

#include "core/document/fontsettings.h"

#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures for a code from elsewhere, as a custom character of the cell
// stores them: fitted into the cell with its top-left corner kept, white
// where the source is transparent, every pixel at the gray of the level a
// file stores for it.

// Any picture: a paste, an image file.
QImage cellPictureOf(const QImage &picture, QSize cell);

// A character of a font (this one or another), drawn with the settings'
// size and options.
QImage cellPictureOf(const QFont &font, int code, const FontSettings &settings, QSize cell);

// The width of a picture as far as it is inked, at least one pixel: the
// width of a character placed from a picture.
int inkedWidth(const QImage &picture);

// "0x80 <- € U+20AC from DejaVu Sans": where a placed glyph came from.
QString placementNote(int code, const QString &source);
QString fontSourceName(const QFont &font, int code);
