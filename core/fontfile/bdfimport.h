#pragma once

// Bitmap fonts in: a BDF (2.1 to 2.3, one bit a pixel or a greymap of 2, 4
// or 8) or a PCF file becomes a font file. FreeType reads the glyphs; a scan
// of a BDF's lines of our own finds where a malformed file goes wrong, which
// FreeType does not say.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vkf {

// What an import reads at most; beyond, it is refused with the limit named.
constexpr qint64 MaxBitmapFontBytes = qint64(128) << 20;
constexpr int MaxBdfLineLength = 65535; // FreeType's own limit is 64 KiB
constexpr int MaxBitmapFontGlyphs = 262144;
constexpr int MaxGlyphSide = 255; // a font file's cell, a side
// The font file an import makes, at most.
constexpr qint64 MaxImportedFileBytes = qint64(256) << 20;

struct BitmapFontImport
{
    QByteArray file;   // the font file's bytes; empty when refused
    int line = 0;      // the BDF line that refused it; 0 when no line is to blame
    QString reason;    // why it was refused; empty when imported
    QStringList notes; // what was left out, one sentence each
    int glyphs = 0;    // characters imported

    bool ok() const { return reason.isEmpty(); }
    // One sentence naming the file: "font.bdf cannot be imported: line 12: ..."
    QString refusal(const QString &name) const;
};

// Reads a BDF or PCF font (a PCF also gzip-compressed). The range covers
// the font's codes from 32 to 65534; every glyph becomes a custom
// character, placed by its bounding box and baseline into a common cell
// that holds every glyph's ink, the font's bounding box, ascent and descent
// and every advance; levels spread over the eight of a font file (one bit a
// pixel: 0 and 7); each record's width is the glyph's advance. A BDF that
// this program wrote gives back the file it was written from.
BitmapFontImport importBitmapFont(const QString &path);
BitmapFontImport importBitmapFont(const QByteArray &bytes);

// Whether a file's first bytes are those of a BDF, a PCF or a gzip stream
// (a compressed PCF): for a load or a drop to choose the reader.
bool looksLikeBitmapFont(const QByteArray &head);

} // namespace vkf
