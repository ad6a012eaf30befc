/*
 * Finds the largest width and the largest height among a font's characters, each on its own, so
 * the two may come from different characters.
 */
#include "cellmeasure.h"

#include "glyph.h"

#include <QFontDatabase>

GlyphPresence::GlyphPresence(const QFont &font)
    : raw(QRawFont::fromFont(font, QFontDatabase::Any))
{
}

QSize measureCell(const QFont &font, int pointSize, int start, int end, bool antialias)
{
    int width = -1;
    int height = -1;
    const GlyphPresence presence(font);
    GlyphMeasurer measurer(font, pointSize, antialias);
    for (int code = start; code < end; ++code) {
        // Without this, Qt could measure a substitute font's glyph for a missing character.
        if (!presence.has(code))
            continue;
        const QSize size = measurer.measure(code);
        width = qMax(width, size.width());
        height = qMax(height, size.height());
    }
    return QSize(width, height);
}
