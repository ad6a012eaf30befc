/*
 * Computes where each code's cell lies on a picture of a font file's characters, and turns an
 * edited picture back into changed records. sheetLayout() lists the rows, and the SheetLayout
 * methods derive the pixel geometry from them. readSheet() needs that same layout again: it takes
 * it from the text note that sheetNote() composes, or else works it out from the picture's size.
 * It then compares each cell with the stored record and collects the differences in ascending code
 * order. writeFileWithChanges() and fileWithChanges() rely on that order when they merge the
 * changes into a copy of the file.
 */
#include "core/fontfile/sheet.h"

#include "core/fontfile/filestream.h"
#include "core/render/gray.h"

#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace vkf {

namespace {

// Either bit is enough: a record counts as a character whether it is marked present or custom.
bool holds(const FontFileData &file, int code)
{
    return file.status(code) & (StatusPresentBit | StatusCustomBit);
}

// The nearest of the levels a record's ink reads back as.
int nearestInk(int gray)
{
    // The strict comparison keeps the lower ink when two levels are equally near. The result is 0
    // to 7, so it fits the four bits a pixel has in a record.
    int best = 0;
    for (int ink = 1; ink < 8; ++ink) {
        if (std::abs(gray - grayForInk(ink)) < std::abs(gray - grayForInk(best)))
            best = ink;
    }
    return best;
}

QString describe(const SheetLayout &l)
{
    return QStringLiteral("%1 x %2 pixels for codes %3 up to %4 at scale %5%6 (%7 rows)")
        .arg(l.width())
        .arg(l.height())
        .arg(l.request.first)
        .arg(l.request.end)
        .arg(l.request.scale)
        .arg(l.request.everyRow ? QStringLiteral(", every row") : QString())
        .arg(l.rows.size());
}

} // namespace

qint64 SheetLayout::width() const
{
    // Widened to 64 bits before multiplying, so a large cell and scale cannot overflow an int
    // here.
    return 2 * SheetMargin + SheetLabelWidth + SheetGap + qint64(SheetCodesPerRow) * columnPitch();
}

qint64 SheetLayout::height() const
{
    return 2 * SheetMargin + qint64(rows.size()) * rowPitch();
}

// Gives the cell's pixels alone, without the gap to its neighbour. row is an index into rows, not
// a code divided by the row length, since empty rows may be left out.
QRect SheetLayout::cellBox(int row, int column) const
{
    return QRect(SheetMargin + SheetLabelWidth + SheetGap + column * columnPitch(),
                 SheetMargin + row * rowPitch(), cellWidth * request.scale, cellHeight * request.scale);
}

QRect SheetLayout::labelBox(int row) const
{
    return QRect(SheetMargin, SheetMargin + row * rowPitch(), SheetLabelWidth, rowPitch() - SheetGap);
}

int SheetLayout::rowsThatFit() const
{
    // Rounds down, so a row that would fit only in part is not counted.
    return int((MaxSheetSide - 2 * SheetMargin) / rowPitch());
}

// Rows start at request.first and step from there, so they are not aligned to multiples of
// SheetCodesPerRow. end is exclusive.
SheetLayout sheetLayout(const FontFileData &file, const SheetRequest &request)
{
    SheetLayout layout;
    layout.request = request;
    layout.cellWidth = file.header().cellWidth;
    layout.cellHeight = file.header().cellHeight;
    for (int first = request.first; first < request.end; first += SheetCodesPerRow) {
        const int last = qMin(first + SheetCodesPerRow, request.end);
        bool empty = true;
        for (int code = first; code < last && empty; ++code)
            empty = !holds(file, code);
        // The row that reaches the end of the range is kept even when empty, so a range that is
        // not empty yields at least one row.
        if (!empty || request.everyRow || last == request.end)
            layout.rows << first;
    }
    return layout;
}

// The text must keep matching the pattern in parseSheetNote(). It records whether empty rows were
// left out but not which ones: readSheet() finds them again from the file, and its size check
// refuses a sheet whose row count no longer agrees.
QString sheetNote(const SheetLayout &l)
{
    return QStringLiteral("vkf-sheet cell=%1x%2 codes=%3-%4 scale=%5 rows=%6")
        .arg(l.cellWidth)
        .arg(l.cellHeight)
        .arg(l.request.first)
        .arg(l.request.end)
        .arg(l.request.scale)
        .arg(l.request.everyRow ? QStringLiteral("all") : QStringLiteral("shown"));
}

bool parseSheetNote(const QString &note, SheetRequest *request, QSize *cell)
{
    // The digit counts bound each number, so the toInt() calls below cannot overflow. The pattern
    // does not check that the values make sense, such as first below end or a scale above zero;
    // readSheet() does that.
    static const QRegularExpression form(QStringLiteral(
        "^vkf-sheet cell=(\\d{1,3})x(\\d{1,3}) codes=(\\d{1,5})-(\\d{1,5}) scale=(\\d{1,2}) rows=(all|shown)$"));
    const QRegularExpressionMatch match = form.match(note.trimmed());
    // The outputs are written only after a match, so the caller's values survive a failed parse.
    if (!match.hasMatch())
        return false;
    *cell = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    request->first = match.captured(3).toInt();
    request->end = match.captured(4).toInt();
    request->scale = match.captured(5).toInt();
    request->everyRow = match.captured(6) == QLatin1String("all");
    return true;
}

QString sheetRowLabel(int code)
{
    // The hexadecimal part is padded to four digits: 65 gives "65 (0x0041)".
    return QStringLiteral("%1 (0x%2)").arg(code).arg(code, 4, 16, QLatin1Char('0'));
}

// On success problem stays unset and changes holds the new records in ascending code order, an
// order the functions that write the file depend on. fallback is used only when the picture
// carries no note that parses.
SheetReadBack readSheet(const FontFileData &file, const QImage &sheet, const SheetRequest *fallback)
{
    const FontFileHeader &h = file.header();
    SheetReadBack result;
    // Clears the changes gathered so far, so a refusal halfway through the sheet never hands back
    // part of an edit.
    auto refuse = [&result](const QString &problem) {
        result.problem = problem;
        result.changes.clear();
        return result;
    };
    if (sheet.isNull())
        return refuse(QStringLiteral("the sheet is no picture that can be read"));

    // The layout: the sheet's own note, else the one asked for or found.
    SheetRequest noted;
    QSize notedCell;
    if (parseSheetNote(sheet.text(QString::fromLatin1(SheetNoteKey)), &noted, &notedCell)) {
        // A note can come from a sheet of another font, whose cells would be cut up at the wrong
        // places.
        if (notedCell != QSize(h.cellWidth, h.cellHeight))
            return refuse(QStringLiteral("the sheet shows cells of %1 x %2 pixels, but the file's are %3 x %4")
                              .arg(notedCell.width()).arg(notedCell.height()).arg(h.cellWidth).arg(h.cellHeight));
        // Both ends are exclusive, so noted.end may equal endChar. This also turns away an empty
        // range and a scale outside 1 to MaxSheetScale.
        if (noted.first < h.startChar || noted.end > h.endChar || noted.first >= noted.end || noted.scale < 1
            || noted.scale > MaxSheetScale)
            return refuse(QStringLiteral("the sheet shows codes %1 up to %2, but the file holds %3 up to %4")
                              .arg(noted.first).arg(noted.end).arg(h.startChar).arg(h.endChar));
        result.layout = sheetLayout(file, noted);
    } else {
        QList<SheetRequest> candidates;
        const SheetRequest base = fallback ? *fallback : SheetRequest{h.startChar, h.endChar, 1, false};
        // The width is split into a part that does not depend on the scale and a part that grows
        // with it. A sheet that is 3 * perScale wider than fixed has scale 3; a remainder means no
        // whole scale fits and leaves 0, which is refused below.
        const qint64 fixed = 2 * SheetMargin + SheetLabelWidth + SheetGap + qint64(SheetCodesPerRow) * SheetGap;
        const qint64 perScale = qint64(SheetCodesPerRow) * h.cellWidth;
        int scale = perScale > 0 && (sheet.width() - fixed) % perScale == 0
                        ? int((sheet.width() - fixed) / perScale)
                        : 0;
        // With cells of no width the picture's width says nothing about the scale, so the
        // requested one is taken.
        if (perScale == 0)
            scale = base.scale;
        if (scale < 1 || scale > MaxSheetScale) {
            SheetLayout expected = sheetLayout(file, SheetRequest{base.first, base.end, 2, base.everyRow});
            return refuse(QStringLiteral("the sheet is %1 pixels wide, which fits no scale of the file's "
                                         "cells of %2 x %3 (at scale 2 a sheet is %4 wide)")
                              .arg(sheet.width()).arg(h.cellWidth).arg(h.cellHeight).arg(expected.width()));
        }
        SheetRequest asked = base;
        asked.scale = scale;
        candidates << asked;
        // Without a fallback nothing tells whether empty rows were shown, so both forms are tried
        // and the height decides. If both have the same height, no row was left out and the two
        // layouts list the same rows.
        if (!fallback) {
            asked.everyRow = true;
            candidates << asked;
        }
        bool found = false;
        for (const SheetRequest &candidate : candidates) {
            const SheetLayout layout = sheetLayout(file, candidate);
            if (layout.height() == sheet.height()) {
                result.layout = layout;
                found = true;
                break;
            }
        }
        if (!found)
            return refuse(QStringLiteral("the sheet is %1 x %2 pixels and records no layout, but a sheet of "
                                         "the file is %3; give the codes it shows with --range, and --all if "
                                         "it shows every row")
                              .arg(sheet.width()).arg(sheet.height()).arg(describe(sheetLayout(file, candidates.first()))));
    }
    const SheetLayout &layout = result.layout;
    // The pixel loop below indexes scan lines without checking bounds, so it depends on the
    // picture having exactly the layout's size.
    if (layout.width() != sheet.width() || layout.height() != sheet.height())
        return refuse(QStringLiteral("the sheet is %1 x %2 pixels, but its layout needs %3")
                          .arg(sheet.width()).arg(sheet.height()).arg(describe(layout)));

    // The loop reads each line as QRgb values with plain, not premultiplied, alpha, which this
    // format provides. A null image means the conversion failed.
    const QImage image = sheet.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return refuse(QStringLiteral("there is not enough memory to read the sheet"));
    const int scale = layout.request.scale;
    const int blockArea = scale * scale;
    const int pixels = h.cellWidth * h.cellHeight;
    std::vector<uchar> levels(std::size_t(qMax(pixels, 0)));
    QByteArray record(h.recordSize(), '\0');
    for (int row = 0; row < layout.rows.size(); ++row) {
        for (int column = 0; column < SheetCodesPerRow; ++column) {
            const int code = layout.rows.at(row) + column;
            if (code >= layout.request.end)
                break;
            const QRect box = layout.cellBox(row, column);
            // An absent character's cell is told apart by SheetBackground: it stays absent only if
            // every pixel of the cell still has that exact colour.
            const bool present = holds(file, code);
            bool background = true;
            for (int y = 0; y < h.cellHeight; ++y) {
                for (int x = 0; x < h.cellWidth; ++x) {
                    int sum = 0;
                    bool allBackground = true;
                    for (int by = 0; by < scale; ++by) {
                        const auto *line = reinterpret_cast<const QRgb *>(
                            image.constScanLine(box.top() + y * scale + by)) + box.left() + x * scale;
                        for (int bx = 0; bx < scale; ++bx) {
                            const QRgb p = line[bx];
                            allBackground = allBackground && p == SheetBackground;
                            const int alpha = qAlpha(p);
                            // Lays the pixel over white, rounding to nearest: gray 0 at alpha 128
                            // gives (0 + 32385 + 127) / 255 = 127.
                            sum += (grayLevel(p) * alpha + 255 * (255 - alpha) + 127) / 255;
                        }
                    }
                    background = background && allBackground;
                    // One font pixel is the rounded mean of its scale x scale block. At scale 2,
                    // grays 0, 0, 255 and 255 give (510 + 2) / 4 = 128. In an absent character's
                    // cell, untouched background is no ink rather than the ink nearest to its
                    // gray.
                    levels[std::size_t(y * h.cellWidth + x)] =
                        uchar(!present && allBackground ? 0 : nearestInk((sum + blockArea / 2) / blockArea));
                }
            }
            if (!present && background) {
                ++result.unchanged;
                continue;
            }
            record.fill('\0');
            if (present && !file.readRecord(code, record.data()))
                return refuse(QStringLiteral("the record of code %1 cannot be read").arg(code));
            const auto *stored = reinterpret_cast<const uchar *>(record.constData()) + RecordPixelsOffset;
            // The comparison is made on ink levels, not colours, so small shifts of gray that
            // round to the same ink are no change. An absent character that was drawn on starts as
            // different, whatever its pixels.
            bool same = present;
            for (int n = 0; n < pixels && same; ++n)
                same = packedInk(stored, n) == levels[std::size_t(n)];
            if (same) {
                ++result.unchanged;
                continue;
            }
            SheetChange change;
            change.code = code;
            change.record = QByteArray(h.recordSize(), '\0');
            // An edited character becomes custom. It keeps its stored width, since the sheet gives
            // no new one; a new character gets the full cell width.
            change.record[RecordStatusOffset] = char(StatusCustom);
            change.record[RecordWidthOffset] = present ? record[RecordWidthOffset] : char(h.cellWidth);
            auto *out = reinterpret_cast<uchar *>(change.record.data()) + RecordPixelsOffset;
            // Two pixels share a byte, the first in the high half: inks 5 and 3 give 0x53. Rows
            // follow on without padding, so with an odd width a row can begin in a low half. The
            // OR needs the record to start as zeros.
            for (int n = 0; n < pixels; ++n)
                out[n / 2] |= uchar(n % 2 == 0 ? levels[std::size_t(n)] << 4 : levels[std::size_t(n)]);
            result.changes.push_back(std::move(change));
        }
    }
    return result;
}

// Streams the header and then one record per code, taken from changes where there is one. changes
// must ascend by code, and each record must be recordSize() long, or all later records would
// shift. On false, the bytes already appended stay in the stream. finish() is not called here.
bool writeFileWithChanges(FileStream &out, const FontFileData &file, const std::vector<SheetChange> &changes)
{
    const FontFileHeader &h = file.header();
    const QByteArray header = encodeHeader(h);
    if (!out.append(header.constData(), header.size()))
        return false;
    QByteArray record(h.recordSize(), '\0');
    std::size_t next = 0;
    for (int code = h.startChar; code < h.endChar; ++code) {
        // Passes over changes for codes already written or below startChar. If a code appears
        // twice, its first change is used and the second is skipped here at the next code.
        while (next < changes.size() && changes[next].code < code)
            ++next;
        if (next < changes.size() && changes[next].code == code) {
            if (!out.append(changes[next].record.constData(), changes[next].record.size()))
                return false;
            continue;
        }
        if (!file.readRecord(code, record.data()))
            return false;
        // An empty record: a hole where the stream can leave one.
        if (std::all_of(record.cbegin(), record.cend(), [](char c) { return c == 0; })) {
            if (!out.appendZeros(record.size()))
                return false;
            continue;
        }
        if (!out.append(record.constData(), record.size()))
            return false;
    }
    return true;
}

// The same merge in memory, with the same demands on changes. Empty records are copied like any
// other.
QByteArray fileWithChanges(const FontFileData &file, const std::vector<SheetChange> &changes)
{
    const FontFileHeader &h = file.header();
    QByteArray out = encodeHeader(h);
    out.reserve(qsizetype(h.fileSize()));
    QByteArray record(h.recordSize(), '\0');
    std::size_t next = 0;
    for (int code = h.startChar; code < h.endChar; ++code) {
        while (next < changes.size() && changes[next].code < code)
            ++next;
        if (next < changes.size() && changes[next].code == code) {
            out += changes[next].record;
            continue;
        }
        // A finished file holds at least its header, so the caller can tell an empty array as
        // failure.
        if (!file.readRecord(code, record.data()))
            return QByteArray();
        out += record;
    }
    return out;
}

QImage readSheetPicture(const QString &path, QString *problem)
{
    QImageReader reader(path);
    // In Qt 6 this is a static setting: it applies to every QImageReader in the process, not just
    // this one.
    reader.setAllocationLimit(MaxSheetReadMB);
    // Asked before decoding, so an oversized picture is turned away before its pixels are
    // allocated. At 4 bytes a pixel, each MB of the limit allows 262144 pixels. A format that does
    // not report its size gives an invalid one and is left to the reader's own limit.
    const QSize size = reader.size();
    // As the picture is held while it is read back: 32 bits a pixel.
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > qint64(MaxSheetReadMB) << 20) {
        *problem = QStringLiteral("its picture of %1 x %2 pixels would take more than %3 MB")
                       .arg(size.width()).arg(size.height()).arg(MaxSheetReadMB);
        return QImage();
    }
    // problem is set only when the returned image is null.
    QImage sheet = reader.read();
    if (sheet.isNull())
        *problem = reader.errorString();
    return sheet;
}

} // namespace vkf
