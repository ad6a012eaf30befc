#pragma once

// The BDF properties that carry what a font file holds beyond its glyphs,
// written by the export and read back by the import. Other tools keep
// properties they do not know.

#include <QByteArray>

#include <vector>

namespace vkf::bdfprop {

constexpr const char *Start = "VKF_START";
constexpr const char *End = "VKF_END";
constexpr const char *Options = "VKF_OPTIONS";
constexpr const char *SpaceRight = "VKF_SPACE_RIGHT";
constexpr const char *SpaceBelow = "VKF_SPACE_BELOW";
constexpr const char *BorderLeft = "VKF_BORDER_LEFT";
constexpr const char *BorderTop = "VKF_BORDER_TOP";
constexpr const char *TrimTop = "VKF_TRIM_TOP";
constexpr const char *TrimBottom = "VKF_TRIM_BOTTOM";
constexpr const char *TrimLeft = "VKF_TRIM_LEFT";
constexpr const char *TrimRight = "VKF_TRIM_RIGHT";
// The header's font description, bytes outside printable ASCII, '"' and
// '%' written as %XX.
constexpr const char *Description = "VKF_DESCRIPTION";
// The codes drawn from the font rather than custom, as "32-126 160", in
// pieces: VKF_FONT_CODES, VKF_FONT_CODES_2, ...
constexpr const char *FontCodes = "VKF_FONT_CODES";
constexpr int FontCodesPieceLength = 2000;

QByteArray fontCodesName(int piece); // piece 1 is FontCodes itself

QByteArray percentEncoded(const QByteArray &bytes);
QByteArray percentDecoded(const QByteArray &text);

// Ascending codes as runs, each piece at most FontCodesPieceLength long.
std::vector<QByteArray> codeRuns(const std::vector<int> &codes);
// Adds the codes of "32-126 160" to codes; false for anything else.
bool parseCodeRuns(const QByteArray &text, std::vector<int> *codes);

} // namespace vkf::bdfprop
