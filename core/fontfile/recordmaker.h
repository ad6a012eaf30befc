#pragma once

#include "core/fontfile/exportsettings.h"
#include "core/render/cellmeasure.h"
#include "core/render/charentry.h"
#include "core/render/glyph.h"
#include "core/fontfile/vkfformat.h"

#include <memory>

namespace vkf {

// Whether a save writes a character for code of its range: one the
// settings keep and that is custom in the store (chars may be null) or in
// the font.
bool savesCharacter(const ExportSettings &settings, const CharEntry *chars,
                    const GlyphPresence &presence, int code);

// Makes records as a save writes them, one code at a time: a custom
// character from the store, any other drawn from the font. Qt's font engines
// belong to the thread that made them: one maker per thread.
class RecordMaker
{
public:
    RecordMaker(const ExportSettings &settings, const FontFileHeader &header,
                const CharEntry *chars);
    RecordMaker(const RecordMaker &) = delete;
    RecordMaker &operator=(const RecordMaker &) = delete;

    // Writes the record of a code that holds a character over a record's
    // size of zero bytes.
    void write(int code, char *record);

    // Readies the drawing of the codes about to be written, all at once
    // where that is faster (see GlyphRenderer::prepare).
    void prepare(const int *codes, int count);

private:
    ExportSettings s;
    int cellWidth;
    int cellHeight;
    const CharEntry *chars;
    // Made for proportional spacing only: a measurer opens a painter and a font.
    std::unique_ptr<GlyphMeasurer> widthMeasurer;
    GlyphRenderer renderer;
};

} // namespace vkf
