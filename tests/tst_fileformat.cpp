/*
 * Pins the font file format down byte by byte and checks that the writing and reading code agree
 * on it. The small tests compare headers, records and ink levels with bytes written out by hand or
 * built by a slow helper that works pixel by pixel. The larger ones export whole files, with and
 * without helper threads, write them with holes, and read them back both from memory through
 * parse() and from disk through open(). Most inputs start from a header made by headerFor() or
 * settings made by dejaVuSettings(), which a test then changes in the fields it is about. The last
 * group feeds damaged or unusual files and checks which are refused and for what reason.
 */
#include "core/document/charstore.h"
#include "core/fontfile/exportsettings.h"
#include "core/fontfile/exportwarmer.h"
#include "core/fontfile/filestream.h"
#include "core/fontfile/savepipeline.h"
#include "core/fontfile/vkfformat.h"
#include "core/fontfile/vkfmemory.h"
#include "core/render/cellmeasure.h"
#include "core/render/gray.h"
#include "tests/support/testfonts.h"

#include <QFontDatabase>
#include <QRandomGenerator>
#include <QRawFont>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Atomic because the hook can be called from several drawing threads at once. A test has to set it
// to 0 before counting.
std::atomic<int> allocationsAsked{0};

// Grants every request, so it counts without disturbing the save.
bool countAllocation(qint64)
{
    ++allocationsAsked;
    return true;
}

// A record as the format lays it out: status, width, then the ink of each
// pixel of the cell, two to a byte, the first in the high nibble.
QByteArray recordOfInks(int status, int width, const QRect &cell,
                        const std::function<int(int, int)> &inkAt)
{
    // Kept simple on purpose of comparison: it shares no code with the writer under test, so the
    // two do not repeat each other's mistakes.
    QByteArray record;
    record.append(char(status));
    record.append(char(width));
    // Holds the high nibble of a byte that still waits for its second pixel, or -1 when none
    // waits. It is not reset at the end of a row, so rows follow each other without padding.
    int pending = -1;
    // bottom() and right() of a QRect are the last row and column inside it, hence the <= in both
    // loops.
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const int ink = inkAt(x, y);
            if (pending < 0) {
                pending = ink << 4;
            } else {
                record.append(char(pending | ink));
                pending = -1;
            }
        }
    }
    // With an odd number of pixels the last one stands alone in the high nibble. The nine inks 7 2
    // 0 0 5 7 1 0 6 give 72 00 57 10 60.
    if (pending >= 0)
        record.append(char(pending));
    return record;
}

// An image whose pixels carry the given ink levels, row by row, as the
// gray that reads back for each.
QImage imageOfLevels(int width, int height, const QList<int> &levels)
{
    // The list must hold at least width * height levels. Level n goes to column n % width of row n
    // / width.
    QImage image(width, height, QImage::Format_RGB32);
    for (int n = 0; n < width * height; ++n) {
        const int gray = vkf::grayForInk(levels.at(n));
        image.setPixel(n % width, n / width, qRgb(gray, gray, gray));
    }
    return image;
}

// The end is the first code after the range, so 65 and 66 describe a file with one record. Sizes
// are cut to one byte here, so callers keep them within 0 to 255.
vkf::FontFileHeader headerFor(int cellWidth, int cellHeight, int start, int end)
{
    vkf::FontFileHeader h;
    h.cellWidth = quint8(cellWidth);
    h.cellHeight = quint8(cellHeight);
    h.startChar = quint16(start);
    h.endChar = quint16(end);
    h.fontDescription = "DejaVu Sans,8,-1,5,50,0,0,0,0,0";
    return h;
}

// The cell is measured for the given range with anti-aliasing on. A test that changes either
// afterwards and needs a fitting cell has to measure again.
vkf::ExportSettings dejaVuSettings(int start, int end)
{
    vkf::ExportSettings s;
    s.font = dejaVuSans(8);
    s.description = s.font.toString();
    s.pointSize = 8;
    s.startChar = start;
    s.endChar = end;
    s.antialias = true;
    const QSize cell = measureCell(s.font, 8, start, end, true);
    s.maxCharWidth = cell.width();
    s.maxCharHeight = cell.height();
    return s;
}

} // namespace

// The slots run in the order of their declaration, from single fields to whole files. Each test
// builds its own input, so a failure in one does not spoil the next.
class FileFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void exampleHeader_data();
    void exampleHeader();
    void exampleHeaderSizes();
    void headerRoundTrip();

    void exampleRecord();
    void exampleRecordReadBack();
    void recordImageWhiteWhereTrimsWere();

    void inkLevel_data();
    void inkLevel();
    void readBackLevelIsStable();

    void emptyRecordIsZeroBytes();
    void oddPixelCountEndsWithZeroNibble_data();
    void oddPixelCountEndsWithZeroNibble();
    void positionsOutsideImageAreWhite();
    void recordOfAnyImageFormat_data();
    void recordOfAnyImageFormat();
    void recordOfWideDrawing_data();
    void recordOfWideDrawing();

    void descriptionLength_data();
    void descriptionLength();
    void descriptionLatin1_data();
    void descriptionLatin1();

    void exportProblem_data();
    void exportProblem();
    void emptyRangeIsHeaderAlone_data();
    void emptyRangeIsHeaderAlone();
    void exportOutsideCustomImageIsWhite();
    void helpersWriteTheSameBytes_data();
    void helpersWriteTheSameBytes();
    void allocationHookIsTheSavingThreads();
    void writeWithHolesReadsBack_data();
    void writeWithHolesReadsBack();
    void writeWithHolesLeavesHoles();
    void openedReadsAsParsed_data();
    void openedReadsAsParsed();
    void openRefuses_data();
    void openRefuses();

    void customBit_data();
    void customBit();

    void refusedInput_data();
    void refusedInput();
    void acceptedInput_data();
    void acceptedInput();
};

// The example header: cell 6 x 9 with trims 1, 1, 0, 1, range 32..126,
// spacing 1 x 1, anti-aliasing, sharpening and centring.
void FileFormatTest::exampleHeader_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("magic") << 0 << QByteArray("VKFT");
    // Numbers of two bytes have the low byte first: 69 00 is 0x0069, or 105.
    QTest::newRow("version") << 4 << QByteArray::fromHex("6900");
    // The stored size leaves out the trims: 6 - 0 - 1 = 5 columns, and in the next row 9 - 1 - 1 =
    // 7 rows.
    QTest::newRow("cellWidth") << 6 << QByteArray::fromHex("05");
    QTest::newRow("cellHeight") << 7 << QByteArray::fromHex("07");
    QTest::newRow("startChar") << 8 << QByteArray::fromHex("2000");
    QTest::newRow("endChar") << 10 << QByteArray::fromHex("7E00");
    QTest::newRow("spaceRight") << 12 << QByteArray::fromHex("01");
    QTest::newRow("spaceBelow") << 13 << QByteArray::fromHex("01");
    QTest::newRow("borderLeft") << 14 << QByteArray::fromHex("02");
    QTest::newRow("borderTop") << 15 << QByteArray::fromHex("02");
    // The three option bits set in the example add up to 0x19; the other bits stay clear.
    QTest::newRow("options") << 16 << QByteArray::fromHex("19");
    const QByteArray description("DejaVu Sans,8,-1,5,50,0,0,0,0,0");
    QTest::newRow("description") << 17 << description;
    // The description has 31 characters, so the zeros run from offset 48 to 144. The field always
    // takes 128 bytes, which puts the first trim at 17 + 128 = 145.
    QTest::newRow("zero fill") << 17 + int(description.size())
                               << QByteArray(128 - int(description.size()), '\0');
    QTest::newRow("trimTop") << 145 << QByteArray::fromHex("01");
    QTest::newRow("trimBottom") << 146 << QByteArray::fromHex("01");
    QTest::newRow("trimLeft") << 147 << QByteArray::fromHex("00");
    QTest::newRow("trimRight") << 148 << QByteArray::fromHex("01");
}

// The same header as fields, shared by the tests of its bytes, its sizes and the round trip. A
// change here has to be carried over to the expected bytes above.
static vkf::FontFileHeader exampleHeaderFields()
{
    vkf::FontFileHeader h;
    h.cellWidth = 5;
    h.cellHeight = 7;
    h.startChar = 32;
    h.endChar = 126;
    h.spaceRight = 1;
    h.spaceBelow = 1;
    h.borderLeft = 2;
    h.borderTop = 2;
    h.options = vkf::AntialiasBit | vkf::SharpenBit | vkf::CenterBit;
    h.fontDescription = "DejaVu Sans,8,-1,5,50,0,0,0,0,0";
    h.trimTop = 1;
    h.trimBottom = 1;
    h.trimLeft = 0;
    h.trimRight = 1;
    return h;
}

void FileFormatTest::exampleHeader()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);

    const QByteArray encoded = vkf::encodeHeader(exampleHeaderFields());
    // The fixed length matters to every reader, as the first record starts right behind it.
    QCOMPARE(encoded.size(), 149);
    QCOMPARE(encoded.mid(offset, bytes.size()).toHex(' '), bytes.toHex(' '));
}

void FileFormatTest::exampleHeaderSizes()
{
    const vkf::FontFileHeader h = exampleHeaderFields();
    // 5 x 7 = 35 pixels need 18 bytes, and status and width make it 20. The range has 126 - 32 =
    // 94 codes, so the file takes 149 + 94 * 20 = 2029 bytes.
    QCOMPARE(h.recordSize(), 20);
    QCOMPARE(h.codeCount(), 94);
    QCOMPARE(h.fileSize(), qint64(2029));
}

void FileFormatTest::headerRoundTrip()
{
    vkf::FontFileHeader h = exampleHeaderFields();
    // Values that need both bytes and the top bits of the byte fields.
    h.startChar = 0x1234;
    // Values above 0x7fff, and above 0x7f in the byte fields below, would come back negative or
    // altered if the reader took the bytes as signed.
    h.endChar = 0xfffe;
    h.cellWidth = 255;
    h.borderLeft = 0x80;
    const QByteArray encoded = vkf::encodeHeader(h);

    vkf::FontFileHeader read;
    QVERIFY(vkf::decodeHeader(encoded.constData(), encoded.size(), &read));
    QCOMPARE(read.cellWidth, h.cellWidth);
    QCOMPARE(read.cellHeight, h.cellHeight);
    QCOMPARE(read.startChar, h.startChar);
    QCOMPARE(read.endChar, h.endChar);
    QCOMPARE(read.spaceRight, h.spaceRight);
    QCOMPARE(read.spaceBelow, h.spaceBelow);
    QCOMPARE(read.borderLeft, h.borderLeft);
    QCOMPARE(read.borderTop, h.borderTop);
    QCOMPARE(read.options, h.options);
    QCOMPARE(read.fontDescription, h.fontDescription);
    QCOMPARE(read.trimTop, h.trimTop);
    QCOMPARE(read.trimBottom, h.trimBottom);
    QCOMPARE(read.trimLeft, h.trimLeft);
    QCOMPARE(read.trimRight, h.trimRight);
}

void FileFormatTest::exampleRecord()
{
    const QImage image = imageOfLevels(3, 3, {7, 2, 0, 0, 5, 7, 1, 0, 6});
    QByteArray out;
    // The character width of 2 is smaller than the cell's 3 columns. It is stored as given and
    // does not shorten the pixel rows.
    vkf::appendRecord(out, vkf::StatusCustom, 2, image, 0, 0, 3, 3);
    QCOMPARE(out.toHex(' '), QByteArray("03 02 72 00 57 10 60"));
    QCOMPARE(out.size(), vkf::recordSize(3, 3));
}

void FileFormatTest::exampleRecordReadBack()
{
    QByteArray file = vkf::encodeHeader(headerFor(3, 3, 65, 66));
    // The same bytes that the test above expects from the writer, so the two directions are tied
    // to one fixed record.
    file += QByteArray::fromHex("03027200571060");

    vkf::FontFileData data;
    QVERIFY(data.parse(file));
    const vkf::CharRecord record = data.record(65);
    QCOMPARE(record.status, quint8(3));
    QCOMPARE(record.charWidth, quint8(2));
    QVERIFY(record.isCustom());

    const QImage image = data.recordImage(65);
    QCOMPARE(image.size(), QSize(3, 3));
    QCOMPARE(image.format(), QImage::Format_RGB32);
    // Each level reads back as 255 - 32 * ink: 7 gives 31, 2 gives 191, 5 gives 95, 1 gives 223
    // and 6 gives 63.
    const int expected[3][3] = {{31, 191, 255}, {255, 95, 31}, {223, 255, 63}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const int g = expected[y][x];
            QCOMPARE(image.pixel(x, y), qRgb(g, g, g));
        }
    }
}

void FileFormatTest::recordImageWhiteWhereTrimsWere()
{
    vkf::FontFileHeader h = headerFor(3, 3, 65, 66);
    h.trimLeft = 2;
    h.trimTop = 1;
    h.trimRight = 4; // not part of the image: the fitting adds it
    h.trimBottom = 3;
    QByteArray file = vkf::encodeHeader(h) + QByteArray::fromHex("03027200571060");

    vkf::FontFileData data;
    QVERIFY(data.parse(file));
    const QImage image = data.recordImage(65);
    // Left and top trims are added to the 3 x 3 cell: 3 + 2 columns and 3 + 1 rows. Right and
    // bottom trims must have no effect here.
    QCOMPARE(image.size(), QSize(5, 4));
    const QImage expected = imageOfLevels(3, 3, {7, 2, 0, 0, 5, 7, 1, 0, 6});
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            // The stored pixels start at column 2 and row 1, so pixel (2, 1) of the image is the
            // first one of the record.
            const QRgb want = (x < 2 || y < 1) ? qRgb(255, 255, 255) : expected.pixel(x - 2, y - 1);
            QCOMPARE(image.pixel(x, y), want);
        }
    }
}

void FileFormatTest::inkLevel_data()
{
    QTest::addColumn<QRgb>("pixel");
    QTest::addColumn<int>("ink");

    QTest::newRow("white") << qRgb(255, 255, 255) << 0;
    QTest::newRow("black") << qRgb(0, 0, 0) << 7;
    // The level is (255 - gray) / 32 rounded down: 127 / 32 = 3 here, and 55 / 32 = 1 for gray
    // 200.
    QTest::newRow("gray 128") << qRgb(128, 128, 128) << 3;
    QTest::newRow("gray 200") << qRgb(200, 200, 200) << 1;
    // The boundaries of the level table.
    const int lowest[8] = {224, 192, 160, 128, 96, 64, 32, 0};
    for (int ink = 0; ink < 8; ++ink) {
        const int low = lowest[ink];
        const int high = ink == 0 ? 255 : lowest[ink - 1] - 1;
        QTest::addRow("level %d low %d", ink, low) << qRgb(low, low, low) << ink;
        QTest::addRow("level %d high %d", ink, high) << qRgb(high, high, high) << ink;
    }
    // Colour fringes count through the gray level, not one channel:
    // (11 * 255) / 32 = 87, (16 * 255) / 32 = 127, (5 * 255) / 32 = 39.
    QTest::newRow("red") << qRgb(255, 0, 0) << 5;
    QTest::newRow("green") << qRgb(0, 255, 0) << 4;
    QTest::newRow("blue") << qRgb(0, 0, 255) << 6;
}

void FileFormatTest::inkLevel()
{
    QFETCH(QRgb, pixel);
    QFETCH(int, ink);
    QCOMPARE(vkf::inkLevel(pixel), ink);
}

// Without this property a custom character would change a little each time its file is loaded and
// saved again.
void FileFormatTest::readBackLevelIsStable()
{
    for (int ink = 0; ink < 8; ++ink) {
        const int gray = vkf::grayForInk(ink);
        QCOMPARE(vkf::inkLevel(qRgb(gray, gray, gray)), ink);
    }
}

void FileFormatTest::emptyRecordIsZeroBytes()
{
    // Starts with a byte already in the buffer, to show that the record is added behind it and
    // does not replace it. A 5 x 7 cell gives the 20 zeros.
    QByteArray out("x");
    vkf::appendEmptyRecord(out, 5, 7);
    QCOMPARE(out, QByteArray("x") + QByteArray(20, '\0'));
}

void FileFormatTest::oddPixelCountEndsWithZeroNibble_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QByteArray>("pixels");

    QTest::newRow("1 x 1") << 1 << 1 << QByteArray::fromHex("70");
    QTest::newRow("3 x 1") << 3 << 1 << QByteArray::fromHex("7770");
    // 15 pixels fill seven bytes and half of an eighth; the low half of that last byte must be
    // zero.
    QTest::newRow("5 x 3") << 5 << 3 << QByteArray::fromHex("7777777777777770");
    QTest::newRow("2 x 1, even") << 2 << 1 << QByteArray::fromHex("77");
}

void FileFormatTest::oddPixelCountEndsWithZeroNibble()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QByteArray, pixels);

    QImage black(width, height, QImage::Format_RGB32);
    black.fill(Qt::black);
    QByteArray out;
    // Every pixel is black, so every nibble that belongs to a pixel is 7 and a zero can only be
    // the filling.
    vkf::appendRecord(out, vkf::StatusFromFont, quint8(width), black, 0, 0, width, height);
    QCOMPARE(out.size(), vkf::recordSize(width, height));
    QCOMPARE(out.mid(2).toHex(' '), pixels.toHex(' '));
}

void FileFormatTest::positionsOutsideImageAreWhite()
{
    // A 2 x 2 black image read as a 3 x 3 cell: the third column and row
    // lie outside it.
    QImage black(2, 2, QImage::Format_RGB32);
    black.fill(Qt::black);
    QByteArray out;
    vkf::appendRecord(out, vkf::StatusCustom, 3, black, 0, 0, 3, 3);
    // The rows are 7 7 0, 7 7 0 and 0 0 0. Joined without padding they give the bytes 77 07 70 00
    // and a last 0 with its filling.
    QCOMPARE(out.toHex(' '), QByteArray("03 03 77 07 70 00 00"));

    // With trims the cell starts inside and runs out at the right and bottom.
    out.clear();
    // Starting at (1, 1), only the first of the four cell positions lies inside the image, so one
    // 7 is followed by three zeros.
    vkf::appendRecord(out, vkf::StatusCustom, 2, black, 1, 1, 2, 2);
    QCOMPARE(out.toHex(' '), QByteArray("03 02 70 00"));
}

void FileFormatTest::recordOfAnyImageFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("trimLeft");
    QTest::addColumn<int>("trimTop");
    const QList<QPair<const char *, QImage::Format>> formats = {
        {"RGB32", QImage::Format_RGB32},
        {"ARGB32", QImage::Format_ARGB32},
        {"ARGB32 premultiplied", QImage::Format_ARGB32_Premultiplied},
        {"RGB888", QImage::Format_RGB888},
        {"Grayscale8", QImage::Format_Grayscale8},
        {"RGB16", QImage::Format_RGB16},
    };
    // Each format is tried twice. With trims of 2 and 1 the cell of 7 x 5 starts inside the 7 x 5
    // image and leaves two columns and one row outside.
    for (const auto &[name, format] : formats) {
        QTest::addRow("%s", name) << int(format) << 0 << 0;
        // Trimmed, and running out of the image at the right and bottom.
        QTest::addRow("%s, trimmed", name) << int(format) << 2 << 1;
    }
}

// The pixels of a record as the format lays them down, read pixel by pixel.
void FileFormatTest::recordOfAnyImageFormat()
{
    QFETCH(int, format);
    QFETCH(int, trimLeft);
    QFETCH(int, trimTop);
    // White, grays and colours, so that both the background and ink show.
    QImage source(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, (x + y) % 3 == 0 ? qRgb(255, 255, 255)
                                                   : qRgb(37 * x, 255 - 41 * y, 19 * (x + y)));
    // The expected inks are read from the converted image, not from the source, because a format
    // with fewer bits such as RGB16 changes the colours.
    const QImage image = source.convertToFormat(QImage::Format(format));
    const int cellWidth = 7;
    const int cellHeight = 5;

    // Positions outside the image count as ink 0, and valid() is asked first because
    // QImage::pixel() must not be called there.
    const QByteArray expected = recordOfInks(
        vkf::StatusCustom, 4, QRect(trimLeft, trimTop, cellWidth, cellHeight),
        [&](int x, int y) { return image.valid(x, y) ? vkf::inkLevel(image.pixel(x, y)) : 0; });

    QByteArray out("before");
    vkf::appendRecord(out, vkf::StatusCustom, 4, image, trimLeft, trimTop, cellWidth, cellHeight);
    // Bytes that were in the array before the call have to stay untouched.
    QCOMPARE(out.left(6), QByteArray("before"));
    QCOMPARE(out.mid(6).toHex(' '), expected.toHex(' '));
}

void FileFormatTest::recordOfWideDrawing_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<int>("cellHeight");
    QTest::addColumn<int>("trimLeft");
    QTest::addColumn<int>("trimTop");
    QTest::addColumn<QRect>("inked");
    // Whether the grays pass through sharpenedGray() before they are turned into ink.
    QTest::addColumn<bool>("sharpen");
    // Rows wide enough for runs of eight pixels, starting on either nibble.
    QTest::newRow("odd cell") << int(QImage::Format_RGB32) << 37 << 6 << 0 << 0 << QRect() << false;
    QTest::newRow("odd cell, sharpened, trimmed")
        << int(QImage::Format_RGB32) << 29 << 5 << 3 << 1 << QRect() << true;
    QTest::newRow("inked part, with alpha")
        << int(QImage::Format_ARGB32) << 41 << 4 << 1 << 0 << QRect(5, 1, 30, 3) << true;
    // The inked part begins at column 2 but the cell at column 6, so the writer has to cut the
    // part down to the cell instead of starting at its left edge.
    QTest::newRow("inked part left of the trim")
        << int(QImage::Format_RGB32) << 23 << 4 << 6 << 0 << QRect(2, 0, 20, 4) << false;
    QTest::newRow("premultiplied") << int(QImage::Format_ARGB32_Premultiplied) << 24 << 3 << 0 << 2
                                   << QRect() << false;
    QTest::newRow("gray, sharpened") << int(QImage::Format_Grayscale8) << 33 << 4 << 2 << 1 << QRect()
                                     << true;
}

// Compares writeRecord() with the pixel by pixel reference on drawings that look random. The seed
// is derived from the cell size, so a failing row fails the same way on every run.
void FileFormatTest::recordOfWideDrawing()
{
    QFETCH(int, format);
    QFETCH(int, cellWidth);
    QFETCH(int, cellHeight);
    QFETCH(int, trimLeft);
    QFETCH(int, trimTop);
    QFETCH(QRect, inked);
    QFETCH(bool, sharpen);
    // Colours, grays and runs of white; white outside the inked part, as
    // the drawing promises.
    QRandomGenerator random(uint(cellWidth * 31 + cellHeight));
    const bool alpha = format == QImage::Format_ARGB32;
    // The image is 5 columns and 2 rows larger than trims and cell together, so here no position
    // of the cell falls outside it.
    QImage image(trimLeft + cellWidth + 5, trimTop + cellHeight + 2, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // White comes in runs of five pixels, shifted from row to row, so blank and inked
            // stretches start at changing places in a group of eight.
            const bool white = (!inked.isNull() && !inked.contains(x, y)) || (x / 5 + y) % 3 == 0;
            const int gray = int(random.bounded(256));
            const QRgb colour = format == QImage::Format_Grayscale8
                                    ? qRgb(gray, gray, gray)
                                    : qRgba(int(random.bounded(256)), gray, int(random.bounded(256)),
                                            alpha ? int(random.bounded(256)) : 255);
            // With alpha even the white pixels get a random alpha value. The result must not
            // depend on it, as the ink is taken from the colour channels.
            image.setPixel(x, y, white ? qRgba(255, 255, 255, alpha ? int(random.bounded(256)) : 255) : colour);
        }
    }
    image = image.convertToFormat(QImage::Format(format));

    const QByteArray expected = recordOfInks(
        vkf::StatusFromFont, cellWidth, QRect(trimLeft, trimTop, cellWidth, cellHeight),
        [&](int x, int y) {
            if (!image.valid(x, y))
                return 0;
            const int gray = grayLevel(image.pixel(x, y));
            // Sharpening acts on the gray before the division into levels; done after it, pixels
            // near a boundary would end in another level.
            return (255 - (sharpen ? sharpenedGray(gray) : gray)) / 32;
        });

    // writeRecord() fills a buffer that must already have the size of the record, unlike
    // appendRecord(), which lets the array grow. The rows with a null rectangle expect ink
    // anywhere in the cell, so a null rectangle sets no bounds.
    QByteArray record(vkf::recordSize(cellWidth, cellHeight), '\0');
    vkf::writeRecord(record.data(), vkf::StatusFromFont, quint8(cellWidth), image, trimLeft, trimTop,
                     cellWidth, cellHeight, inked, sharpen);
    QCOMPARE(record.toHex(' '), expected.toHex(' '));
}

void FileFormatTest::descriptionLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("stored");

    QTest::newRow("127") << 127 << 127;
    QTest::newRow("128") << 128 << 128;
    // A longer description is cut to the size of the field, not refused.
    QTest::newRow("200") << 200 << 128;
    QTest::newRow("empty") << 0 << 0;
}

// Follows a description through descriptionField(), the encoded header and back, at lengths around
// the size of the field.
void FileFormatTest::descriptionLength()
{
    QFETCH(int, length);
    QFETCH(int, stored);

    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar(u'a' + i % 26);
    // Start and end are equal, so the header announces no records and is a complete file by
    // itself.
    vkf::FontFileHeader h = headerFor(1, 1, 32, 32);
    h.fontDescription = vkf::descriptionField(text);
    QCOMPARE(h.fontDescription.size(), stored);

    const QByteArray encoded = vkf::encodeHeader(h);
    QCOMPARE(encoded.size(), 149);
    QCOMPARE(encoded.mid(17, stored), text.left(stored).toLatin1());
    // Zero fill up to the trims; no terminator when the field is full.
    QCOMPARE(encoded.mid(17 + stored, 128 - stored), QByteArray(128 - stored, '\0'));
    QCOMPARE(encoded.at(145), char(0));

    vkf::FontFileHeader read;
    // Marks in the trims, so that a reader running past the field shows.
    QByteArray marked = encoded;
    // At full length nothing separates the text from the trims, so the reader has to stop after
    // 128 bytes and not at the first zero.
    marked[145] = 'X';
    marked[146] = 'Y';
    QVERIFY(vkf::decodeHeader(marked.constData(), marked.size(), &read));
    QCOMPARE(read.fontDescription, text.left(stored).toLatin1());
    QCOMPARE(read.description(), text.left(stored));
}

void FileFormatTest::descriptionLatin1_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field");

    QTest::newRow("ascii") << QStringLiteral("DejaVu Sans,8") << QByteArray("DejaVu Sans,8");
    // Characters up to U+00FF take one byte with the value of their code, as ü does with fc.
    QTest::newRow("latin-1") << QStringLiteral("Z\u00fcrich \u00e9") << QByteArray("Z\xfcrich \xe9");
    QTest::newRow("greek") << QStringLiteral("\u03a9mega") << QByteArray("?mega");
    QTest::newRow("cjk") << QStringLiteral("\u4e00\u4e01,9") << QByteArray("??,9");
    // This character takes two UTF-16 units in the QString, yet one question mark must stand for
    // it, not two.
    QTest::newRow("beyond the BMP")
            << QString::fromUcs4(U"a\U0001F600b") << QByteArray("a?b");
}

void FileFormatTest::descriptionLatin1()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, field);

    QCOMPARE(vkf::descriptionField(text), field);
    vkf::FontFileHeader h = headerFor(1, 1, 32, 32);
    h.fontDescription = vkf::descriptionField(text);
    const QByteArray encoded = vkf::encodeHeader(h);
    vkf::FontFileHeader read;
    QVERIFY(vkf::decodeHeader(encoded.constData(), encoded.size(), &read));
    // Characters lost in writing stay question marks after reading; the rest of the text keeps its
    // place.
    QCOMPARE(read.description(), QString::fromLatin1(field));
}

void FileFormatTest::exportProblem_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("trimRight");
    QTest::addColumn<int>("trimBottom");
    QTest::addColumn<int>("problem");

    const int none = int(vkf::ExportProblem::None);
    const int noCell = int(vkf::ExportProblem::NoCell);
    const int tooLarge = int(vkf::ExportProblem::CellTooLarge);
    QTest::newRow("ordinary") << 8 << 9 << 1 << 1 << none;
    // A size of -1 stands for a range in which nothing could be measured. One such side is enough
    // for NoCell, as the next two rows show.
    QTest::newRow("no character of the range") << -1 << -1 << 0 << 0 << noCell;
    QTest::newRow("no width") << -1 << 9 << 0 << 0 << noCell;
    QTest::newRow("no height") << 8 << -1 << 0 << 0 << noCell;
    // Zero-width characters only: a cell of no columns, still describable.
    QTest::newRow("zero width") << 0 << 9 << 0 << 0 << none;
    QTest::newRow("255 wide") << 255 << 9 << 0 << 0 << none;
    QTest::newRow("256 wide") << 256 << 9 << 0 << 0 << tooLarge;
    // The trims are subtracted before the check: 256 - 1 = 255 still fits the byte in the header,
    // and so does 300 - 45 further down.
    QTest::newRow("256 wide, trimmed to 255") << 256 << 9 << 1 << 0 << none;
    QTest::newRow("256 tall") << 8 << 256 << 0 << 0 << tooLarge;
    QTest::newRow("300 tall, trimmed to 255") << 8 << 300 << 0 << 45 << none;
}

// Checks the verdict first and then exports with the same settings all the same, also those that
// have a problem.
void FileFormatTest::exportProblem()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, trimRight);
    QFETCH(int, trimBottom);
    QFETCH(int, problem);

    vkf::ExportSettings s;
    s.maxCharWidth = width;
    s.maxCharHeight = height;
    s.trims.right = trimRight;
    s.trims.bottom = trimBottom;
    QCOMPARE(int(vkf::exportProblem(s)), problem);

    // Whatever the settings, the file composed stays within the layout its
    // own header gives (the sanitizers see a write past it).
    s.font = dejaVuSans(8);
    s.description = s.font.toString();
    s.startChar = 65;
    s.endChar = 68;
    QImage black(8, 9, QImage::Format_RGB32);
    black.fill(Qt::black);
    CharStore store;
    // Code 66 is the middle one of three, with a record before and after it, so a wrong record
    // size would move its status byte.
    store.set(66, CharEntry{black, 3});
    const QByteArray file = vkf::exportFontFile(s, store.data());
    vkf::FontFileData data;
    QVERIFY(data.parse(file));
    // The header stores sizes in single bytes. If records were written with a size that the header
    // cannot hold, the length would differ from the one it announces.
    QCOMPARE(qint64(file.size()), data.header().fileSize());
    QCOMPARE(data.status(66), quint8(vkf::StatusCustom));
}

void FileFormatTest::emptyRangeIsHeaderAlone_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    QTest::newRow("empty") << 65 << 65;
    // Here the end minus the start is negative; it must count as no codes and not as -74.
    QTest::newRow("inverted") << 200 << 126;
}

void FileFormatTest::emptyRangeIsHeaderAlone()
{
    QFETCH(int, start);
    QFETCH(int, end);

    vkf::ExportSettings s = dejaVuSettings(32, 126);
    s.startChar = start;
    s.endChar = end;
    CharStore store;
    const QByteArray file = vkf::exportFontFile(s, store.data());
    QCOMPARE(file.size(), 149);
    // The file equals the header made from the same settings, so the odd range itself is kept as
    // given.
    QCOMPARE(file, vkf::encodeHeader(vkf::exportHeader(s)));

    vkf::FontFileData data;
    QVERIFY(data.parse(file));
    QCOMPARE(data.header().codeCount(), 0);
}

void FileFormatTest::exportOutsideCustomImageIsWhite()
{
    vkf::ExportSettings s = dejaVuSettings(65, 67);
    // The cell must be larger than the 2 x 2 image, otherwise there would be no outside to check.
    QVERIFY(s.maxCharWidth > 2 && s.maxCharHeight > 2);
    // A stored image smaller than the cell, as after a measure that the
    // image was not yet fitted to.
    QImage small(2, 2, QImage::Format_RGB32);
    small.fill(Qt::black);
    CharStore store;
    store.set(65, CharEntry{small, 1});

    const QByteArray file = vkf::exportFontFile(s, store.data());
    vkf::FontFileData data;
    QVERIFY(data.parse(file));
    const QImage image = data.recordImage(65);
    QCOMPARE(data.record(65).status, quint8(vkf::StatusCustom));
    QCOMPARE(image.size(), QSize(s.maxCharWidth, s.maxCharHeight));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Black has ink 7 and reads back as 31, not 0. Everything beyond the image reads back
            // as white.
            const int g = x < 2 && y < 2 ? 31 : 255;
            QCOMPARE(image.pixel(x, y), qRgb(g, g, g));
        }
    }
}

void FileFormatTest::helpersWriteTheSameBytes_data()
{
    QTest::addColumn<bool>("aa");
    QTest::addColumn<bool>("merge");
    QTest::addColumn<bool>("sharpen");
    QTest::addColumn<bool>("proportional");
    QTest::addColumn<int>("trim");
    // 0: none before the first save, 1: one done, 2: one stopped half way.
    QTest::addColumn<int>("warming");

    QTest::newRow("aa, merge, sharpen, proportional, trims")
        << true << true << true << true << 1 << 0;
    QTest::newRow("no options") << false << false << false << false << 0 << 0;
    QTest::newRow("warmed") << true << true << true << true << 1 << 1;
    QTest::newRow("warm-up stopped") << true << true << true << true << 1 << 2;
}

// Exports the widest range once in the calling thread alone and takes that as the reference.
// Exports with helper threads must then match it byte for byte, with or without a warm-up before
// them.
void FileFormatTest::helpersWriteTheSameBytes()
{
    QFETCH(bool, aa);
    QFETCH(bool, merge);
    QFETCH(bool, sharpen);
    QFETCH(bool, proportional);
    QFETCH(int, trim);
    QFETCH(int, warming);

    // The widest range, with custom characters the font has and lacks.
    vkf::ExportSettings s = dejaVuSettings(32, 65535);
    s.antialias = aa;
    s.merge = merge;
    s.sharpen = sharpen;
    s.proportional = proportional;
    s.trims = {trim, trim, trim, trim};
    // dejaVuSettings() measured with anti-aliasing on, so the cell is measured again with the
    // option of this row.
    const QSize cell = measureCell(s.font, 8, 32, 65535, aa);
    s.maxCharWidth = cell.width();
    s.maxCharHeight = cell.height();
    const int lacked = 0x4E00;
    // The test relies on the font not having this character; with another font the check fails
    // here and not in a puzzling comparison below.
    QVERIFY(!QRawFont::fromFont(s.font, QFontDatabase::Any).supportsCharacter(uint(lacked)));
    QImage pattern(cell, QImage::Format_RGB32);
    pattern.fill(Qt::white);
    for (int y = 0; y < cell.height(); ++y)
        pattern.setPixel(y % cell.width(), y, qRgb(0, 0, 0));
    CharStore store;
    store.set('A', CharEntry{pattern, 3});
    store.set(lacked, CharEntry{pattern, 5});
    // The last code of the range, since the end 65535 is not part of it. It sits at the far end of
    // the work that is shared out between the threads.
    store.set(65534, CharEntry{pattern, 2});

    // Without a pool as third argument no helper takes part.
    const QByteArray alone = vkf::exportFontFile(s, store.data());
    QThreadPool helpers;
    vkf::keepExportHelpers(helpers);
    // Helpers even where the machine runs one thread at a time.
    helpers.setMaxThreadCount(3);
    vkf::ExportWarmer warmer(helpers);
    if (warming > 0) {
        // Drawn without the store: the warm-up's records are dropped.
        warmer.start(s);
        // Holds because the widest range keeps the warm-up busy for longer than it takes to get
        // here.
        QVERIFY(warmer.running());
        // Either waits for the warm-up to end by itself, or lets it run for a moment and stops it
        // in the middle.
        if (warming == 1)
            QTRY_VERIFY_WITH_TIMEOUT(!warmer.running(), 30000);
        else
            QThread::msleep(20);
        warmer.stop();
        // After stop() no warm-up may still be drawing, so the exports below have the pool to
        // themselves.
        QVERIFY(!warmer.running());
    }
    // Once with threads that start afresh, once with threads that have drawn before.
    for (int pass = 0; pass < 2; ++pass) {
        const QByteArray helped = vkf::exportFontFile(s, store.data(), &helpers);
        QCOMPARE(helped.size(), alone.size());
        QVERIFY2(helped == alone, qPrintable(QStringLiteral("pass %1").arg(pass)));
    }
    vkf::FontFileData data;
    QVERIFY(data.parse(alone));
    // The three results a record can have: custom although the font lacks the code, empty for a
    // lacking code, and drawn from the font.
    QCOMPARE(data.record(lacked).status, quint8(vkf::StatusCustom));
    QCOMPARE(data.record(0x4E01).status, quint8(vkf::StatusNone));
    QCOMPARE(data.record('B').status, quint8(vkf::StatusFromFont));
}

// A test that makes allocations fail must count those of its own save
// alone: a warm-up in the pool's threads draws for no save.
void FileFormatTest::allocationHookIsTheSavingThreads()
{
    const vkf::ExportSettings s = dejaVuSettings(32, 65535);
    QThreadPool helpers;
    vkf::keepExportHelpers(helpers);
    helpers.setMaxThreadCount(3);
    // Installed in this thread before the warm-up starts, so a pool thread that took over the hook
    // without working for a save would be counted.
    const vkf::AllocationHookScope counting(countAllocation);
    allocationsAsked = 0;

    vkf::ExportWarmer warmer(helpers);
    warmer.start(s);
    QVERIFY(warmer.running());
    QTRY_VERIFY_WITH_TIMEOUT(!warmer.running(), 60000);
    // The warm-up has drawn everything by now, so a zero is not just a matter of having looked too
    // early.
    QCOMPARE(allocationsAsked.load(), 0);

    // The save's buffers, then every record drawn, in whichever thread.
    const std::size_t drawn = vkf::codesWithCharacters(s, vkf::exportHeader(s), nullptr).size();
    // Makes sure that all three helpers take part in the save, otherwise the count below would say
    // nothing about other threads.
    QCOMPARE(vkf::helperCount(&helpers, drawn), 3);
    vkf::exportFontFile(s, nullptr, &helpers);
    // One request for the buffers plus one for each drawn record. A request more or less changes
    // this sum, and also shifts where a test that allows a fixed number of allocations sees the
    // failure.
    QCOMPARE(allocationsAsked.load(), int(drawn) + 1);
}

void FileFormatTest::writeWithHolesReadsBack_data()
{
    constexpr int block = 4096;
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray zeros(3 * block, '\0');
    // The inputs differ in where the first and last byte other than zero lie in relation to the
    // blocks of 4096 bytes.
    QByteArray dataHoleData = zeros;
    dataHoleData[0] = 'a';
    dataHoleData[3 * block - 1] = 'z';
    QByteArray holeThenData = zeros;
    holeThenData[2 * block] = 'b';
    QByteArray dataThenHole = zeros;
    // The last byte of the first block: the zeros begin exactly at the block edge and reach to the
    // end of the file.
    dataThenHole[block - 1] = 'c';
    QByteArray shortTail = zeros + QByteArray(100, '\0');
    shortTail[block + 7] = 'd';
    QByteArray tailData = zeros + QByteArray(100, '\0');
    // The very last byte, at 12288 + 99 = 12387, in a block of only 100 bytes.
    tailData[3 * block + 99] = 'e';

    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("less than a block of zeros") << QByteArray(100, '\0');
    QTest::newRow("zeros only") << zeros;
    QTest::newRow("data, hole, data") << dataHoleData;
    QTest::newRow("hole, then data") << holeThenData;
    QTest::newRow("data, then a hole to the end") << dataThenHole;
    QTest::newRow("zeros in a short last block") << shortTail;
    QTest::newRow("data in a short last block") << tailData;
    QTest::newRow("no zeros") << QByteArray(2 * block + 5, 'x');
}

// Writes each input through writeWithHoles() and then in pieces through FileStream, and reads it
// back as a plain file. Holes read as zeros, so the bytes must be equal whichever way they were
// stored.
void FileFormatTest::writeWithHolesReadsBack()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("holes.vkf"));
    // Over an older, longer file: none of its bytes may show through.
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5 * 4096, 'o'));
    }
    // QSaveFile writes to a temporary file that takes the old one's place at commit(), so the old
    // bytes are gone only then.
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(vkf::writeWithHoles(file, bytes));
    QVERIFY(file.commit());
    QFile back(path);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), bytes);
    back.close();

    // Streamed in pieces that start and end anywhere, runs of zeros given
    // as a length, with holes and without: the same bytes.
    for (const bool holes : {true, false}) {
        // The stream writes to the path directly, so the file of the round before is removed
        // first.
        QVERIFY(QFile::remove(path));
        QFile streamed(path);
        QVERIFY(streamed.open(QIODevice::WriteOnly));
        vkf::FileStream stream(streamed, holes);
        qsizetype at = 0;
        // The sizes run 1, 156, 1241, 3833 and so on, so the pieces hardly ever meet the block
        // edges. Each is cut to what is left of the input.
        for (int piece = 1; at < bytes.size(); piece = piece * 7 % 5003 + 149) {
            const qsizetype size = qMin<qsizetype>(piece, bytes.size() - at);
            const QByteArray part = bytes.mid(at, size);
            const bool zeros = part.count('\0') == part.size();
            // A piece made of zeros alone is passed as a length; zeros inside a mixed piece are
            // passed as bytes, and the stream has to cope with both.
            QVERIFY(zeros ? stream.appendZeros(size) : stream.append(part.constData(), size));
            at += size;
        }
        // Called while the file is still open, and its result counts: an input that ends in zeros
        // must come back at its full length.
        QVERIFY(stream.finish());
        streamed.close();
        QVERIFY(streamed.open(QIODevice::ReadOnly));
        QCOMPARE(streamed.readAll(), bytes);
    }
}

void FileFormatTest::writeWithHolesLeavesHoles()
{
    // A wide range's file: a few records of data among long runs of empty ones.
    QByteArray bytes(4 << 20, '\0');
    // Puts one byte into each of the four megabytes, at 10, 1048586 and so on, and leaves the rest
    // zero.
    for (int at = 0; at < bytes.size(); at += 1 << 20)
        bytes[at + 10] = 'x';
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sparse.vkf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(vkf::writeWithHoles(file, bytes));
    file.close();
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The length includes the holes, so it has to be that of the data even though little of it is
    // stored.
    QCOMPARE(qint64(info.st_size), qint64(bytes.size()));
    // st_blocks counts units of 512 bytes. A file that takes its full length on disk means that
    // holes are not supported here, and the test says nothing then.
    if (qint64(info.st_blocks) * 512 >= bytes.size())
        QSKIP("This file system keeps no holes");
    // Leaves 16 KiB for each of the four places with data, enough for filesystems with larger
    // blocks than 4096 bytes.
    QVERIFY(qint64(info.st_blocks) * 512 <= 64 * 1024);
}

void FileFormatTest::openedReadsAsParsed_data()
{
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<int>("cellHeight");
    QTest::addColumn<bool>("sparse");
    QTest::addColumn<int>("extra"); // bytes past what the header announces

    // Small records are read in chunks, large ones by their first bytes
    // where the file is not a hole.
    QTest::newRow("small records") << 5 << 7 << false << 0;
    QTest::newRow("small records, holes") << 5 << 7 << true << 0;
    QTest::newRow("large records, holes") << 120 << 90 << true << 0;
    QTest::newRow("large records, no holes") << 120 << 90 << false << 0;
    QTest::newRow("largest cell, holes, longer file") << 255 << 255 << true << 3;
    QTest::newRow("records of no pixels") << 0 << 0 << false << 0;
}

// Reads the same file twice, from memory with parse() and from disk with open(), and expects the
// same answers from both for each code.
void FileFormatTest::openedReadsAsParsed()
{
    QFETCH(int, cellWidth);
    QFETCH(int, cellHeight);
    QFETCH(bool, sparse);
    QFETCH(int, extra);

    // A wide range, mostly empty, characters at places that fall on block
    // edges and inside runs of empty records.
    vkf::FontFileHeader h = headerFor(cellWidth, cellHeight, 32, 3000);
    h.trimLeft = 1;
    h.trimTop = 2;
    QByteArray bytes = vkf::encodeHeader(h);
    for (int code = h.startChar; code < h.endChar; ++code) {
        QByteArray record(h.recordSize(), '\0');
        // Filled are the multiples of 97, the codes 1001 to 1009 in a row, and the last code. The
        // other records are all zeros and can become holes.
        if (code % 97 == 0 || code == h.endChar - 1 || (code > 1000 && code < 1010)) {
            record[0] = char(code % 3 == 0 ? vkf::StatusCustom : vkf::StatusFromFont);
            record[1] = char(code % 200);
            // The mask 0x77 keeps both nibbles within the ink levels 0 to 7. A record without
            // pixels ends after its two bytes and the loop does not run.
            for (int i = 2; i < record.size(); ++i)
                record[i] = char((code + i * 13) & 0x77);
        }
        bytes += record;
    }
    bytes += QByteArray(extra, 'x');

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("opened.vkf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Both branches write the same bytes; only the way they are stored differs, and the reader
    // must not let it show.
    QVERIFY(sparse ? vkf::writeWithHoles(file, bytes) : file.write(bytes) == bytes.size());
    file.close();

    vkf::FontFileData parsed;
    QVERIFY(parsed.parse(bytes));
    vkf::FontFileData opened;
    QVERIFY(opened.open(path));
    QCOMPARE(opened.problem(), vkf::FileProblem::None);
    // The size is that of the file, including bytes behind the last announced record.
    QCOMPARE(opened.size(), qint64(bytes.size()));
    QCOMPARE(vkf::encodeHeader(opened.header()), vkf::encodeHeader(parsed.header()));
    // Goes one code beyond the range on either side, where both readers must also agree and stay
    // within their data.
    for (int code = h.startChar - 1; code <= h.endChar; ++code) {
        QCOMPARE(opened.status(code), parsed.status(code));
        QCOMPARE(opened.charWidth(code), parsed.charWidth(code));
    }
    // Code 32 is an empty record at the very start; the others are filled, among them one in the
    // middle of the run and the last of the range.
    for (int code : {int(h.startChar), 97, 194, 1003, h.endChar - 1}) {
        QCOMPARE(opened.record(code).pixels, parsed.record(code).pixels);
        const QImage image = parsed.recordImage(code);
        QCOMPARE(opened.recordImage(code), image);
        // The same grays in 8 bits.
        const QImage gray = opened.recordImage(code, QImage::Format_Grayscale8);
        QCOMPARE(gray.format(), QImage::Format_Grayscale8);
        // Converted back to RGB32 the gray image must equal the usual one, so the smaller format
        // loses nothing.
        QCOMPARE(gray.convertToFormat(QImage::Format_RGB32), image);
    }
}

void FileFormatTest::openRefuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("problem");

    // Eight records of 20 zero bytes behind the header: a complete file of 309 bytes that the rows
    // below cut.
    const QByteArray whole = vkf::encodeHeader(headerFor(5, 7, 32, 40)) + QByteArray(8 * 20, '\0');
    QTest::newRow("missing") << QByteArray() << false << int(vkf::FileProblem::Unreadable);
    QTest::newRow("short") << whole.left(100) << true << int(vkf::FileProblem::ShorterThanHeader);
    QTest::newRow("no magic") << QByteArray(200, 'x') << true << int(vkf::FileProblem::NoMagic);
    // With one byte missing the last record is incomplete, and the whole file is refused, not just
    // that record.
    QTest::newRow("one byte cut") << whole.chopped(1) << true << int(vkf::FileProblem::Truncated);
    // All 40 announced records are there, so the codes below 32 are the one reason left to refuse
    // the file.
    QTest::newRow("codes below 32")
        << vkf::encodeHeader(headerFor(5, 7, 0, 40)) + QByteArray(40 * 20, '\0') << true
        << int(vkf::FileProblem::ControlCodes);
}

void FileFormatTest::openRefuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    QFETCH(int, problem);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refused.vkf"));
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    vkf::FontFileData data;
    // The failure is reported by the return value, and problem() then gives the reason.
    QVERIFY(!data.open(path));
    QCOMPARE(int(data.problem()), problem);
}

void FileFormatTest::customBit_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("custom");

    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << false;
    QTest::newRow("2") << 2 << true;
    QTest::newRow("3") << 3 << true;
    // In 0xfe the bit of value 2 is set, in 0xfd it is the one bit that is clear. The other bits
    // must not influence the answer.
    QTest::newRow("other bits, custom") << 0xfe << true;
    QTest::newRow("other bits, not custom") << 0xfd << false;
}

void FileFormatTest::customBit()
{
    QFETCH(int, status);
    QFETCH(bool, custom);

    QByteArray file = vkf::encodeHeader(headerFor(3, 3, 65, 66));
    QByteArray record = QByteArray::fromHex("03027200571060");
    record[0] = char(status);
    file += record;

    vkf::FontFileData data;
    QVERIFY(data.parse(file));
    // The status is handed on unchanged, unknown bits included; isCustom() alone picks out its
    // bit.
    QCOMPARE(data.record(65).status, quint8(status));
    QCOMPARE(data.record(65).isCustom(), custom);
}

// Three records of 7 bytes behind the header make 170 bytes. The refusals below each damage one
// thing in a copy of it.
static QByteArray validFile()
{
    QByteArray file = vkf::encodeHeader(headerFor(3, 3, 65, 68));
    for (int i = 0; i < 3; ++i)
        file += QByteArray::fromHex("03027200571060");
    return file;
}

void FileFormatTest::refusedInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("problem");

    const int shortHeader = int(vkf::FileProblem::ShorterThanHeader);
    const int noMagic = int(vkf::FileProblem::NoMagic);
    const int truncated = int(vkf::FileProblem::Truncated);
    const QByteArray valid = validFile();
    QTest::newRow("nothing") << QByteArray() << shortHeader;
    QTest::newRow("magic only") << QByteArray("VKFT") << shortHeader;
    // One byte less than a header, while a header alone with an empty range is accepted further
    // down.
    QTest::newRow("148 bytes") << vkf::encodeHeader(headerFor(3, 3, 65, 65)).left(148)
                               << shortHeader;

    QByteArray magic = valid;
    magic[3] = 'X';
    QTest::newRow("wrong magic") << magic << noMagic;
    QByteArray lower = valid;
    lower[0] = 'v';
    QTest::newRow("magic in lower case") << lower << noMagic;

    // The neighbours of the accepted 105, then 0x6900, which is 105 with its bytes swapped and
    // catches a reader with the wrong byte order, and 0.
    for (int version : {104, 106, 0x6900, 0}) {
        QByteArray v = valid;
        v[4] = char(version & 0xff);
        v[5] = char(version >> 8);
        QTest::addRow("version %d", version) << v << int(vkf::FileProblem::OtherVersion);
    }

    QTest::newRow("one byte short") << valid.left(valid.size() - 1) << truncated;
    // Cuts at the edge of a record: what remains is well formed, but holds two records where the
    // header announces three.
    QTest::newRow("last record missing") << valid.left(valid.size() - 7) << truncated;
    QTest::newRow("header alone, records announced") << valid.left(149) << truncated;

    // The editor's range starts at 32: it would drop them at the next save.
    const int control = int(vkf::FileProblem::ControlCodes);
    // The file has a record for each of its 66 codes, so it is not refused for being too short.
    QByteArray below = vkf::encodeHeader(headerFor(3, 3, 0, 66));
    for (int code = 0; code < 66; ++code)
        below += QByteArray::fromHex("03027200571060");
    QTest::newRow("codes 0 to 65") << below << control;
    // The nearest case to the limit: the range holds code 31 only, since the end 32 is not part of
    // it.
    QTest::newRow("code 31 alone")
        << vkf::encodeHeader(headerFor(3, 3, 31, 32)) + QByteArray::fromHex("03027200571060") << control;
}

void FileFormatTest::refusedInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, problem);

    // A buffer of exactly the input's size, so that a read past its end is
    // caught by the sanitizers.
    std::unique_ptr<char[]> exact(new char[size_t(qMax<qsizetype>(1, bytes.size()))]);
    // The array has at least one element, so an empty input still has a valid buffer; nothing is
    // copied into it then.
    std::memcpy(exact.get(), bytes.constData(), size_t(bytes.size()));
    // fromRawData() does not copy, so parse() works on the exact buffer itself. That buffer is
    // declared first and so outlives both the array and data.
    const QByteArray raw = QByteArray::fromRawData(exact.get(), bytes.size());

    vkf::FontFileData data;
    QVERIFY(!data.parse(raw));
    QCOMPARE(int(data.problem()), problem);
}

void FileFormatTest::acceptedInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("codes");

    QTest::newRow("header alone, empty range") << vkf::encodeHeader(headerFor(3, 3, 65, 65)) << 0;
    // An inverted range needs no records, so the header is again all there is to check.
    QTest::newRow("header alone, inverted range")
            << vkf::encodeHeader(headerFor(3, 3, 300, 200)) << 0;
    QTest::newRow("three records") << validFile() << 3;
    // Codes below 32 are a reason to refuse only if the range really contains some.
    QTest::newRow("start below 32, no codes") << vkf::encodeHeader(headerFor(3, 3, 5, 5)) << 0;
    // Without pixels a record is just status and width, so two records take four bytes.
    QTest::newRow("cell of no pixels")
            << vkf::encodeHeader(headerFor(0, 9, 65, 67)) + QByteArray::fromHex("01000100") << 2;
}

void FileFormatTest::acceptedInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, codes);

    vkf::FontFileData data;
    QVERIFY(data.parse(bytes));
    // The number of codes comes from the header alone, so 65 to 68 gives 3 and an inverted range
    // gives 0.
    QCOMPARE(data.header().codeCount(), codes);
}

// Supplies main() with an application object, which the fonts need. The generated file after it
// must be included here because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(FileFormatTest)
#include "tst_fileformat.moc"
