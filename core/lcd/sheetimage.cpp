#include "core/lcd/sheetimage.h"

#include "core/fontfile/filestream.h"
#include "core/lcd/screenlayout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSysInfo>

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A monospaced face small enough for the widest label in its box.
QFont labelFont()
{
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    for (int pixels = 12; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(vkf::sheetRowLabel(65535)) <= vkf::SheetLabelWidth
            && metrics.height() <= vkf::SheetLabelHeight)
            break;
    }
    return font;
}

// The label column: the left margin and the labels' boxes. Nothing else
// is drawn there.
constexpr int LabelColumns = vkf::SheetMargin + vkf::SheetLabelWidth;

// The labels of the rows [firstRow, endRow) on a picture of the label
// column's lines from top on. They are drawn apart from the cells, and
// copied in, so that a first pass can find their colours (antialiased, and
// with subpixel colour where the system's fonts are set for it) before the
// picture is encoded with a palette.
void paintLabels(QImage &labels, const vkf::SheetLayout &layout, const QFont &font, int top, int firstRow,
                 int endRow)
{
    labels.fill(vkf::SheetBackground);
    QPainter painter(&labels);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.translate(0, -top);
    for (int row = firstRow; row < endRow; ++row)
        painter.drawText(layout.labelBox(row), Qt::AlignLeft | Qt::AlignVCenter,
                         vkf::sheetRowLabel(layout.rows.at(row)));
}

// The cells of the rows [firstRow, endRow), painted where they lie on the
// sheet. A row paints nothing above the line over its top (its cells'
// outlines) nor below the gap that ends it, so that bands cut one line
// above a row's top hold whole rows.
void paintCells(QPainter &painter, const vkf::FontFileData &file, const vkf::SheetLayout &layout, int firstRow,
                int endRow)
{
    const vkf::FontFileHeader &h = file.header();
    const int scale = layout.request.scale;
    for (int row = firstRow; row < endRow; ++row) {
        const int first = layout.rows.at(row);
        for (int column = 0; column < vkf::SheetCodesPerRow && first + column < layout.request.end; ++column) {
            const int code = first + column;
            if (!holdsCharacter(file, code))
                continue;
            const QRect box = layout.cellBox(row, column);
            const bool custom = file.status(code) & vkf::StatusCustomBit;
            painter.setPen(QColor::fromRgb(custom ? SheetCustomOutline : SheetFontOutline));
            painter.drawRect(box.adjusted(-1, -1, 0, 0));
            if (h.options & vkf::ProportionalBit) {
                const int width = qMin<int>(file.charWidth(code), h.cellWidth) * scale;
                painter.fillRect(box.left(), box.bottom() + 2, width, 1, QColor::fromRgb(SheetWidthMark));
            }
            paintRecord(painter, file, code, box.left(), box.top(), h.cellWidth, scale);
        }
    }
}

// The sheet's lines from top on into band, holding the rows [firstRow,
// endRow); labels is the label column's room for as many lines.
void drawBand(QImage &band, QImage &labels, const vkf::FontFileData &file, const vkf::SheetLayout &layout,
              const QFont &font, int top, int firstRow, int endRow)
{
    band.fill(vkf::SheetBackground);
    paintLabels(labels, layout, font, top, firstRow, endRow);
    const int lines = qMin(band.height(), labels.height());
    for (int y = 0; y < lines; ++y)
        std::memcpy(band.scanLine(y), labels.constScanLine(y), size_t(LabelColumns) * sizeof(QRgb));
    QPainter painter(&band);
    painter.translate(0, -top);
    paintCells(painter, file, layout, firstRow, endRow);
}

// The first line of band k: the top margin is in the first, each later one
// begins on the line above its first row.
qint64 bandTop(const vkf::SheetLayout &layout, int rowsPerBand, int k)
{
    return k == 0 ? 0 : vkf::SheetMargin - 1 + qint64(k) * rowsPerBand * layout.rowPitch();
}

// Up to 256 colours and their indexes, looked up by a small open hash.
class Palette
{
public:
    // False when it is full.
    bool add(QRgb color)
    {
        color |= 0xff000000u;
        if (color == last)
            return true;
        int slot = slotOf(color);
        while (keys[slot] != 0 && keys[slot] != color)
            slot = (slot + 1) % Slots;
        if (keys[slot] == 0) {
            if (colors.size() == 256)
                return false;
            keys[slot] = color;
            indexes[slot] = uchar(colors.size());
            colors.push_back(color);
        }
        last = color;
        lastIndex = indexes[slot];
        return true;
    }
    // The index of a colour added; false for one that was not.
    bool find(QRgb color, uchar *index)
    {
        color |= 0xff000000u;
        if (color != last) {
            int slot = slotOf(color);
            while (keys[slot] != color) {
                if (keys[slot] == 0)
                    return false;
                slot = (slot + 1) % Slots;
            }
            last = color;
            lastIndex = indexes[slot];
        }
        *index = lastIndex;
        return true;
    }
    const std::vector<QRgb> &entries() const { return colors; }

private:
    static constexpr int Slots = 1024;
    static int slotOf(QRgb color) { return int((color * 2654435761u) >> 22); }
    std::vector<QRgb> colors;
    QRgb keys[Slots] = {};
    uchar indexes[Slots] = {};
    QRgb last = 0;
    uchar lastIndex = 0;
};

struct PngSink
{
    vkf::FileStream *out = nullptr;
};

void writeToSink(png_structp png, png_bytep data, size_t size)
{
    auto *sink = static_cast<PngSink *>(png_get_io_ptr(png));
    if (!sink->out->append(reinterpret_cast<const char *>(data), qint64(size)))
        png_error(png, "the stream refused the bytes");
}

void flushSink(png_structp) {}

[[noreturn]] void jumpOnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// What the encoder draws, band by band.
struct SheetBands
{
    const vkf::FontFileData *file;
    const vkf::SheetLayout *layout;
    QImage *band;
    QImage *labels;
    QFont font;
    int rowsPerBand;
    Palette *palette; // null for RGB

    int count() const
    {
        int k = 0;
        while (bandTop(*layout, rowsPerBand, k) < layout->height())
            ++k;
        return k;
    }
    int top(int k) const { return int(bandTop(*layout, rowsPerBand, k)); }
    int lines(int k) const { return int(qMin(layout->height(), bandTop(*layout, rowsPerBand, k + 1)) - top(k)); }
    int firstRow(int k) const { return k * rowsPerBand; }
    int endRow(int k) const { return qMin<int>(int(layout->rows.size()), (k + 1) * rowsPerBand); }

    void draw(int k) const { drawBand(*band, *labels, *file, *layout, font, top(k), firstRow(k), endRow(k)); }

    // A palette of the sheet's colours: those that cells can have, and the
    // labels' as they are drawn. False when there are more than 256.
    bool findPalette(Palette &found) const
    {
        const QRgb cellColors[] = {vkf::SheetBackground, SheetFontOutline, SheetCustomOutline, SheetWidthMark};
        for (const QRgb color : cellColors)
            found.add(color);
        for (int ink = 0; ink < 8; ++ink)
            found.add(qRgb(vkf::grayForInk(ink), vkf::grayForInk(ink), vkf::grayForInk(ink)));
        for (int k = 0; k < count(); ++k) {
            paintLabels(*labels, *layout, font, top(k), firstRow(k), endRow(k));
            for (int y = 0; y < lines(k); ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(labels->constScanLine(y));
                for (int x = 0; x < LabelColumns; ++x) {
                    if (!found.add(line[x]))
                        return false;
                }
            }
        }
        return true;
    }
};

// libpng reports an error by a jump back here: this frame holds nothing
// that would need a destructor, and every band is drawn and its painter
// gone before libpng is called.
bool encode(png_structp png, png_infop info, const SheetBands &bands, png_textp note, png_colorp colors,
            uchar *indexLine)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const vkf::SheetLayout &layout = *bands.layout;
    const QImage &band = *bands.band;
    const bool indexed = bands.palette != nullptr;
    png_set_IHDR(png, info, png_uint_32(layout.width()), png_uint_32(layout.height()), 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed)
        png_set_PLTE(png, info, colors, int(bands.palette->entries().size()));
    // As Qt's writer gives it.
    png_set_pHYs(png, info, png_uint_32(band.dotsPerMeterX()), png_uint_32(band.dotsPerMeterY()),
                 PNG_RESOLUTION_METER);
    png_set_text(png, info, note, 1);
    // A line of one colour after the one above it is zeros after filtering,
    // which zlib's fastest setting packs without searching.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    if (!indexed) {
        // RGB32 is 0xffRRGGBB: B, G, R, X in memory on a little-endian machine.
        if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            png_set_bgr(png);
            png_set_filler(png, 0, PNG_FILLER_AFTER);
        } else {
            png_set_filler(png, 0, PNG_FILLER_BEFORE);
        }
    }
    const int width = int(layout.width());
    for (int k = 0; k < bands.count(); ++k) {
        bands.draw(k);
        for (int y = 0; y < bands.lines(k); ++y) {
            if (!indexed) {
                png_write_row(png, band.constScanLine(y));
                continue;
            }
            // A cell's colours are known in advance, the labels' found:
            // none can be missing unless drawing changed.
            const auto *line = reinterpret_cast<const QRgb *>(band.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                if (!bands.palette->find(line[x], indexLine + x))
                    return false;
            }
            png_write_row(png, indexLine);
        }
    }
    png_write_end(png, info);
    return true;
}

} // namespace

QImage drawSheet(const vkf::FontFileData &file, const vkf::SheetLayout &layout)
{
    if (layout.width() > vkf::MaxSheetSide || layout.height() > vkf::MaxSheetSide)
        return QImage();
    QImage sheet(int(layout.width()), int(layout.height()), QImage::Format_RGB32);
    QImage labels(LabelColumns, int(layout.height()), QImage::Format_RGB32);
    if (sheet.isNull() || labels.isNull())
        return QImage();
    drawBand(sheet, labels, file, layout, labelFont(), 0, 0, int(layout.rows.size()));
    sheet.setText(QString::fromLatin1(vkf::SheetNoteKey), vkf::sheetNote(layout));
    return sheet;
}

QImage sheetBand(const vkf::SheetLayout &layout, int rowsPerBand)
{
    if (layout.width() > vkf::MaxSheetSide || layout.height() > vkf::MaxSheetSide)
        return QImage();
    const qint64 lineBytes = layout.width() * qint64(sizeof(QRgb));
    if (rowsPerBand <= 0) {
        // Small enough to be drawn and encoded while still in the cache.
        constexpr qint64 BandBytes = 2 << 20;
        rowsPerBand = int(qMax<qint64>(1, BandBytes / (lineBytes * layout.rowPitch())));
    }
    rowsPerBand = qMin<int>(rowsPerBand, qMax<int>(1, int(layout.rows.size())));
    const qint64 lines =
        qMin<qint64>(layout.height(), qint64(rowsPerBand) * layout.rowPitch() + vkf::SheetMargin + 1);
    return QImage(int(layout.width()), int(lines), QImage::Format_RGB32);
}

bool writeSheetPng(vkf::FileStream &out, const vkf::FontFileData &file, const vkf::SheetLayout &layout,
                   QImage &band)
{
    if (band.isNull() || band.width() != layout.width() || band.format() != QImage::Format_RGB32)
        return false;
    // The rows a band holds whole, from its height as sheetBand() gave it.
    const int rowsPerBand = band.height() >= layout.height()
                                ? qMax<int>(1, int(layout.rows.size()))
                                : (band.height() - vkf::SheetMargin - 1) / layout.rowPitch();
    if (rowsPerBand < 1)
        return false;
    QImage labels(LabelColumns, band.height(), QImage::Format_RGB32);
    std::vector<uchar> indexLine;
    std::unique_ptr<Palette> palette = std::make_unique<Palette>();
    if (labels.isNull())
        return false;
    SheetBands bands{&file, &layout, &band, &labels, labelFont(), rowsPerBand, nullptr};
    // A palette's byte a pixel is a third of RGB's for zlib to pack, and
    // the sheet's colours are few: the gray levels, the outlines and the
    // labels' antialiasing.
    std::vector<png_color> colors;
    if (bands.findPalette(*palette)) {
        bands.palette = palette.get();
        for (const QRgb color : palette->entries())
            colors.push_back(png_color{png_byte(qRed(color)), png_byte(qGreen(color)), png_byte(qBlue(color))});
        indexLine.resize(size_t(layout.width()));
    }

    QByteArray key(vkf::SheetNoteKey);
    QByteArray text = vkf::sheetNote(layout).toLatin1();
    png_text note{};
    // Compressed past 40 characters, as Qt's writer does.
    note.compression = text.size() > 40 ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
    note.key = key.data();
    note.text = text.data();
    note.text_length = size_t(text.size());

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    PngSink sink{&out};
    png_set_write_fn(png, &sink, writeToSink, flushSink);
    const bool written = encode(png, info, bands, &note, colors.data(), indexLine.data());
    png_destroy_write_struct(&png, &info);
    return written;
}
