#pragma once

#include "core/fontfile/sheet.h"
#include "core/fontfile/vkfformat.h"

#include <QImage>

// Draws the sheet of a layout (core/fontfile/sheet.h): each row's label,
// every character at its read-back gray levels, outlined in gray (from the
// font) or blue (custom), in a proportional file a red line under each cell
// for its width, empty codes as bare background. The picture records its
// layout in a PNG text entry, so that it can be read back. Null when the
// picture gets no memory.
QImage drawSheet(const vkf::FontFileData &file, const vkf::SheetLayout &layout);

constexpr QRgb SheetFontOutline = 0xff909090;
constexpr QRgb SheetCustomOutline = 0xff3050a0;
constexpr QRgb SheetWidthMark = 0xffc03030;
