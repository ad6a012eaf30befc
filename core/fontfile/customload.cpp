#include "core/fontfile/customload.h"

#include "core/fontfile/vkfmemory.h"

#include <new>
#include <vector>

namespace vkf {

namespace {

bool wanted(quint8 status, bool everyCharacter)
{
    return (status & StatusCustomBit) || (everyCharacter && (status & StatusPresentBit));
}

} // namespace

CustomLoad loadCustomChars(const FontFileData &file, bool everyCharacter)
{
    const FontFileHeader &h = file.header();
    CustomLoad load;
    load.cell = QSize(h.cellWidth + h.trimLeft + h.trimRight, h.cellHeight + h.trimTop + h.trimBottom);
    // A record of a cell without area holds no pixel: nothing custom to keep,
    // and its null picture is no failed allocation.
    if (h.cellWidth + h.trimLeft == 0 || h.cellHeight + h.trimTop == 0)
        return load;
    std::vector<int> codes;
    try {
        for (int code = h.startChar; code < h.endChar; ++code) {
            if (wanted(file.status(code), everyCharacter))
                codes.push_back(code);
        }
    } catch (const std::bad_alloc &) {
        load.problem = LoadProblem::OutOfMemory;
        return load;
    }
    load.count = int(codes.size());
    // Read at the trimmed size, then fitted to the cell, which is never smaller.
    const qint64 each = customImageBytes(load.cell.width(), load.cell.height());
    load.bytes = load.count * each;
    load.limit = customMemoryLimit();
    if (load.bytes > load.limit) {
        load.problem = LoadProblem::TooMuchMemory;
        return load;
    }
    try {
        load.chars.reserve(std::size_t(load.count));
        for (const int code : codes) {
            checkAllocation(each);
            LoadedChar loaded;
            loaded.code = code;
            loaded.width = file.charWidth(code);
            loaded.image = file.recordImage(code, QImage::Format_Grayscale8);
            if (loaded.image.isNull()) {
                // Null for want of memory, or for a record that could not be read.
                QByteArray record(h.recordSize(), Qt::Uninitialized);
                load.problem = file.readRecord(code, record.data()) ? LoadProblem::OutOfMemory
                                                                    : LoadProblem::Unreadable;
                load.chars.clear();
                return load;
            }
            load.chars.push_back(std::move(loaded));
        }
    } catch (const std::bad_alloc &) {
        load.chars.clear();
        load.problem = LoadProblem::OutOfMemory;
    }
    return load;
}

} // namespace vkf
