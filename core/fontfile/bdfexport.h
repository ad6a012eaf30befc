#pragma once

// Bitmap fonts out: a font file as a BDF font, for the tools that edit
// bitmap fonts and for X11. FreeType reads every file written.

#include "core/fontfile/vkfformat.h"

#include <QByteArray>
#include <QString>

namespace vkf {

enum class BdfDepth {
    Greymap, // STARTFONT 2.3, 4 bits a pixel: the eight levels spread over 0..15
    OneBit,  // STARTFONT 2.1, one bit a pixel: levels 4 to 7 are ink
};

// Every character of the file as a glyph (empty records are left out) with
// its record's width as DWIDTH and its ink's box as BBX, on a baseline
// taken from the file's pixels: the row most glyphs' ink ends on. The
// font's properties and the file's own header (as VKF_ properties, see
// bdfproperties.h) let an import give back the same file. Empty with
// *error set when a record cannot be read.
QByteArray exportBdf(const FontFileData &file, BdfDepth depth = BdfDepth::Greymap,
                     QString *error = nullptr);

// The cell's rows above the baseline that exportBdf writes as FONT_ASCENT.
int bdfAscent(const FontFileData &file);

} // namespace vkf
