#pragma once

#include "core/fontfile/exportsettings.h"
#include "core/render/charentry.h"
#include "core/fontfile/vkfformat.h"

#include <QByteArray>

#include <cstddef>
#include <vector>

class QThreadPool;

namespace vkf {

class FileStream;

enum class SaveOutcome {
    Written,
    WriteFailed, // the destination refused bytes
    OutOfMemory, // an allocation failed; nothing more was written
};

// The whole file, header and one record per code, streamed to out in code
// order as the records are made, so that no more than a few records per
// thread are held. chars is the character store (CharStoreSize entries) or
// null for none custom. The threads of helpers, if given, draw characters
// alongside the calling thread; the bytes are the same either way.
SaveOutcome writeFontFile(FileStream &out, const ExportSettings &settings, const CharEntry *chars,
                          QThreadPool *helpers = nullptr);

// The whole file in memory, as writeFontFile streams it. An allocation that
// fails throws std::bad_alloc.
QByteArray exportFontFile(const ExportSettings &settings, const CharEntry *chars,
                          QThreadPool *helpers = nullptr);

// A pool for exportFontFile whose threads stay: Qt keeps a thread's font
// engines, with the glyphs they have drawn, for that thread alone, so a
// thread that lives on saves the next file faster.
void keepExportHelpers(QThreadPool &pool);

// The codes whose records hold a character: custom, or drawn from the font.
std::vector<int> codesWithCharacters(const ExportSettings &settings, const FontFileHeader &header,
                                     const CharEntry *chars);

// Codes a thread draws at a time, readied together.
constexpr std::size_t CodesPerTask = 64;

// The helpers of a pool worth starting for this many codes; none without a pool.
int helperCount(const QThreadPool *helpers, std::size_t codes);

} // namespace vkf
