#pragma once

#include "core/fontfile/sheet.h"
#include "core/fontfile/vkfformat.h"

#include <QImage>

namespace vkf {
class FileStream;
}

// Draws the sheet of a layout (core/fontfile/sheet.h): each row's label,
// every character at its read-back gray levels, outlined in gray (from the
// font) or blue (custom), in a proportional file a red line under each cell
// for its width, empty codes as bare background. The picture records its
// layout in a PNG text entry, so that it can be read back. Null when the
// picture gets no memory.
QImage drawSheet(const vkf::FontFileData &file, const vkf::SheetLayout &layout);

// Room for a band of the sheet's rows, as wide as the sheet: rowsPerBand
// rows, or with 0 as many as make a few megabytes, at least one. Null when
// it gets no memory.
QImage sheetBand(const vkf::SheetLayout &layout, int rowsPerBand = 0);

// Writes the sheet as a PNG of the same pixels and note as drawSheet()'s,
// drawn into band (from sheetBand()) and encoded a band at a time, so that
// a sheet of thousands of rows never is in memory whole. Its few colours
// go in a palette (RGB if there are more than 256), packed at zlib's
// fastest: the pictures are mostly runs of one colour, which that packs
// nearly as well. False when the stream or the encoder failed.
bool writeSheetPng(vkf::FileStream &out, const vkf::FontFileData &file, const vkf::SheetLayout &layout,
                   QImage &band);

constexpr QRgb SheetFontOutline = 0xff909090;
constexpr QRgb SheetCustomOutline = 0xff3050a0;
constexpr QRgb SheetWidthMark = 0xffc03030;
