#pragma once

#include <QFont>
#include <QRawFont>
#include <QSize>

// The common cell of a range: the widest advance and the tallest line among
// the codes [start, end) that the font has. (-1, -1) when it has none.
QSize measureCell(const QFont &font, int pointSize, int start, int end, bool antialias);

// Whether the font has a glyph for code, asked of a raw font made once.
class GlyphPresence
{
public:
    explicit GlyphPresence(const QFont &font);
    bool has(int code) const { return raw.supportsCharacter(uint(code)); }

private:
    QRawFont raw;
};
