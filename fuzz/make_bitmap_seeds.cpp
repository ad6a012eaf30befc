// Writes seed files for the bitmap font and sheet fuzzers: BDF exports of
// small font files, greymap and one-bit, and PNG sheets of them, all made by
// the writers themselves.

#include "core/fontfile/bdfexport.h"
#include "core/fontfile/sheet.h"
#include "core/fontfile/vkfformat.h"
#include "core/lcd/sheetimage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace {

// Puts one record for each code of [start, end) after the header, in rising order and without
// gaps, empty records included.
QByteArray makeFile(int cellWidth, int cellHeight, int start, int end, quint8 options)
{
    vkf::FontFileHeader header;
    header.cellWidth = quint8(cellWidth);
    header.cellHeight = quint8(cellHeight);
    header.startChar = quint16(start);
    header.endChar = quint16(end);
    header.options = options;
    header.fontDescription = "Seed Pixel,9,-1,5,400,0,0,0,0,0,0,0,0,0,0,1";
    QByteArray out = vkf::encodeHeader(header);
    QImage image(cellWidth, cellHeight, QImage::Format_RGB32);
    for (int code = start; code < end; ++code) {
        for (int y = 0; y < cellHeight; ++y)
            for (int x = 0; x < cellWidth; ++x) {
                // The remainder gives an ink from 0 to 7, and the comparison, as 0 or 1, keeps it
                // in every third column only. For code 33, pixel (3, 0) has 42 % 8 = 2 and 36 % 3
                // = 0, so ink 2, while pixel (1, 0) has 34 % 3 = 1, so ink 0.
                const int gray = vkf::grayForInk((x * 3 + y + code) % 8 * ((x + code) % 3 == 0));
                image.setPixel(x, y, qRgb(gray, gray, gray));
            }
        // Codes cycle through empty, from the font, custom, custom. The width stays within 1 and
        // the cell's width: code 33 in a cell 5 wide is from the font with width 1 + 3 = 4.
        if (code % 4 == 0)
            vkf::appendEmptyRecord(out, cellWidth, cellHeight);
        else
            vkf::appendRecord(out, code % 4 == 1 ? vkf::StatusFromFont : vkf::StatusCustom,
                              quint8(1 + code % qMax(1, cellWidth)), image, 0, 0, cellWidth, cellHeight);
    }
    return out;
}

// A short write counts as a failure, just like a file that can't be opened.
bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_bitmap_seeds BDF-DIRECTORY SHEET-DIRECTORY\n");
        return 2;
    }
    // Has to come before the application object, which picks its platform plugin when it is
    // constructed. With this one no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString bdfs = QString::fromLocal8Bit(argv[1]);
    const QString sheets = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(bdfs);
    QDir().mkpath(sheets);
    const struct
    {
        // The end is exclusive: 32 to 60 makes 28 characters.
        int width, height, start, end;
        quint8 options;
    } seeds[] = {
        {5, 7, 32, 60, vkf::ProportionalBit}, {3, 3, 65, 70, 0}, {8, 13, 32, 127, vkf::AntialiasBit},
        {1, 1, 200, 210, 0}, {12, 4, 300, 340, vkf::ProportionalBit},
    };
    int index = 0;
    for (const auto &s : seeds) {
        vkf::FontFileData file;
        // Parsing the bytes just made gives the exporters a file to read, and stops the run if the
        // reader refuses them.
        if (!file.parse(makeFile(s.width, s.height, s.start, s.end, s.options)))
            return 1;
        for (const vkf::BdfDepth depth : {vkf::BdfDepth::Greymap, vkf::BdfDepth::OneBit}) {
            if (!write(QStringLiteral("%1/seed-%2.bdf").arg(bdfs).arg(index++), vkf::exportBdf(file, depth)))
                return 1;
        }
        // The sheet fuzzer's own input: its mode byte, the file's shape, then a picture.
        const vkf::SheetLayout layout = vkf::sheetLayout(file, {s.start, s.end, 1, false});
        QByteArray sheet;
        sheet += char(1);
        sheet += char(s.width);
        sheet += char(s.height);
        // One less than the number of characters, so that up to 256 fit in the byte: 32 to 60 is
        // stored as 27.
        sheet += char(s.end - s.start - 1);
        for (int code = s.start; code < s.end; ++code) {
            const QByteArray record = file.record(code).pixels;
            // Each character follows as its status, its width and then its pixels, in code order.
            sheet += char(file.status(code));
            sheet += char(file.charWidth(code));
            sheet += record;
        }
        QImage picture = drawSheet(file, layout);
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
        }
        // The index has already moved on by two for the BDF files, so the five sheets are named
        // seed-2, seed-4 and so on up to seed-10.
        if (!write(QStringLiteral("%1/seed-%2.bin").arg(sheets).arg(index), sheet + png))
            return 1;
    }
    return 0;
}
