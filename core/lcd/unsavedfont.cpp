#include "core/lcd/unsavedfont.h"

#include "core/render/glyph.h"

UnsavedFont::UnsavedFont(const vkf::ExportSettings &settings, const CharEntry *chars)
    : settings(settings), fileHeader(vkf::exportHeader(settings)), chars(chars), presence(settings.font)
{
}

UnsavedFont::~UnsavedFont() = default;

bool UnsavedFont::holdsCharacter(int code) const
{
    const int start = fileHeader.startChar;
    if (code < start || code >= start + fileHeader.codeCount())
        return false;
    return vkf::savesCharacter(chars, presence, code);
}

const QByteArray &UnsavedFont::record(int code) const
{
    const auto found = records.constFind(code);
    if (found != records.constEnd())
        return *found;
    QByteArray bytes;
    if (holdsCharacter(code)) {
        if (!maker)
            maker = std::make_unique<vkf::RecordMaker>(settings, fileHeader, chars);
        bytes = QByteArray(fileHeader.recordSize(), '\0');
        maker->write(code, bytes.data());
    }
    return *records.insert(code, bytes);
}

int UnsavedFont::charWidth(int code) const
{
    const QByteArray &bytes = record(code);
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
    if (bytes.isEmpty())
        return image;
    // Read back as a file's reader reads the stored ink levels.
    const auto *pixels = reinterpret_cast<const uchar *>(bytes.constData() + vkf::RecordPixelsOffset);
    for (int y = 0; y < h.cellHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(h.trimTop + y)) + h.trimLeft;
        for (int x = 0; x < h.cellWidth; ++x) {
            const int gray = vkf::grayForInk(vkf::packedInk(pixels, h.cellWidth * y + x));
            line[x] = qRgb(gray, gray, gray);
        }
    }
    return image;
}
