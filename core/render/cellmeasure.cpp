/*
 * Finds the largest width and height among the characters of a code range. measured() first
 * reduces the range to the codes the font has, then splits that list into runs, measures them with
 * measureCodes(), on pool threads if it may, and merges the results in code order. CellCache
 * stands in front of this and keeps recent results, the latest at the front.
 */
#include "core/render/cellmeasure.h"

#include "core/render/glyph.h"

#include "core/fontfile/threadhandover.h"

#include <QFontDatabase>

#include <vector>

#include <algorithm>

// pointSize() is -1 for a font sized in pixels, and the pixel size then stands in. With a strike
// the raw font stays unset, which has() allows for by asking the strike first.
GlyphPresence::GlyphPresence(const QFont &font)
    : strike(bitmapStrike(font, font.pointSize() > 0 ? font.pointSize() : font.pixelSize()))
{
    if (!strike) {
        raw = rawFaceOf(font, font.pointSize() > 0 ? font.pointSize() : font.pixelSize());
        coverage = FaceCoverage::of(raw);
    }
}

namespace {

// Below this many characters a thread of its own costs more than it saves:
// it opens the font afresh.
constexpr std::size_t CodesPerThread = 512;

// The largest of the codes [first, last) of codes, the first of each kept.
MeasuredCell measureCodes(const QFont &font, int pointSize, bool antialias, const int *first,
                          const int *last, const std::shared_ptr<ShapedGlyphs> &shapes)
{
    MeasuredCell cell;
    GlyphMeasurer measurer(font, pointSize, antialias);
    if (shapes)
        measurer.keepShapes(shapes);
    for (const int *code = first; code != last; ++code) {
        const QSize size = measurer.measure(*code);
        // Strictly larger, so the first code wins a tie: widths 7, 9, 9 record the second code.
        // Since the cell starts at -1, even a width of 0 sets a code.
        if (size.width() > cell.size.width()) {
            cell.size.setWidth(size.width());
            cell.widestCode = *code;
        }
        if (size.height() > cell.size.height()) {
            cell.size.setHeight(size.height());
            cell.tallestCode = *code;
        }
    }
    return cell;
}

MeasuredCell measured(const QFont &font, int pointSize, int start, int end, bool antialias,
                      const QBitArray &leftOut, std::shared_ptr<ShapedGlyphs> *shapes,
                      QThreadPool *helpers = nullptr)
{
    std::vector<int> codes;
    {
        const GlyphPresence presence(font);
        for (int code = start; code < end; ++code) {
            // The bit first: a set leaves out most codes, and asking the face costs more.
            if (!inCodeSet(leftOut, code) && presence.has(code))
                codes.push_back(code);
        }
    }
    std::shared_ptr<ShapedGlyphs> kept;
    if (shapes) {
        // Made with the same glyphFont() call as GlyphRenderer's drawing font, which useShapes()
        // checks for. The arrays are grown to the end of the range before any helper starts,
        // because set() would otherwise resize them while other threads write.
        if (!*shapes)
            *shapes = std::make_shared<ShapedGlyphs>(glyphFont(font, pointSize, antialias));
        (*shapes)->reserve(end);
        kept = *shapes;
    }
    // 1600 codes give 1600 / 512 = 3, less one for the calling thread: two helpers, three threads.
    // Below 1024 codes the calling thread works alone, and an empty list's -1 is raised to 0.
    const int threads =
        helpers ? 1 + qBound(0, int(codes.size() / CodesPerThread) - 1, helpers->maxThreadCount())
                : 1;
    // Each thread its own run of codes; the runs in code order then keep
    // the first code of the largest size.
    std::vector<MeasuredCell> parts(static_cast<std::size_t>(threads));
    // The end of one run is the start of the next, so no code is skipped or measured twice: 1600
    // codes on three threads split at 0, 533, 1066 and 1600.
    const auto part = [&](int t) {
        return codes.data() + codes.size() * std::size_t(t) / std::size_t(threads);
    };
    // Shared with the tasks by value: a helper may still be inside release() when the wait below
    // ends and this function returns.
    const auto finished = std::make_shared<vkf::HandOverSemaphore>();
    for (int t = 1; t < threads; ++t) {
        MeasuredCell *into = &parts[std::size_t(t)];
        const int *first = part(t);
        const int *last = part(t + 1);
        // Changing the size and back detaches the copy from the caller's shared font data before
        // the helper gets it.
        const QFont own = fontOfItsOwn(font);
        vkf::startInPool(*helpers, [=] {
            *into = measureCodes(own, pointSize, antialias, first, last, kept);
            finished->release();
        });
    }
    parts[0] = measureCodes(font, pointSize, antialias, part(0), part(1), kept);
    // The helpers hold plain pointers into codes and parts, so neither may be resized or go away
    // before this wait is over.
    finished->acquire(threads - 1);
    MeasuredCell cell;
    for (const MeasuredCell &p : parts) {
        if (p.size.width() > cell.size.width()) {
            cell.size.setWidth(p.size.width());
            cell.widestCode = p.widestCode;
        }
        if (p.size.height() > cell.size.height()) {
            cell.size.setHeight(p.size.height());
            cell.tallestCode = p.tallestCode;
        }
    }
    return cell;
}

} // namespace

MeasuredCell measureCellOf(const QFont &font, int pointSize, int start, int end, bool antialias,
                           const QBitArray &leftOut)
{
    return measured(font, pointSize, start, end, antialias, leftOut, nullptr);
}

MeasuredCell measureCellOf(const QFont &font, int pointSize, int start, int end, bool antialias,
                           const QBitArray &leftOut, std::shared_ptr<ShapedGlyphs> &shapes,
                           QThreadPool *helpers)
{
    return measured(font, pointSize, start, end, antialias, leftOut, &shapes, helpers);
}

QSize measureCell(const QFont &font, int pointSize, int start, int end, bool antialias,
                  const QBitArray &leftOut)
{
    return measureCellOf(font, pointSize, start, end, antialias, leftOut).size;
}

QSize CellCache::cell(const QFont &font, int pointSize, int start, int end, bool antialias,
                      const QBitArray &leftOut)
{
    // The key serves for comparing and storing; the measurement below still gets the font as it
    // was given.
    QFont key = font;
    key.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::NoFontMerging));
    // The placeholder entry, there so that latest() has a front to return, must not match a
    // request.
    for (auto it = entries.begin(); !empty && it != entries.end(); ++it) {
        if (key == it->font && pointSize == it->pointSize && start == it->start && end == it->end
            && antialias == it->antialias && leftOut == it->leftOut) {
            // Moves the hit to the front for latest() and keeps the others in order: a, b, c with
            // a hit on c becomes c, a, b.
            std::rotate(entries.begin(), it, it + 1);
            return entries.front().measured.size;
        }
    }
    Entry entry{key, pointSize, start, end, antialias, leftOut,
                measureCellOf(font, pointSize, start, end, antialias, leftOut)};
    if (empty)
        entries.clear();
    empty = false;
    entries.push_front(std::move(entry));
    // The back holds the entry unused for longest, so a fifth different request drops that one.
    if (entries.size() > Kept)
        entries.pop_back();
    return entries.front().measured.size;
}
