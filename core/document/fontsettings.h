#pragma once

#include "core/fontfile/exportsettings.h"
#include "core/render/cellmeasure.h"
#include "core/render/celltrims.h"

#include <QBitArray>

#include <QFont>
#include <QSize>
#include <QStringList>

// Everything of a font that a file records, apart from its characters: the
// font, its point size, the range [startChar, endChar), the five options,
// the four trims and the two spacings.
struct FontSettings
{
    QFont font; // drawn without font merging, at pointSize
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
    // Codes of the range that the file leaves out: saved empty, not part of
    // the cell. Bit by bit; empty for none.
    QBitArray leftOut;

    bool keeps(int code) const { return !inCodeSet(leftOut, code); }
    bool operator==(const FontSettings &other) const;
    bool operator!=(const FontSettings &other) const { return !(*this == other); }
};

// The limits of every setting: the only copy, shared by the window's
// controls and vkftool.
namespace SettingLimits {
constexpr int MinPointSize = 4;
constexpr int MaxPointSize = 99;
constexpr int MinStart = 32;
constexpr int MaxStart = 65534;
constexpr int MinEnd = 126;
constexpr int MaxEnd = 65535;
constexpr int MaxSpacing = 10;
// A trim's own limit; the cell lowers it to half its size.
constexpr int MaxTrim = 99;
// A custom character's proportional width, at least 1 and at most the cell.
constexpr int MinCharWidth = 1;
} // namespace SettingLimits

// What settling changed of the settings asked for, for those who explain it.
struct SettlingNotes
{
    bool mergeOrSharpenDropped = false;
    // Each trim lowered to half the cell: {asked, kept}, or {-1, -1}.
    struct Lowered
    {
        int asked = -1;
        int kept = -1;
    };
    Lowered top, bottom, left, right;
};

// The font as a file records it and the drawing takes it: at the point size,
// and never merged with glyphs of other fonts.
QFont recordedFont(QFont font, int pointSize);

// Every value within its limits and the range at least one code long (a
// start at or above the end moves to just below it). Needs no cell.
FontSettings limitedSettings(FontSettings settings);

// The rules that hold for every state: limitedSettings, merge and sharpen
// only with anti-aliasing, and each trim at most half the cell measured for
// the settings.
FontSettings settledSettings(FontSettings settings, QSize cell, SettlingNotes *notes = nullptr);

// The settings of a save: the recorded font and its description, the cell
// and the borders of the grid that the settings lay out.
vkf::ExportSettings exportSettingsOf(const FontSettings &settings, QSize cell);

// Whether a save of either would draw the same characters the same way.
bool drawsTheSame(const vkf::ExportSettings &a, const vkf::ExportSettings &b);
