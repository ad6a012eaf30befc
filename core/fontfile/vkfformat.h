#pragma once

// The VKD612 font file (.vkf). All integers little-endian.
//
// Header, 149 bytes:
//   offset size field
//        0    4 magic            "VKFT", no terminator
//        4    2 version          105
//        6    1 cellWidth        trimmed cell width
//        7    1 cellHeight       trimmed cell height
//        8    2 startChar        first code of the range
//       10    2 endChar          first code after the range
//       12    1 spaceRight       extra pixels right of each cell
//       13    1 spaceBelow       extra pixels below each cell
//       14    1 borderLeft       x offset of the grid on the screen
//       15    1 borderTop        y offset of the grid on the screen
//       16    1 options          OptionBits
//       17  128 fontDescription  QFont::toString() in Latin-1, zero filled,
//                                cut without terminator at 128 bytes
//      145    1 trimTop
//      146    1 trimBottom
//      147    1 trimLeft
//      148    1 trimRight
//
// Then one record per code of [startChar, endChar), each
// 2 + (cellWidth * cellHeight + 1) / 2 bytes:
//        0    1 status           0 none, 1 from the font, 3 custom
//        1    1 charWidth        0, the cell width, or the proportional width
//        2    n pixels           ink levels 0..7 of the trimmed cell, row by
//                                row, two to a byte, the first of a pair in
//                                the high nibble

#include "core/fontfile/filepath.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>

#include <memory>

namespace vkf {

constexpr char Magic[4] = {'V', 'K', 'F', 'T'};
constexpr int Version = 105;
constexpr int HeaderSize = 149;
constexpr int DescriptionSize = 128;

constexpr int MagicOffset = 0;
constexpr int VersionOffset = 4;
constexpr int CellWidthOffset = 6;
constexpr int CellHeightOffset = 7;
constexpr int StartCharOffset = 8;
constexpr int EndCharOffset = 10;
constexpr int SpaceRightOffset = 12;
constexpr int SpaceBelowOffset = 13;
constexpr int BorderLeftOffset = 14;
constexpr int BorderTopOffset = 15;
constexpr int OptionsOffset = 16;
constexpr int DescriptionOffset = 17;
constexpr int TrimTopOffset = 145;
constexpr int TrimBottomOffset = 146;
constexpr int TrimLeftOffset = 147;
constexpr int TrimRightOffset = 148;

constexpr int RecordStatusOffset = 0;
constexpr int RecordWidthOffset = 1;
constexpr int RecordPixelsOffset = 2;

enum OptionBits : quint8 {
    AntialiasBit = 0x01,
    ProportionalBit = 0x02,
    MergeBit = 0x04,
    SharpenBit = 0x08,
    CenterBit = 0x10,
};

enum Status : quint8 {
    StatusNone = 0,
    StatusFromFont = 1,
    StatusCustom = 3,
};
constexpr quint8 StatusPresentBit = 0x01;
constexpr quint8 StatusCustomBit = 0x02;

struct FontFileHeader
{
    quint8 cellWidth = 0;
    quint8 cellHeight = 0;
    quint16 startChar = 0;
    quint16 endChar = 0;
    quint8 spaceRight = 0;
    quint8 spaceBelow = 0;
    quint8 borderLeft = 0;
    quint8 borderTop = 0;
    quint8 options = 0;
    QByteArray fontDescription; // at most DescriptionSize bytes, no zero byte
    quint8 trimTop = 0;
    quint8 trimBottom = 0;
    quint8 trimLeft = 0;
    quint8 trimRight = 0;

    int codeCount() const { return endChar > startChar ? endChar - startChar : 0; }
    int recordSize() const;
    qint64 fileSize() const;
    QString description() const { return QString::fromLatin1(fontDescription); }
};

// The ink level of pixel n of a record's packed pixels.
inline int packedInk(const uchar *pixels, int n)
{
    return (n % 2 == 0 ? pixels[n / 2] >> 4 : pixels[n / 2]) & 0x07;
}

struct CharRecord
{
    quint8 status = StatusNone;
    quint8 charWidth = 0;
    QByteArray pixels;

    bool isCustom() const { return status & StatusCustomBit; }
    // From the font or custom: anything but an empty record.
    bool holdsCharacter() const { return status & (StatusPresentBit | StatusCustomBit); }
    // The ink level of pixel n, counted row by row through the trimmed cell.
    int ink(int n) const { return packedInk(reinterpret_cast<const uchar *>(pixels.constData()), n); }
};

constexpr int recordSize(int cellWidth, int cellHeight)
{
    return 2 + (cellWidth * cellHeight + 1) / 2;
}

// The longest file a header can announce: 65535 records of a 255 x 255
// cell, 2130870674 bytes. A pipe or a device is read no further.
constexpr qint64 MaxFileSize = HeaderSize + qint64(65535) * recordSize(255, 255);

// The first code a font file holds. Those below are control characters,
// which the editor cannot show or keep: a file holding them is refused
// rather than losing them at its next save.
constexpr int FirstCode = 32;

// A pixel's darkness in eight steps, 0 white to 7 black.
int inkLevel(QRgb pixel);
// The gray level a stored ink level reads back as.
constexpr int grayForInk(int ink)
{
    return 255 - 32 * ink;
}

// The description field: Latin-1 ('?' for what it lacks), cut at 128 bytes.
QByteArray descriptionField(const QString &description);

QByteArray encodeHeader(const FontFileHeader &header);

// Accepts what has at least the header's size, the magic and the version.
// Never reads past size.
bool decodeHeader(const char *data, qint64 size, FontFileHeader *header);

// Appends one record: the pixels of the trimmed cell of cellWidth x
// cellHeight whose top-left corner lies at (trimLeft, trimTop) of the image.
// Positions outside the image are written white.
void appendRecord(QByteArray &out, quint8 status, quint8 charWidth, const QImage &image,
                  int trimLeft, int trimTop, int cellWidth, int cellHeight);

// Writes one record, as appendRecord does, over a record's size of zero
// bytes at record. Where the image is known white outside a rectangle, only
// that rectangle (in image coordinates) is read. With sharpenFirst each
// pixel is stored as sharpenWithin() would leave it.
void writeRecord(char *record, quint8 status, quint8 charWidth, const QImage &image,
                 int trimLeft, int trimTop, int cellWidth, int cellHeight,
                 const QRect &inked = QRect(), bool sharpenFirst = false);

// Appends a record of status 0: all zero bytes.
void appendEmptyRecord(QByteArray &out, int cellWidth, int cellHeight);

// Why bytes are not a font file that can be read.
enum class FileProblem {
    None,
    ShorterThanHeader,
    NoMagic,
    OtherVersion,
    Truncated, // fewer bytes than the header announces
    ControlCodes, // the range holds codes below FirstCode
    TooLong, // a pipe or device that goes on past MaxFileSize
    Unreadable, // the file could not be opened or read
};

// A font file checked before use: the header is valid and every record it
// announces is there. Opened from a file, it reads the header and each
// record's status and width bytes, and a record's pixels only when asked for.
class FontFileData
{
public:
    // Bytes already in memory.
    bool parse(const QByteArray &bytes);
    // A file on disk. A pipe or other sequential device is read as far as
    // its header announces, and counted on to its end, but no further than
    // MaxFileSize; an allocation that fails throws std::bad_alloc.
    bool open(const FilePath &path);
    // Why the latest parse or open refused its bytes.
    FileProblem problem() const { return refusal; }
    // What the system said when the file could not be opened or read.
    QString errorString() const { return readError; }
    // Whether that was at opening the file, rather than reading it.
    bool failedToOpen() const { return openFailed; }
    // Bytes in the file, or in the bytes parsed; after a refusal, those
    // seen, past MaxFileSize for a stream refused as too long.
    qint64 size() const { return byteCount; }
    // The first bytes, up to a header's size, also of refused bytes: what a
    // refusal quotes, never read again.
    const QByteArray &firstBytes() const { return head; }

    const FontFileHeader &header() const { return fileHeader; }
    CharRecord record(int code) const;
    // The status byte alone, without reading the record's pixels.
    quint8 status(int code) const;
    quint8 charWidth(int code) const;

    // The custom image of a record: (cellWidth + trimLeft) x
    // (cellHeight + trimTop), white where the left and top trims were, in
    // RGB32 or, holding the same grays, Grayscale8. Null when the record
    // cannot be read or the image gets no memory.
    QImage recordImage(int code, QImage::Format format = QImage::Format_RGB32) const;

    // A record's bytes; false when they cannot be read.
    bool readRecord(int code, char *out) const;
    // Bytes of the file as they lie in it; false past what can be read (a
    // stream keeps only what its header announces).
    bool readBytes(qint64 offset, char *out, qint64 size) const;
    // The bytes that readBytes() can give: the file's size, or for a stream
    // what its header announces.
    qint64 readableSize() const { return file ? byteCount : data.size(); }

private:
    bool inRange(int code) const { return code >= fileHeader.startChar && code < fileHeader.endChar; }
    bool refuse(FileProblem problem, const QString &error = QString());
    bool refuseBytes(FileProblem problem, const char *bytes, qint64 size, qint64 seen);
    bool readStream(QFile &stream);

    QByteArray data; // when parsed from memory
    std::shared_ptr<QFile> file; // when opened from a file
    QByteArray prefixes; // the status and width bytes of every record, of an opened file
    FontFileHeader fileHeader;
    FileProblem refusal = FileProblem::None;
    QString readError;
    bool openFailed = false;
    QByteArray head;
    qint64 byteCount = 0;
};

} // namespace vkf
