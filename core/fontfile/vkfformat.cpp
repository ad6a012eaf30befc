#include "core/fontfile/vkfformat.h"

#include "core/render/glyph.h"
#include "core/render/gray.h"

#include <QtEndian>

#include <cstring>

namespace vkf {

namespace {

void putU8(QByteArray &out, int offset, int value)
{
    out[offset] = char(quint8(value));
}

void putU16(QByteArray &out, int offset, int value)
{
    qToLittleEndian<quint16>(quint16(value), out.data() + offset);
}

quint8 getU8(const char *data, int offset)
{
    return quint8(data[offset]);
}

quint16 getU16(const char *data, int offset)
{
    return qFromLittleEndian<quint16>(data + offset);
}

} // namespace

int FontFileHeader::recordSize() const
{
    return vkf::recordSize(cellWidth, cellHeight);
}

qint64 FontFileHeader::fileSize() const
{
    return HeaderSize + qint64(codeCount()) * recordSize();
}

int inkLevel(QRgb pixel)
{
    return (255 - grayLevel(pixel)) / 32;
}

QByteArray descriptionField(const QString &description)
{
    // By code point: toLatin1() would turn a character beyond the BMP into
    // two question marks.
    QByteArray field;
    field.reserve(DescriptionSize);
    for (const uint c : description.toUcs4()) {
        if (field.size() == DescriptionSize)
            break;
        field.append(c <= 0xff ? char(c) : '?');
    }
    return field;
}

QByteArray encodeHeader(const FontFileHeader &header)
{
    QByteArray out(HeaderSize, '\0');
    std::memcpy(out.data() + MagicOffset, Magic, sizeof Magic);
    putU16(out, VersionOffset, Version);
    putU8(out, CellWidthOffset, header.cellWidth);
    putU8(out, CellHeightOffset, header.cellHeight);
    putU16(out, StartCharOffset, header.startChar);
    putU16(out, EndCharOffset, header.endChar);
    putU8(out, SpaceRightOffset, header.spaceRight);
    putU8(out, SpaceBelowOffset, header.spaceBelow);
    putU8(out, BorderLeftOffset, header.borderLeft);
    putU8(out, BorderTopOffset, header.borderTop);
    putU8(out, OptionsOffset, header.options);
    const QByteArray description = header.fontDescription.left(DescriptionSize);
    std::memcpy(out.data() + DescriptionOffset, description.constData(), size_t(description.size()));
    putU8(out, TrimTopOffset, header.trimTop);
    putU8(out, TrimBottomOffset, header.trimBottom);
    putU8(out, TrimLeftOffset, header.trimLeft);
    putU8(out, TrimRightOffset, header.trimRight);
    return out;
}

bool decodeHeader(const char *data, qint64 size, FontFileHeader *header)
{
    if (size < HeaderSize)
        return false;
    if (std::memcmp(data + MagicOffset, Magic, sizeof Magic) != 0)
        return false;
    if (getU16(data, VersionOffset) != Version)
        return false;
    header->cellWidth = getU8(data, CellWidthOffset);
    header->cellHeight = getU8(data, CellHeightOffset);
    header->startChar = getU16(data, StartCharOffset);
    header->endChar = getU16(data, EndCharOffset);
    header->spaceRight = getU8(data, SpaceRightOffset);
    header->spaceBelow = getU8(data, SpaceBelowOffset);
    header->borderLeft = getU8(data, BorderLeftOffset);
    header->borderTop = getU8(data, BorderTopOffset);
    header->options = getU8(data, OptionsOffset);
    const char *field = data + DescriptionOffset;
    const void *zero = std::memchr(field, 0, DescriptionSize);
    const int length = zero ? int(static_cast<const char *>(zero) - field) : DescriptionSize;
    header->fontDescription = QByteArray(field, length);
    header->trimTop = getU8(data, TrimTopOffset);
    header->trimBottom = getU8(data, TrimBottomOffset);
    header->trimLeft = getU8(data, TrimLeftOffset);
    header->trimRight = getU8(data, TrimRightOffset);
    return true;
}

void appendRecord(QByteArray &out, quint8 status, quint8 charWidth, const QImage &image,
                  int trimLeft, int trimTop, int cellWidth, int cellHeight)
{
    const qsizetype first = out.size();
    out.append(qsizetype(qMax(2, recordSize(cellWidth, cellHeight))), '\0');
    writeRecord(out.data() + first, status, charWidth, image, trimLeft, trimTop, cellWidth,
                cellHeight);
}

void writeRecord(char *record, quint8 status, quint8 charWidth, const QImage &image,
                 int trimLeft, int trimTop, int cellWidth, int cellHeight)
{
    record[0] = char(status);
    record[1] = char(charWidth);
    // Ink levels two to a byte, the first of a pair in the high nibble;
    // positions outside the image stay 0.
    auto *pixels = reinterpret_cast<uchar *>(record + 2);
    // These formats hold the pixel() value itself (alpha aside, which the ink
    // ignores): read them line by line, a save reads millions of pixels.
    const bool direct = image.format() == QImage::Format_RGB32
                        || image.format() == QImage::Format_ARGB32
                        || image.format() == QImage::Format_ARGB32_Premultiplied;
    const int fromX = qMax(trimLeft, 0);
    const int toX = qMin(trimLeft + cellWidth, image.width());
    const int fromY = qMax(trimTop, 0);
    const int toY = qMin(trimTop + cellHeight, image.height());
    for (int y = fromY; y < toY; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int n = (y - trimTop) * cellWidth + (fromX - trimLeft);
        for (int x = fromX; x < toX; ++x, ++n) {
            const QRgb pixel = direct ? line[x] : image.pixel(x, y);
            // Most of a cell is white background, ink 0, already written.
            if ((pixel | 0xff000000u) == 0xffffffffu)
                continue;
            const int ink = inkLevel(pixel);
            pixels[n / 2] |= uchar(n % 2 == 0 ? ink << 4 : ink);
        }
    }
}

void appendEmptyRecord(QByteArray &out, int cellWidth, int cellHeight)
{
    out.append(qsizetype(qMax(0, recordSize(cellWidth, cellHeight))), '\0');
}

namespace {

FileProblem headerProblem(const QByteArray &bytes)
{
    if (bytes.size() < HeaderSize)
        return FileProblem::ShorterThanHeader;
    if (std::memcmp(bytes.constData() + MagicOffset, Magic, sizeof Magic) != 0)
        return FileProblem::NoMagic;
    return FileProblem::OtherVersion;
}

} // namespace

bool FontFileData::parse(const QByteArray &bytes)
{
    FontFileHeader parsed;
    if (!decodeHeader(bytes.constData(), bytes.size(), &parsed)) {
        refusal = headerProblem(bytes);
        return false;
    }
    if (bytes.size() < parsed.fileSize()) {
        refusal = FileProblem::Truncated;
        return false;
    }
    data = bytes;
    fileHeader = parsed;
    refusal = FileProblem::None;
    return true;
}

const char *FontFileData::recordData(int code) const
{
    const qint64 offset = HeaderSize + qint64(code - fileHeader.startChar) * fileHeader.recordSize();
    return data.constData() + offset;
}

quint8 FontFileData::status(int code) const
{
    if (code < fileHeader.startChar || code >= fileHeader.endChar)
        return StatusNone;
    return getU8(recordData(code), RecordStatusOffset);
}

quint8 FontFileData::charWidth(int code) const
{
    if (code < fileHeader.startChar || code >= fileHeader.endChar)
        return 0;
    return getU8(recordData(code), RecordWidthOffset);
}

CharRecord FontFileData::record(int code) const
{
    CharRecord record;
    if (code < fileHeader.startChar || code >= fileHeader.endChar)
        return record;
    const char *raw = recordData(code);
    record.status = getU8(raw, RecordStatusOffset);
    record.charWidth = getU8(raw, RecordWidthOffset);
    record.pixels = QByteArray(raw + RecordPixelsOffset, fileHeader.recordSize() - RecordPixelsOffset);
    return record;
}

QImage FontFileData::recordImage(int code) const
{
    const FontFileHeader &h = fileHeader;
    QImage image(h.cellWidth + h.trimLeft, h.cellHeight + h.trimTop, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    setGlyphResolution(image);
    image.fill(Qt::white);
    if (code < h.startChar || code >= h.endChar)
        return image;
    const auto *pixels = reinterpret_cast<const quint8 *>(recordData(code) + RecordPixelsOffset);
    for (int y = 0; y < h.cellHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(h.trimTop + y)) + h.trimLeft;
        for (int x = 0; x < h.cellWidth; ++x) {
            const int gray = grayForInk(packedInk(pixels, h.cellWidth * y + x));
            line[x] = qRgb(gray, gray, gray);
        }
    }
    return image;
}

} // namespace vkf
