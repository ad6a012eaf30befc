/*
 * Turns fonts into file bytes and back: a fixed header, then one record per code, holding a status
 * byte, a width byte and pixels as 4-bit ink. For saving, encodeHeader() fills the header and
 * writeRecord() clips an image to the trimmed cell and packs it. For loading, open() checks a file
 * on disk and keeps just each record's first two bytes, while a pipe is read into memory and
 * passed to parse(). Whether file is set tells the reading methods which source to use. A refused
 * load notes its reason and leaves the font loaded before in place.
 */
#include "core/fontfile/vkfformat.h"

#include "core/render/glyph.h"
#include "core/render/gray.h"

#include <QtEndian>

#include <array>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vkf {

namespace {

void putU8(QByteArray &out, int offset, int value)
{
    // Only the low eight bits are kept: 300 would be stored as 44, so ranges must be settled
    // before encoding.
    out[offset] = char(quint8(value));
}

void putU16(QByteArray &out, int offset, int value)
{
    qToLittleEndian<quint16>(quint16(value), out.data() + offset);
}

quint8 getU8(const char *data, int offset)
{
    // By way of quint8 because char may be signed, where a byte of 0xff would come back as -1.
    return quint8(data[offset]);
}

quint16 getU16(const char *data, int offset)
{
    return qFromLittleEndian<quint16>(data + offset);
}

} // namespace

int FontFileHeader::recordSize() const
{
    // Qualified, since inside the class the member of the same name hides the free function that
    // takes the cell's size.
    return vkf::recordSize(cellWidth, cellHeight);
}

qint64 FontFileHeader::fileSize() const
{
    // The count is widened before the multiplication, so the product is formed in 64 bits.
    return HeaderSize + qint64(codeCount()) * recordSize();
}

namespace {

int inkOfGray(int gray)
{
    // Eight levels, 32 grays each, darkest highest: grays 0 to 31 give 7, 223 gives 1, and 224 to
    // 255 give 0. White is therefore ink 0, which lets zeroed records stand for white pixels.
    return (255 - gray) / 32;
}

} // namespace

int inkLevel(QRgb pixel)
{
    return inkOfGray(grayLevel(pixel));
}

QByteArray descriptionField(const QString &description)
{
    // By code point: toLatin1() would turn a character beyond the BMP into
    // two question marks.
    QByteArray field;
    field.reserve(DescriptionSize);
    for (const uint c : description.toUcs4()) {
        // Checked before appending, so the field has at most DescriptionSize bytes. A text that
        // fills it has no terminating zero, which decodeHeader() allows for.
        if (field.size() == DescriptionSize)
            break;
        // Code points up to 0xff are their own Latin-1 byte: U+00E9 becomes 0xe9, while U+20AC
        // becomes one question mark.
        field.append(c <= 0xff ? char(c) : '?');
    }
    return field;
}

QByteArray encodeHeader(const FontFileHeader &header)
{
    // The zero fill also pads a short description, and decodeHeader() finds the end of the text by
    // the first of those zeros.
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
    // The size is checked before any byte is read, and all three checks come before the first
    // assignment, so a refusal leaves *header untouched. headerProblem() repeats this order to
    // name the reason.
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
    // A full field has no zero in it; its length is then the whole field, never a search beyond
    // it.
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
    // Kept as an offset, not a pointer: the append below may move the buffer, so the address is
    // taken only afterwards.
    const qsizetype first = out.size();
    // At least two bytes, because writeRecord() stores the status and width whatever the cell's
    // size. The zero fill is what it needs for the pixels.
    out.append(qsizetype(qMax(2, recordSize(cellWidth, cellHeight))), '\0');
    writeRecord(out.data() + first, status, charWidth, image, trimLeft, trimTop, cellWidth,
                cellHeight);
}

namespace {

// The stored ink level of each gray, plain and through the sharpen curve.
struct InkCurve
{
    std::array<uchar, 256> ink{};
    // The ink is the count of these the gray is below: both curves fall as
    // the gray rises.
    std::array<short, 7> below{};
#ifdef __SSE2__
    __m128i belowEach[7];
#endif
};

InkCurve makeCurve(bool sharpened)
{
    InkCurve curve;
    for (int gray = 0; gray < 256; ++gray)
        curve.ink[std::size_t(gray)] = uchar(inkOfGray(sharpened ? sharpenedGray(gray) : gray));
    // Each threshold is the first gray whose ink falls short of the level. On the plain curve
    // level 1 stops at 224 and level 7 at 32. Gray 100 is below 224, 192, 160 and 128, so it
    // counts to ink 4, the same as (255 - 100) / 32. A level that no gray falls short of would
    // stop at 256, which a short still holds.
    for (int level = 1; level <= 7; ++level) {
        int gray = 0;
        while (gray < 256 && curve.ink[std::size_t(gray)] >= level)
            ++gray;
        curve.below[std::size_t(level - 1)] = short(gray);
#ifdef __SSE2__
        curve.belowEach[level - 1] = _mm_set1_epi16(short(gray));
#endif
    }
    return curve;
}

const InkCurve &inkCurve(bool sharpened)
{
    // Built once, on the first call, and only read afterwards. The language guards the
    // initialization of a local static, so threads making records side by side can share the
    // curves.
    static const std::array<InkCurve, 2> curves{makeCurve(false), makeCurve(true)};
    return curves[sharpened ? 1 : 0];
}

// Ink two to a byte, the first of a pair in the high nibble.
inline void addInk(uchar *pixels, unsigned n, int ink)
{
    // Shifts by 4 for an even n and by 0 for an odd one. The ink is ORed in to spare the
    // neighbour's nibble, so a position must be zero before and be written once only.
    pixels[n >> 1] |= uchar(ink << ((~n & 1u) << 2));
}

#ifdef __SSE2__
// The gray levels of four 32-bit pixels as grayLevel() computes them.
inline __m128i grayOfFour(__m128i pixels)
{
    const __m128i byte = _mm_set1_epi32(0xff);
    const __m128i blue = _mm_and_si128(pixels, byte);
    const __m128i green = _mm_and_si128(_mm_srli_epi32(pixels, 8), byte);
    const __m128i red = _mm_and_si128(_mm_srli_epi32(pixels, 16), byte);
    // 11 red + 16 green + 5 blue, by shifts.
    __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(red, 3), _mm_slli_epi32(red, 1)), red);
    sum = _mm_add_epi32(sum, _mm_slli_epi32(green, 4));
    sum = _mm_add_epi32(sum, _mm_add_epi32(_mm_slli_epi32(blue, 2), blue));
    // The weights add up to 32, so dividing by 32 brings the sum back to 0 to 255; white gives 32
    // * 255 / 32 = 255.
    return _mm_srli_epi32(sum, 5);
}

// Eight pixels' ink into the four bytes at to, the first pixel in a high nibble.
inline void packEight(const QRgb *from, uchar *to, const InkCurve &curve)
{
    // Unaligned loads, because a run can begin at any pixel of a line.
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 4));
    const __m128i gray = _mm_packs_epi32(grayOfFour(first), grayOfFour(second));
    __m128i ink = _mm_setzero_si128();
    // A comparison that holds yields -1 in its lane, so subtracting it adds one. After the seven
    // thresholds each lane holds its ink, 0 to 7, without a table lookup per pixel.
    for (const __m128i &below : curve.belowEach)
        ink = _mm_sub_epi16(ink, _mm_cmpgt_epi16(below, gray));
    // Each pair of 16-bit inks into one byte.
    const __m128i pairs = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(ink, _mm_set1_epi32(0xffff)), 4),
                                       _mm_srli_epi32(ink, 16));
    // A pair is at most 0x77, so neither saturating pack changes a value. The four bytes wanted
    // end up lowest, in pixel order.
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(pairs, pairs), _mm_setzero_si128());
    quint32 packed = 0;
    // Copied through a local because to need not be aligned for a 32-bit access.
    std::memcpy(&packed, to, 4);
    packed |= quint32(_mm_cvtsi128_si32(bytes));
    std::memcpy(to, &packed, 4);
}

inline bool eightWhite(const QRgb *from)
{
    // A bit that is clear in either pixel of a pair stays clear in the AND, so one comparison
    // answers for all eight. Alpha is forced on because it has no part in the ink.
    const __m128i both = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 4)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(both, _mm_set1_epi32(int(0xff000000u))),
                                             _mm_set1_epi32(-1)))
           == 0xffff;
}
#endif

} // namespace

// Precondition: the pixel bytes of record are zero, since inks are ORed in and white is skipped.
// The image's pixel at (trimLeft, trimTop) becomes the cell's first. A null inked means the whole
// image; any other rectangle promises that what lies outside it is white, as those pixels are not
// looked at. With sharpenFirst the sharpened curve replaces the plain one, so the image itself is
// not changed.
void writeRecord(char *record, quint8 status, quint8 charWidth, const QImage &image,
                 int trimLeft, int trimTop, int cellWidth, int cellHeight, const QRect &inked,
                 bool sharpenFirst)
{
    record[0] = char(status);
    record[1] = char(charWidth);
    // Positions outside the image stay 0.
    auto *pixels = reinterpret_cast<uchar *>(record + 2);
    const InkCurve &curve = inkCurve(sharpenFirst);
    const std::array<uchar, 256> &inks = curve.ink;
    // These formats hold the pixel() value itself (alpha aside, which the ink
    // ignores): read them line by line, a save reads millions of pixels.
    const bool direct = image.format() == QImage::Format_RGB32
                        || image.format() == QImage::Format_ARGB32
                        || image.format() == QImage::Format_ARGB32_Premultiplied;
    // White is ink 0, which the zero bytes hold already.
    const QRect read = inked.isNull() ? image.rect() : inked & image.rect();
    // The cell, the image and the inked area are intersected here. With trimLeft 2, a cell 8 wide
    // and an image 9 wide, x runs from 2 to 8 and the last pixel of each cell row stays 0.
    // QRect::right() is the last column inside, hence the + 1.
    const int fromX = qMax(trimLeft, read.left());
    const int toX = qMin(trimLeft + cellWidth, read.right() + 1);
    const int fromY = qMax(trimTop, read.top());
    const int toY = qMin(trimTop + cellHeight, read.bottom() + 1);
    // A null image also ends here, before its bits are used.
    if (fromX >= toX)
        return;
    const uchar *const bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = fromY; y < toY; ++y) {
        // Rows follow one another without padding. In a cell 5 wide the second row starts at n =
        // 5, the low nibble of byte 2, whose high nibble belongs to the first row.
        unsigned n = unsigned((y - trimTop) * cellWidth + (fromX - trimLeft));
        const uchar *const row = bits + y * stride;
        if (image.format() == QImage::Format_Grayscale8) {
            // A gray byte is its own gray level.
            for (int x = fromX; x < toX; ++x, ++n) {
                if (row[x] != 255)
                    addInk(pixels, n, inks[row[x]]);
            }
            continue;
        }
        // Other formats need pixel() to convert each value.
        if (!direct) {
            for (int x = fromX; x < toX; ++x, ++n) {
                const QRgb pixel = image.pixel(x, y);
                if ((pixel | 0xff000000u) != 0xffffffffu)
                    addInk(pixels, n, inks[std::size_t(grayLevel(pixel))]);
            }
            continue;
        }
        const auto *line = reinterpret_cast<const QRgb *>(row);
        int x = fromX;
        const auto packOne = [&] {
            const QRgb pixel = line[x];
            if ((pixel | 0xff000000u) != 0xffffffffu)
                addInk(pixels, n, inks[std::size_t(grayLevel(pixel))]);
            ++x;
            ++n;
        };
#ifdef __SSE2__
        // Eight pixels to four whole bytes once a byte starts.
        if (x < toX && (n & 1u) != 0)
            packOne();
        // n is even here and stays so in steps of eight, so each step fills four whole bytes.
        // Fewer than eight remaining pixels go to the loop below, which keeps the loads within toX
        // and the stores out of the next row's nibbles.
        for (; x + 8 <= toX; x += 8, n += 8) {
            // White runs are skipped outright: their bytes are already zero, and most of a glyph's
            // image tends to be background.
            if (!eightWhite(line + x))
                packEight(line + x, pixels + (n >> 1), curve);
        }
#endif
        while (x < toX)
            packOne();
    }
}

void appendEmptyRecord(QByteArray &out, int cellWidth, int cellHeight)
{
    // All zero bytes: status 0, width 0 and every pixel white. The lower bound keeps a negative
    // size from reaching append().
    out.append(qsizetype(qMax(0, recordSize(cellWidth, cellHeight))), '\0');
}

namespace {

bool holdsControlCodes(const FontFileHeader &header)
{
    // An empty range holds no codes at all, wherever it starts.
    return header.startChar < FirstCode && header.codeCount() > 0;
}

// What the system said about the latest call, or what it means when it
// said nothing: a file that ended sooner than its length said.
QString systemError()
{
    // Meaningful only if the caller set errno to 0 before reading, since a read that meets the end
    // of the file does not set it.
    return errno != 0 ? qt_error_string(errno) : QStringLiteral("it ended sooner than its length said");
}

// Called once decodeHeader() has refused the same bytes. With the size and the magic ruled out in
// the same order, only the version is left.
FileProblem headerProblem(const char *data, qint64 size)
{
    if (size < HeaderSize)
        return FileProblem::ShorterThanHeader;
    if (std::memcmp(data + MagicOffset, Magic, sizeof Magic) != 0)
        return FileProblem::NoMagic;
    return FileProblem::OtherVersion;
}

// Positioned reads leave no position behind, so const readers can share a file.
bool readAt(QFile &file, qint64 offset, char *out, qint64 size)
{
#ifdef Q_OS_UNIX
    const int handle = file.handle();
    while (size > 0) {
        // A read may return fewer bytes than asked for, so the loop goes on from where it stopped.
        const ssize_t got = ::pread(handle, out, size_t(size), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file. It counts as a failure because the caller asked for bytes
        // that ought to be there; out may be partly filled by then.
        if (got <= 0)
            return false;
        out += got;
        offset += got;
        size -= got;
    }
    return true;
#else
    return file.seek(offset) && file.read(out, size) == size;
#endif
}

// The first offset from offset on that may hold data: past the holes, where
// the system tells them. The file's size when only a hole follows.
qint64 dataFrom(QFile &file, qint64 offset, qint64 size)
{
#if defined(Q_OS_UNIX) && defined(SEEK_DATA)
    // Returns offset itself when that already lies in data. The call moves the handle's position,
    // which does not matter to readAt() with its positioned reads.
    const off_t at = ::lseek(file.handle(), off_t(offset), SEEK_DATA);
    if (at >= 0)
        return at;
    // ENXIO says that no data follows. Any other error means the system cannot tell, and then
    // everything from offset on is treated as data.
    if (errno == ENXIO)
        return size;
#endif
    Q_UNUSED(file);
    Q_UNUSED(size);
    return offset;
}

// The end of the data that starts at offset.
qint64 holeFrom(QFile &file, qint64 offset, qint64 size)
{
#if defined(Q_OS_UNIX) && defined(SEEK_HOLE)
    // The end of a file counts as a hole, so data that runs to the end yields the file's size, as
    // the fallback does.
    const off_t at = ::lseek(file.handle(), off_t(offset), SEEK_HOLE);
    if (at >= 0)
        return at;
#endif
    Q_UNUSED(file);
    return size;
}

// Where the file holds data, records up to this size are read in whole
// chunks; of larger ones only the first two bytes.
constexpr int SmallRecord = 512;
constexpr qint64 ChunkBytes = 1 << 20;

// The first two bytes of records [first, last), which lie where the file
// holds data, into out (two bytes a record, from record first).
bool readPrefixesOf(QFile &file, qint64 size, int first, int last, char *out, QByteArray &chunk)
{
    if (size > SmallRecord) {
        // Reading large records whole would fetch many pixels for two bytes each, so each prefix
        // gets a small read of its own.
        for (int i = first; i < last; ++i) {
            if (!readAt(file, HeaderSize + i * size, out + 2 * qsizetype(i - first), 2))
                return false;
        }
        return true;
    }
    // For records of 34 bytes, 1048576 / 34 gives 30840 to a chunk.
    const int perChunk = int(qMax<qint64>(1, ChunkBytes / size));
    // Allocated at the first use and kept by the caller for its further runs; the record size is
    // the same for all of them, so the room always suffices.
    if (chunk.isEmpty())
        chunk = QByteArray(qsizetype(perChunk * size), Qt::Uninitialized);
    for (int from = first; from < last; from += perChunk) {
        const int records = qMin(perChunk, last - from);
        // The last record may run on into a hole, which reads as zeros. It cannot run past the
        // end, because open() has compared the file's size with the header's.
        if (!readAt(file, HeaderSize + from * size, chunk.data(), records * size))
            return false;
        for (int i = 0; i < records; ++i)
            std::memcpy(out + 2 * qsizetype(from - first + i), chunk.constData() + i * size, 2);
    }
    return true;
}

// The status and width bytes of every record, two to a code. What lies in
// a hole reads as zeros and is not read.
bool readPrefixes(QFile &file, const FontFileHeader &header, QByteArray *prefixes)
{
    const qint64 size = header.recordSize();
    const int count = header.codeCount();
    *prefixes = QByteArray(qsizetype(2) * count, '\0');
    char *const out = prefixes->data();
    const qint64 fileSize = file.size();
    QByteArray chunk;
    int next = 0;
    while (next < count) {
        const qint64 dataStart = dataFrom(file, HeaderSize + next * size, fileSize);
        // Only a hole is left, and the prefixes were zeroed at the start.
        if (dataStart >= fileSize)
            return true;
        const qint64 dataEnd = holeFrom(file, dataStart, fileSize);
        // The records whose first two bytes reach into the data, up to the
        // last that starts in it.
        const qint64 skipped = dataStart - HeaderSize - 2;
        // Record i has its prefix in the data when i * size > skipped. With 34-byte records and
        // data starting 4096 bytes after the header, skipped is 4094 and first is 121: record 120
        // has its prefix at 4080, before the data, and record 121 starts at 4114.
        const int first = skipped < 0 ? next : qMax<int>(next, int(skipped / size) + 1);
        // Rounded up, so last is one past the last record that starts before dataEnd. Data ending
        // 8192 bytes after the header gives 8225 / 34 = 241: record 240 starts at 8160, record 241
        // only at 8194.
        const int last = int(qMin<qint64>(count, (dataEnd - HeaderSize + size - 1) / size));
        if (first < last && !readPrefixesOf(file, size, first, last, out + 2 * qsizetype(first), chunk))
            return false;
        // The data found ends beyond the start of record next, so this moves on by at least one
        // record each time round.
        next = qMax(last, first);
    }
    return true;
}

} // namespace

// Returns false so that callers can return its result. The data, file, prefixes and fileHeader of
// an earlier load are left alone, so that font stays readable.
bool FontFileData::refuse(FileProblem problem, const QString &error)
{
    refusal = problem;
    readError = error;
    return false;
}

bool FontFileData::refuseBytes(FileProblem problem, const char *bytes, qint64 size, qint64 seen)
{
    // Keeps no more than a header's worth of the refused bytes. The count is passed separately, as
    // a stream or a file may be longer than what is held of it.
    head = QByteArray(bytes, qsizetype(qMin<qint64>(size, HeaderSize)));
    byteCount = seen;
    return refuse(problem);
}

bool FontFileData::parse(const QByteArray &bytes)
{
    openFailed = false;
    FontFileHeader parsed;
    if (!decodeHeader(bytes.constData(), bytes.size(), &parsed))
        return refuseBytes(headerProblem(bytes.constData(), bytes.size()), bytes.constData(),
                           bytes.size(), bytes.size());
    // Only too few bytes are refused; bytes after the last record are accepted.
    if (bytes.size() < parsed.fileSize())
        return refuseBytes(FileProblem::Truncated, bytes.constData(), bytes.size(), bytes.size());
    if (holdsControlCodes(parsed))
        return refuseBytes(FileProblem::ControlCodes, bytes.constData(), bytes.size(), bytes.size());
    data = bytes;
    // Must be cleared: while file is set, the reading methods take records from it and ignore
    // data.
    file.reset();
    prefixes.clear();
    fileHeader = parsed;
    head = bytes.left(HeaderSize);
    byteCount = bytes.size();
    refusal = FileProblem::None;
    readError.clear();
    return true;
}

// A pipe or a device: /dev/zero or a stream that never ends must not take
// all memory. What is no font file is refused after its first bytes; the
// records a header announces are kept, what follows them only counted.
bool FontFileData::readStream(QFile &stream)
{
    constexpr qint64 Chunk = 1 << 20;
    QByteArray bytes; // the header, then the records it announces
    QByteArray beyond; // room for what follows them, read to be counted
    qint64 wanted = HeaderSize;
    qint64 seen = 0;
    for (;;) {
        const qsizetype kept = bytes.size();
        char *into = nullptr;
        if (kept < wanted) {
            // Grows by at most a chunk per round, so the memory touched follows what has really
            // arrived, not what the header announces.
            bytes.resize(qsizetype(qMin(wanted, kept + Chunk)));
            into = bytes.data() + kept;
        } else {
            if (beyond.isEmpty())
                beyond.resize(Chunk);
            into = beyond.data();
        }
        const qint64 room = kept < wanted ? bytes.size() - kept : beyond.size();
        const qint64 got = stream.read(into, room);
        // Cuts the room that was not filled, before any exit, so bytes holds exactly what was
        // read.
        if (kept < wanted)
            bytes.resize(kept + qsizetype(qMax<qint64>(got, 0)));
        if (got < 0 && stream.error() != QFileDevice::NoError)
            return refuse(FileProblem::Unreadable, stream.errorString());
        if (got <= 0)
            break;
        seen += got;
        // Counts the discarded bytes too, which is what ends a stream that never stops by itself.
        if (seen > MaxFileSize)
            return refuseBytes(FileProblem::TooLong, bytes.constData(), bytes.size(), seen);
        // True once only, in the round that completes the header: until then wanted is HeaderSize,
        // so bytes cannot grow past it.
        if (kept < HeaderSize && bytes.size() == HeaderSize) {
            FontFileHeader header;
            // Refused below, from what has been read.
            if (!decodeHeader(bytes.constData(), bytes.size(), &header))
                break;
            // Reserved, not touched: records announced that never come cost
            // address space only.
            wanted = header.fileSize();
            bytes.reserve(qsizetype(wanted));
        }
    }
    const bool parsed = parse(bytes);
    // parse() counted just the bytes kept; the stream's length includes those that followed them.
    byteCount = seen;
    return parsed;
}

bool FontFileData::open(const FilePath &path)
{
    openFailed = false;
    auto opened = std::make_shared<QFile>();
    // Clears what head and byteCount said of an earlier file, and sets openFailed to tell a
    // failure to open from a failure to read.
    const auto refuseOpening = [this](const QString &error) {
        head.clear();
        byteCount = 0;
        openFailed = true;
        return refuse(FileProblem::Unreadable, error);
    };
#ifdef Q_OS_UNIX
    // By its bytes: QFile would take the name as UTF-8 text.
    int handle = -1;
    do {
        // O_CLOEXEC keeps the handle from programs this process starts, and O_NOCTTY keeps a
        // terminal from becoming its controlling one.
        handle = ::open(path.native().constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (handle < 0 && errno == EINTR);
    struct stat info {};
    // Opening a directory for reading succeeds on Unix, so it has to be ruled out here. errno is
    // set after the close, which might change it.
    if (handle >= 0 && ::fstat(handle, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(handle);
        handle = -1;
        errno = EISDIR;
    }
    if (handle < 0)
        return refuseOpening(qt_error_string(errno));
    // From success on the QFile closes the handle; until then it has to be closed by hand.
    if (!opened->open(handle, QIODevice::ReadOnly | QIODevice::Unbuffered,
                      QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return refuseOpening(opened->errorString());
    }
#else
    opened->setFileName(QFile::decodeName(path.native()));
    if (!opened->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return refuseOpening(opened->errorString());
#endif
    // A sequential source has no size to check and cannot be read at an offset, so its records are
    // held in memory instead.
    if (opened->isSequential())
        return readStream(*opened);
    const qint64 size = opened->size();
    char first[HeaderSize];
    // Capped at the size of the buffer. A shorter file passes its true length on, and
    // decodeHeader() refuses it by that.
    const qint64 got = size < HeaderSize ? size : HeaderSize;
    // Cleared so that systemError() can tell a failed call from a file that merely ended early.
    errno = 0;
    if (!readAt(*opened, 0, first, got))
        return refuse(FileProblem::Unreadable, systemError());
    FontFileHeader parsed;
    if (!decodeHeader(first, got, &parsed))
        return refuseBytes(headerProblem(first, got), first, got, size);
    if (size < parsed.fileSize())
        return refuseBytes(FileProblem::Truncated, first, got, size);
    if (holdsControlCodes(parsed))
        return refuseBytes(FileProblem::ControlCodes, first, got, size);
    QByteArray read;
    errno = 0;
    // Read into a local first: the members change only below, once nothing can be refused any
    // more.
    if (!readPrefixes(*opened, parsed, &read))
        return refuse(FileProblem::Unreadable, systemError());
    data.clear();
    // The pixels stay on disk and are read when asked for, so the file is kept open.
    file = std::move(opened);
    prefixes = read;
    fileHeader = parsed;
    head = QByteArray(first, HeaderSize);
    byteCount = size;
    refusal = FileProblem::None;
    readError.clear();
    return true;
}

bool FontFileData::readBytes(qint64 offset, char *out, qint64 size) const
{
    // A range that is not wholly readable is refused before out is touched.
    if (offset < 0 || size < 0 || offset + size > readableSize())
        return false;
    if (file)
        return readAt(*file, offset, out, size);
    std::memcpy(out, data.constData() + offset, size_t(size));
    return true;
}

// out needs room for recordSize() bytes.
bool FontFileData::readRecord(int code, char *out) const
{
    if (!inRange(code))
        return false;
    const qint64 size = fileHeader.recordSize();
    const qint64 offset = HeaderSize + qint64(code - fileHeader.startChar) * size;
    if (file)
        return readAt(*file, offset, out, size);
    std::memcpy(out, data.constData() + offset, size_t(size));
    return true;
}

quint8 FontFileData::status(int code) const
{
    if (!inRange(code))
        return StatusNone;
    const qint64 index = code - fileHeader.startChar;
    // Answered from memory, without a disk access. With startChar 32, code 65 has index 33 and its
    // two bytes start at 66.
    if (file)
        return getU8(prefixes.constData(), int(2 * index + RecordStatusOffset));
    return getU8(data.constData() + HeaderSize + index * fileHeader.recordSize(), RecordStatusOffset);
}

quint8 FontFileData::charWidth(int code) const
{
    if (!inRange(code))
        return 0;
    const qint64 index = code - fileHeader.startChar;
    if (file)
        return getU8(prefixes.constData(), int(2 * index + RecordWidthOffset));
    return getU8(data.constData() + HeaderSize + index * fileHeader.recordSize(), RecordWidthOffset);
}

CharRecord FontFileData::record(int code) const
{
    CharRecord record;
    // A code outside the range and a record that cannot be read both give a default CharRecord.
    if (!inRange(code))
        return record;
    QByteArray raw(fileHeader.recordSize(), Qt::Uninitialized);
    if (!readRecord(code, raw.data()))
        return record;
    record.status = getU8(raw.constData(), RecordStatusOffset);
    record.charWidth = getU8(raw.constData(), RecordWidthOffset);
    record.pixels = raw.mid(RecordPixelsOffset);
    return record;
}

// Undoes writeRecord(): the cell is placed at (trimLeft, trimTop), so the image has the untrimmed
// coordinates, with white margins at the left and top. A code outside the range gives a white
// image, a failed read a null one.
QImage FontFileData::recordImage(int code, QImage::Format format) const
{
    const FontFileHeader &h = fileHeader;
    const bool gray = format == QImage::Format_Grayscale8;
    // Any format but Grayscale8 gives RGB32, so the loop below has two pixel layouts to write.
    QImage image(h.cellWidth + h.trimLeft, h.cellHeight + h.trimTop,
                 gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull())
        return image;
    setGlyphResolution(image);
    fillWhite(image);
    if (!inRange(code))
        return image;
    QByteArray raw(h.recordSize(), Qt::Uninitialized);
    if (!readRecord(code, raw.data()))
        return QImage();
    const auto *pixels = reinterpret_cast<const quint8 *>(raw.constData() + RecordPixelsOffset);
    for (int y = 0; y < h.cellHeight; ++y) {
        uchar *line = image.scanLine(h.trimTop + y);
        for (int x = 0; x < h.cellWidth; ++x) {
            // The same row-by-row numbering as when writing: in a cell 5 wide, x = 2 and y = 1 is
            // position 7, the low nibble of byte 3.
            const int level = grayForInk(packedInk(pixels, h.cellWidth * y + x));
            if (gray)
                line[h.trimLeft + x] = uchar(level);
            else
                reinterpret_cast<QRgb *>(line)[h.trimLeft + x] = qRgb(level, level, level);
        }
    }
    return image;
}

} // namespace vkf
