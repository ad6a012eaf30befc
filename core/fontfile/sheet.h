#pragma once

// The sheet: every code of a font file in a grid, ten to a row as in the
// editor's table, each row labelled with its first code (vkftool sheet
// draws it, core/lcd/sheetimage.h). Its layout is arithmetic on the file's
// header alone, so that a sheet edited elsewhere can be read back onto the
// characters.

#include "core/fontfile/vkfformat.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

#include <vector>

namespace vkf {

class FileStream;

constexpr int SheetCodesPerRow = 10;
constexpr int SheetMargin = 8;
constexpr int SheetGap = 6;
// Room for "65535 (0xffff)", whatever font the labels get.
constexpr int SheetLabelWidth = 104;
constexpr int SheetLabelHeight = 16;
constexpr int MaxSheetScale = 16;
// Lets white cell pixels stand out; empty codes show it alone.
constexpr QRgb SheetBackground = 0xffd8d8d8;
// The PNG text entry that records a sheet's layout.
constexpr const char *SheetNoteKey = "Comment";

// What a sheet shows: the codes [first, end) of the file, each pixel as a
// scale x scale block, and the rows of only empty codes too or not.
struct SheetRequest
{
    int first = 0;
    int end = 0;
    int scale = 2;
    bool everyRow = false;
};

struct SheetLayout
{
    SheetRequest request;
    int cellWidth = 0;
    int cellHeight = 0;
    QList<int> rows; // the first code of every row shown

    int columnPitch() const { return cellWidth * request.scale + SheetGap; }
    int rowPitch() const { return qMax(cellHeight * request.scale, SheetLabelHeight) + SheetGap; }
    // The sheet's size; either side may exceed what an image can hold.
    qint64 width() const;
    qint64 height() const;
    // The pixels of a cell, and where its row's label goes.
    QRect cellBox(int row, int column) const;
    QRect labelBox(int row) const;
    // How many rows fit in MaxSheetSide.
    int rowsThatFit() const;
};

constexpr qint64 MaxSheetSide = 32768;

// The rows shown: chunks of ten codes from request.first, those of only
// empty codes left out unless everyRow, the last one always kept, as the
// editor's table does.
SheetLayout sheetLayout(const FontFileData &file, const SheetRequest &request);

// The note a sheet carries of its layout, and its reading.
QString sheetNote(const SheetLayout &layout);
bool parseSheetNote(const QString &note, SheetRequest *request, QSize *cell);

// "62 (0x003e)": a row's label.
QString sheetRowLabel(int code);

// One record the sheet changed, as it is to be written.
struct SheetChange
{
    int code = 0;
    QByteArray record;
};

struct SheetReadBack
{
    QString problem; // why the sheet was refused; empty when read
    SheetLayout layout;
    std::vector<SheetChange> changes; // ascending codes
    int unchanged = 0; // cells shown and left as they are
};

// Reads an edited sheet back onto the file's characters. The layout is the
// one the sheet's note records, else fallback with the scale found from the
// sheet's width, else the whole file's rows shown, else all of them. A cell
// whose pixels read back as its record's stays as it is; any other becomes
// a custom character of its record's width (an empty code's, the cell's),
// each pixel the average of its block quantized to the nearest of the
// eight levels (over white where it is transparent), in an empty code's
// cell the sheet's background white. A sheet of another layout or file is
// refused with the reason.
SheetReadBack readSheet(const FontFileData &file, const QImage &sheet,
                        const SheetRequest *fallback = nullptr);

// A sheet's picture as read from its file: a null picture and the reason
// (naming neither the file) when it cannot be read. A sheet may be larger
// than Qt's image readers take by default (128 MB), up to MaxSheetReadMB.
constexpr int MaxSheetReadMB = 1024;
QImage readSheetPicture(const QString &path, QString *problem);

// The file with the changed records, in memory or streamed.
QByteArray fileWithChanges(const FontFileData &file, const std::vector<SheetChange> &changes);
bool writeFileWithChanges(FileStream &out, const FontFileData &file,
                          const std::vector<SheetChange> &changes);

} // namespace vkf
