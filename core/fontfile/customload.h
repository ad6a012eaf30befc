#pragma once

#include "core/fontfile/vkfformat.h"

#include <QImage>
#include <QSize>

#include <vector>

namespace vkf {

// A custom character as a load gives it to the character store.
struct LoadedChar
{
    int code = 0;
    int width = 0;
    QImage image; // 8-bit gray, as the record reads back
};

enum class LoadProblem {
    None,
    TooMuchMemory, // the custom characters would need more than the limit
    OutOfMemory,   // an allocation failed while reading them
    Unreadable,    // a record could not be read
};

struct CustomLoad
{
    LoadProblem problem = LoadProblem::None;
    int count = 0;      // custom characters the file gives
    QSize cell;         // the file's cell, trims included: each image's size once fitted
    qint64 bytes = 0;   // what their images need at that size
    qint64 limit = 0;   // customMemoryLimit() at the time
    std::vector<LoadedChar> chars; // empty unless problem is None
};

// The custom characters of a file, read before anything else changes: the
// codes marked custom, and with everyCharacter every code that holds a
// character. Their memory is reckoned first; above the limit nothing is
// read. Any failure leaves chars empty.
CustomLoad loadCustomChars(const FontFileData &file, bool everyCharacter);

} // namespace vkf
