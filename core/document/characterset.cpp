/*
 * Turns a text into a sorted set of codes, applies that set to font settings, and works out what
 * settings would cost on the screen and in a file. characterSetOf() makes the set the other two
 * functions take, and the settings from withCharacterSet() can go on to costOf(). Nothing here
 * keeps state.
 */
#include "core/document/characterset.h"

#include "core/fontfile/vkfformat.h"
#include "core/lcd/lcdlayout.h"

#include <algorithm>

CharacterSet characterSetOf(const QString &text)
{
    CharacterSet set;
    QBitArray seen(0x10000);
    // toUcs4() joins surrogate pairs, so U+1F600 comes as one code and lands in unfit once, not as
    // two halves.
    for (const uint code : text.toUcs4()) {
        if (code == '\n' || code == '\r' || code == '\t' || code == 0x2028 || code == 0x2029)
            continue;
        if (code < uint(SettingLimits::MinStart) || code > 0xFFFE) {
            if (!set.unfit.contains(code))
                set.unfit << code;
            continue;
        }
        if (!seen.testBit(int(code))) {
            seen.setBit(int(code));
            set.codes << int(code);
        }
    }
    std::sort(set.codes.begin(), set.codes.end());
    return set;
}

FontSettings withCharacterSet(FontSettings s, const CharacterSet &set)
{
    if (set.empty())
        return s;
    using namespace SettingLimits;
    s.startChar = qBound(MinStart, set.codes.first(), MaxStart);
    // The end is exclusive: a last code of 90 asks for 91.
    s.endChar = qBound(MinEnd, set.codes.last() + 1, MaxEnd);
    s.leftOut = QBitArray(s.endChar);
    s.leftOut.fill(true, s.startChar, s.endChar);
    for (int code : set.codes)
        s.leftOut.clearBit(code);
    return s;
}

CharacterSetCost costOf(const FontSettings &asked, const CharacterSet &set)
{
    CharacterSetCost cost;
    const FontSettings limited = limitedSettings(asked);
    cost.startChar = limited.startChar;
    cost.endChar = limited.endChar;
    const GlyphPresence presence(limited.font);
    for (int code : set.codes) {
        if (!presence.has(code))
            cost.lacking << code;
    }
    cost.cell = measureCell(limited.font, limited.pointSize, limited.startChar, limited.endChar,
                            limited.antialias, limited.leftOut);
    const FontSettings settled = settledSettings(limited, cost.cell);
    const LcdLayout layout = computeLcdLayout(cost.cell.width(), cost.cell.height(), settled.trims,
                                              settled.spaceRight, settled.spaceBelow, settled.center);
    cost.columns = layout.columns;
    cost.rows = layout.rows;
    // Trims wider than the cell leave 0, not a negative size.
    const int width = qMax(0, cost.cell.width() - settled.trims.left - settled.trims.right);
    const int height = qMax(0, cost.cell.height() - settled.trims.top - settled.trims.bottom);
    vkf::FontFileHeader header;
    // The header stores each side in one byte: 300 pixels are reckoned as 255.
    header.cellWidth = quint8(qMin(width, 255));
    header.cellHeight = quint8(qMin(height, 255));
    header.startChar = quint16(settled.startChar);
    header.endChar = quint16(settled.endChar);
    // Depends on the range, not on how many codes of it are kept.
    cost.fileLength = vkf::HeaderSize + qint64(header.codeCount()) * header.recordSize();
    return cost;
}
