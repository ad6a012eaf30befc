/*
 * Builds in memory the records a save would write and answers from those bytes. Width and picture
 * requests both go through record(), which makes a code's bytes on the first request and keeps
 * them for later ones. The hashes and the maker therefore change inside const methods, with no
 * lock around them, so threads must not share an instance unguarded.
 */
#include "core/lcd/unsavedfont.h"

#include "core/render/glyph.h"

UnsavedFont::UnsavedFont(const vkf::ExportSettings &settings, const CharEntry *chars,
                         const UnsavedFont *earlier)
    : settings(settings), fileHeader(vkf::exportHeader(settings)), chars(chars), presence(settings.font)
{
    // QHash shares its data until one side inserts, so this copy is cheap and later additions
    // leave the earlier font's records alone.
    if (earlier && drawSame(earlier->settings, settings))
        drawnRecords = earlier->drawnRecords;
}

bool UnsavedFont::drawSame(const vkf::ExportSettings &a, const vkf::ExportSettings &b)
{
    // The header holds the range, the cell, the trims, the options and the
    // description; the rest is what the drawing and the measuring take.
    return vkf::encodeHeader(vkf::exportHeader(a)) == vkf::encodeHeader(vkf::exportHeader(b))
           && a.font == b.font && a.pointSize == b.pointSize && a.maxCharWidth == b.maxCharWidth
           && a.maxCharHeight == b.maxCharHeight && a.antialias == b.antialias
           && a.merge == b.merge && a.sharpen == b.sharpen && a.proportional == b.proportional
           && a.trims.left == b.trims.left && a.trims.top == b.trims.top && a.leftOut == b.leftOut;
}

bool UnsavedFont::isCustom(int code) const
{
    return chars && code >= 0 && code < CharStoreSize && chars[code].custom();
}

UnsavedFont::~UnsavedFont() = default;

bool UnsavedFont::holdsCharacter(int code) const
{
    const int start = fileHeader.startChar;
    // With a start of 32 and 96 codes, 32 to 127 go on to the save's own test and 128 is refused.
    if (code < start || code >= start + fileHeader.codeCount())
        return false;
    return vkf::savesCharacter(settings, chars, presence, code);
}

const QByteArray &UnsavedFont::record(int code) const
{
    // Custom records are this font's own: the store's pixels change between fonts.
    QHash<int, QByteArray> &records = isCustom(code) ? customRecords : drawnRecords;
    const auto found = records.constFind(code);
    // An empty array counts as found, so a code without a character is not tested again.
    if (found != records.constEnd())
        return *found;
    QByteArray bytes;
    if (holdsCharacter(code)) {
        if (!maker)
            maker = std::make_unique<vkf::RecordMaker>(settings, fileHeader, chars);
        bytes = QByteArray(fileHeader.recordSize(), '\0');
        maker->write(code, bytes.data());
    }
    // The reference points into the hash and a later insert may move it: use it up before asking
    // for another code.
    return *records.insert(code, bytes);
}

int UnsavedFont::charWidth(int code) const
{
    const QByteArray &bytes = record(code);
    // Through quint8 because char may be signed: a width of 200 would otherwise come out as -56.
    return bytes.isEmpty() ? 0 : quint8(bytes.at(vkf::RecordWidthOffset));
}

QImage UnsavedFont::recordImage(int code) const
{
    const vkf::FontFileHeader &h = fileHeader;
    QImage image(h.cellWidth + h.trimLeft, h.cellHeight + h.trimTop, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    setGlyphResolution(image);
    image.fill(Qt::white);
    const QByteArray &bytes = record(code);
    // A code without a character gives a white picture, not a null one.
    if (bytes.isEmpty())
        return image;
    // Read back as a file's reader reads the stored ink levels.
    const auto *pixels = reinterpret_cast<const uchar *>(bytes.constData() + vkf::RecordPixelsOffset);
    for (int y = 0; y < h.cellHeight; ++y) {
        // The left and top trims stay white: with a trimLeft of 2, stored column 0 lands in image
        // column 2.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(h.trimTop + y)) + h.trimLeft;
        for (int x = 0; x < h.cellWidth; ++x) {
            // Pixels are numbered through the rows without padding: in a cell 10 wide, x 3 of row
            // 2 is pixel 23.
            const int gray = vkf::grayForInk(vkf::packedInk(pixels, h.cellWidth * y + x));
            line[x] = qRgb(gray, gray, gray);
        }
    }
    return image;
}
