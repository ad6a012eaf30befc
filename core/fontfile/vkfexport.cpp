#include "core/fontfile/vkfexport.h"

#include "core/render/cellmeasure.h"
#include "core/render/glyph.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace vkf {

namespace {

quint8 optionBits(const ExportSettings &s)
{
    quint8 bits = 0;
    if (s.antialias)
        bits |= AntialiasBit;
    if (s.proportional)
        bits |= ProportionalBit;
    if (s.merge)
        bits |= MergeBit;
    if (s.sharpen)
        bits |= SharpenBit;
    if (s.center)
        bits |= CenterBit;
    return bits;
}

} // namespace

ExportProblem exportProblem(const ExportSettings &s)
{
    // -1 is the measurer's answer for a range the font has none of; a cell
    // of zero width (a range of zero-width characters) is still describable.
    if (s.maxCharWidth < 0 || s.maxCharHeight < 0)
        return ExportProblem::NoCell;
    if (s.cellWidth() < 0 || s.cellHeight() < 0 || s.cellWidth() > 255 || s.cellHeight() > 255)
        return ExportProblem::CellTooLarge;
    return ExportProblem::None;
}

FontFileHeader exportHeader(const ExportSettings &s)
{
    FontFileHeader h;
    h.cellWidth = quint8(s.cellWidth());
    h.cellHeight = quint8(s.cellHeight());
    h.startChar = quint16(s.startChar);
    h.endChar = quint16(s.endChar);
    h.spaceRight = quint8(s.spaceRight);
    h.spaceBelow = quint8(s.spaceBelow);
    h.borderLeft = quint8(s.borderLeft);
    h.borderTop = quint8(s.borderTop);
    h.options = optionBits(s);
    h.fontDescription = descriptionField(s.description);
    h.trimTop = quint8(s.trims.top);
    h.trimBottom = quint8(s.trims.bottom);
    h.trimLeft = quint8(s.trims.left);
    h.trimRight = quint8(s.trims.right);
    return h;
}

bool savesCharacter(const CharEntry *chars, const GlyphPresence &presence, int code)
{
    const bool custom = chars && code >= 0 && code < CharStoreSize && chars[code].custom;
    return custom || presence.has(code);
}

RecordMaker::RecordMaker(const ExportSettings &s, const FontFileHeader &header,
                         const CharEntry *chars)
    : s(s),
      cellWidth(header.cellWidth),
      cellHeight(header.cellHeight),
      chars(chars),
      // The stored width is measured with the merge setting, as the files have always had it.
      widthMeasurer(s.font, s.pointSize, s.merge),
      renderer(s.font, s.pointSize, s.maxCharWidth, s.maxCharHeight, s.antialias, s.merge,
               s.sharpen)
{
}

void RecordMaker::write(int code, char *record)
{
    const CharEntry *entry = chars && code >= 0 && code < CharStoreSize ? &chars[code] : nullptr;
    const bool custom = entry && entry->custom;
    const QImage image = custom ? *entry->image : renderer.render(code);
    int width = cellWidth;
    if (s.proportional) {
        const int own = custom ? entry->width : widthMeasurer.measure(code).width();
        width = quint8(own);
        if (width > cellWidth)
            width = cellWidth;
    }
    writeRecord(record, custom ? StatusCustom : StatusFromFont, quint8(width), image, s.trims.left,
                s.trims.top, cellWidth, cellHeight);
}

namespace {

// The codes whose records hold a character: custom, or drawn from the font.
std::vector<int> codesWithCharacters(const ExportSettings &s, const FontFileHeader &header,
                                     const CharEntry *chars)
{
    std::vector<int> codes;
    const GlyphPresence presence(s.font);
    const int end = header.startChar + header.codeCount();
    for (int code = header.startChar; code < end; ++code) {
        if (savesCharacter(chars, presence, code))
            codes.push_back(code);
    }
    return codes;
}

// Below this many characters per thread a helper costs more than it saves:
// a new one opens the font afresh.
constexpr std::size_t CodesPerThread = 512;
constexpr std::size_t CodesPerTask = 64;
constexpr int MaxHelpers = 3;

int helperCount(const QThreadPool *helpers, std::size_t codes)
{
    if (!helpers)
        return 0;
    const int useful = int(codes / CodesPerThread) - 1;
    return qBound(0, useful, helpers->maxThreadCount());
}

} // namespace

void keepExportHelpers(QThreadPool &pool)
{
    pool.setExpiryTimeout(-1);
    // The calling thread draws too. More than four in all made no save
    // faster, and each thread keeps glyphs of its own.
    pool.setMaxThreadCount(qBound(0, QThread::idealThreadCount() - 1, MaxHelpers));
}

QByteArray exportFontFile(const ExportSettings &s, const CharEntry *chars, QThreadPool *helpers)
{
    const FontFileHeader header = exportHeader(s);
    // Every record starts as an empty one, all zero bytes.
    QByteArray out(qsizetype(header.fileSize()), '\0');
    const QByteArray head = encodeHeader(header);
    std::memcpy(out.data(), head.constData(), size_t(head.size()));
    char *const records = out.data() + HeaderSize;

    // Records have fixed places, so the threads fill them in any order.
    const std::vector<int> codes = codesWithCharacters(s, header, chars);
    std::atomic<std::size_t> nextTask{0};
    const auto work = [&] {
        // One maker per thread: Qt's font engines belong to the thread that made them.
        RecordMaker maker(s, header, chars);
        for (;;) {
            const std::size_t first = nextTask.fetch_add(CodesPerTask);
            if (first >= codes.size())
                return;
            const std::size_t last = qMin(first + CodesPerTask, codes.size());
            for (std::size_t i = first; i < last; ++i) {
                const int code = codes[i];
                maker.write(code, records + qsizetype(code - header.startChar) * header.recordSize());
            }
        }
    };
    const int helping = helperCount(helpers, codes.size());
    // Not the pool's waitForDone(): it would end the threads, and their fonts
    // with them. Shared, since a helper may still be inside release() when
    // this thread has acquired.
    const auto done = std::make_shared<QSemaphore>();
    for (int i = 0; i < helping; ++i) {
        helpers->start([&work, done] {
            work();
            done->release();
        });
    }
    work();
    done->acquire(helping);
    return out;
}

FileDestination::FileDestination(const QString &path)
{
    const QFileInfo target(path);
    direct = target.exists() && !target.isFile() && !target.isDir();
    if (direct)
        file = std::make_unique<QFile>(path);
    else
        file = std::make_unique<QSaveFile>(path);
}

FileDestination::~FileDestination() = default;

bool FileDestination::open()
{
    return file->open(direct ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::WriteOnly);
}

bool FileDestination::write(const QByteArray &bytes)
{
    // A block device is not sequential, yet its old blocks must not show
    // through holes: only a new file gets them.
    bool written = (direct ? file->write(bytes) == bytes.size() : writeWithHoles(*file, bytes))
                   && file->flush();
    // QSaveFile::commit() misses an error of the final flush of its buffer
    // (a full disk) and would put the cut file in place: flushed above.
    if (direct)
        file->close();
    else
        written = written && static_cast<QSaveFile *>(file.get())->commit();
    return written && file->error() == QFileDevice::NoError;
}

QString FileDestination::errorString() const
{
    return file->errorString();
}

namespace {

// File offsets a multiple of this can start a hole on every common file system.
constexpr qsizetype HoleBlock = 4096;

bool isZeroBlock(const char *data)
{
    static const char zeros[HoleBlock] = {};
    return std::memcmp(data, zeros, HoleBlock) == 0;
}

} // namespace

bool writeWithHoles(QFileDevice &file, const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    const bool holesReadAsZeros = true; // as POSIX has a gap left by a seek past the end
#else
    const bool holesReadAsZeros = false; // Qt leaves such a gap's content open
#endif
    if (!holesReadAsZeros || file.isSequential() || file.size() != 0)
        return file.write(bytes) == bytes.size();
    const char *const data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    while (at < size) {
        // A run of blocks holding data, then the zero blocks after it.
        qsizetype end = at;
        while (end < size && !(end + HoleBlock <= size && isZeroBlock(data + end)))
            end = qMin(size, end + HoleBlock);
        if (end > at) {
            if ((file.pos() != at && !file.seek(at)) || file.write(data + at, end - at) != end - at)
                return false;
        }
        at = end;
        while (at + HoleBlock <= size && isZeroBlock(data + at))
            at += HoleBlock;
    }
    // Zeros at the end are only a length.
    return file.size() == size || file.resize(size);
}

} // namespace vkf
