#pragma once

#include "core/render/celltrims.h"
#include "core/fontfile/vkfformat.h"

#include <QBitArray>
#include <QFont>
#include <QString>

#include <memory>

class ShapedGlyphs;

namespace vkf {

// Everything a save writes, read from the editor (or given on a command line).
struct ExportSettings
{
    QFont font;        // what the characters are drawn with
    QString description; // the font's text form for the header
    int pointSize = 8;
    int startChar = 32;
    int endChar = 126;
    bool antialias = false;
    bool merge = false;
    bool sharpen = false;
    bool proportional = false;
    bool center = false;
    LcdTrims trims;
    int spaceRight = 0;
    int spaceBelow = 0;
    int maxCharWidth = -1;
    int maxCharHeight = -1;
    int borderLeft = 0;
    int borderTop = 0;
    // Codes of the range the file leaves empty, set bit by bit; the others
    // hold a character where the font or the store has one.
    QBitArray leftOut;
    // The glyphs the cell's measure shaped for this font, if kept: the
    // drawing takes them instead of shaping every character again. The
    // bytes are the same without.
    std::shared_ptr<const ShapedGlyphs> shapes;

    bool keeps(int code) const { return code >= leftOut.size() || !leftOut.testBit(code); }
    int cellWidth() const { return maxCharWidth - trims.left - trims.right; }
    int cellHeight() const { return maxCharHeight - trims.top - trims.bottom; }
};

enum class ExportProblem {
    None,
    NoCell,        // the font has none of the range
    CellTooLarge,  // a trimmed cell the header's bytes cannot hold
};

// What would make the file disagree with its own header.
ExportProblem exportProblem(const ExportSettings &settings);

FontFileHeader exportHeader(const ExportSettings &settings);

} // namespace vkf
