// Writes seed files for the reader's fuzzer: valid files of several cell
// sizes, trims, ranges and record kinds, made by the writer itself.

#include "core/fontfile/vkfformat.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdio>

namespace {

QImage checker(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int gray = ((x + y) * 37) % 256;
            image.setPixel(x, y, qRgb(gray, gray, gray));
        }
    return image;
}

// Every code of the range holds something unless sparse, where only one in
// every that many does: a wide range's file, mostly holes once written.
QByteArray makeFile(int cellWidth, int cellHeight, int start, int end, int trimTop, int trimLeft,
                    const QByteArray &description, int sparse = 0)
{
    vkf::FontFileHeader header;
    header.cellWidth = quint8(cellWidth);
    header.cellHeight = quint8(cellHeight);
    header.startChar = quint16(start);
    header.endChar = quint16(end);
    header.options = vkf::AntialiasBit | vkf::ProportionalBit;
    header.fontDescription = description;
    header.trimTop = quint8(trimTop);
    header.trimLeft = quint8(trimLeft);
    QByteArray out = vkf::encodeHeader(header);
    const QImage image = checker(cellWidth + trimLeft, cellHeight + trimTop);
    for (int code = start; code < end; ++code) {
        if (sparse > 0 && code % sparse != 0) {
            vkf::appendEmptyRecord(out, cellWidth, cellHeight);
            continue;
        }
        switch (code % 3) {
        case 0:
            vkf::appendEmptyRecord(out, cellWidth, cellHeight);
            break;
        case 1:
            vkf::appendRecord(out, vkf::StatusFromFont, quint8(cellWidth), image, trimLeft, trimTop,
                              cellWidth, cellHeight);
            break;
        default:
            vkf::appendRecord(out, vkf::StatusCustom, quint8(code % 7), image, trimLeft, trimTop,
                              cellWidth, cellHeight);
            break;
        }
    }
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIRECTORY\n");
        return 2;
    }
    const QString directory = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(directory);
    const QByteArray description = "DejaVu Sans,8,-1,5,400,0,0,0,0,0,0,0,0,0,0,1,Book";
    const struct
    {
        int width, height, start, end, trimTop, trimLeft;
    } seeds[] = {
        {5, 7, 32, 40, 1, 0}, {3, 3, 65, 68, 0, 0},   {8, 13, 32, 126, 2, 1},
        {1, 1, 200, 230, 0, 0}, {0, 0, 32, 1000, 0, 0}, {9, 4, 300, 300, 0, 0},
        {4, 4, 500, 400, 3, 3}, {255, 1, 32, 34, 0, 0}, {7, 9, 65530, 65535, 4, 4},
    };
    int index = 0;
    for (const auto &s : seeds) {
        QFile file(QStringLiteral("%1/seed-%2.vkf").arg(directory).arg(index++));
        if (!file.open(QIODevice::WriteOnly)
            || file.write(makeFile(s.width, s.height, s.start, s.end, s.trimTop, s.trimLeft,
                                   description))
                   < 0)
            return 1;
    }
    // A description that fills the field without a terminator.
    QFile full(QStringLiteral("%1/seed-%2.vkf").arg(directory).arg(index++));
    if (!full.open(QIODevice::WriteOnly)
        || full.write(makeFile(2, 2, 32, 36, 0, 0, QByteArray(200, 'x'))) < 0)
        return 1;
    // Files with holes: records read in chunks, and records large enough to
    // be read by their first bytes alone.
    const struct
    {
        int width, height, start, end, sparse;
    } sparse[] = {{8, 9, 32, 3000, 97}, {40, 40, 32, 300, 50}, {255, 255, 32, 36, 3}};
    for (const auto &s : sparse) {
        QFile file(QStringLiteral("%1/seed-%2.vkf").arg(directory).arg(index++));
        if (!file.open(QIODevice::WriteOnly)
            || file.write(makeFile(s.width, s.height, s.start, s.end, 0, 0, description, s.sparse)) < 0)
            return 1;
    }
    return 0;
}
