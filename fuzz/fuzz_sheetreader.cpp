// Feeds arbitrary sheets to the sheet read-back, over small font files the
// input itself describes: every sheet must either be refused with a reason
// or give records of the file's size, and a sheet drawn anew from the file
// with those records must read back unchanged.

#include "core/fontfile/sheet.h"
#include "core/fontfile/vkfformat.h"
#include "core/lcd/sheetimage.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class Input
{
public:
    Input(const uint8_t *data, size_t size) : data(data), size(size) {}
    int next() { return at < size ? data[at++] : 0; }
    const uint8_t *rest() const { return data + at; }
    size_t left() const { return size - at; }

private:
    const uint8_t *data;
    size_t size;
    size_t at = 0;
};

} // namespace

// Qt's remarks on refused input (a font description, a PNG) only slow the run.
static void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qInstallMessageHandler(quiet);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    const int mode = in.next();
    vkf::FontFileHeader h;
    h.cellWidth = quint8(in.next() % 16);
    h.cellHeight = quint8(in.next() % 16);
    h.startChar = 32;
    h.endChar = quint16(32 + 1 + in.next() % 64);
    h.options = (mode & 0x20) ? vkf::ProportionalBit : 0;
    QByteArray bytes = vkf::encodeHeader(h);
    for (int code = h.startChar; code < h.endChar; ++code) {
        QByteArray record(h.recordSize(), '\0');
        record[0] = char(in.next() % 4);
        record[1] = char(in.next());
        for (int i = 2; i < record.size(); ++i)
            record[i] = char(in.next() & 0x77);
        bytes += record;
    }
    vkf::FontFileData file;
    if (!file.parse(bytes))
        std::abort();

    QImage sheet;
    const vkf::SheetRequest request{h.startChar, h.endChar, 1 + (mode >> 2) % 4, bool(mode & 0x40)};
    if (mode & 1) {
        // Undecoded bytes: Qt's image readers take the rest.
        sheet = QImage::fromData(QByteArray::fromRawData(reinterpret_cast<const char *>(in.rest()),
                                                         qsizetype(in.left())));
    } else {
        // A picture of the layout's very size, its pixels from the input.
        const vkf::SheetLayout layout = vkf::sheetLayout(file, request);
        if (layout.width() > 4096 || layout.height() > 4096)
            return 0;
        sheet = QImage(int(layout.width()), int(layout.height()), QImage::Format_ARGB32);
        for (int y = 0; y < sheet.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(sheet.scanLine(y));
            for (int x = 0; x < sheet.width(); ++x)
                line[x] = in.left() > 0 ? qRgba(in.next(), in.next(), in.next(), (mode & 0x80) ? in.next() : 255)
                                        : vkf::SheetBackground;
        }
        if (mode & 2)
            sheet.setText(QString::fromLatin1(vkf::SheetNoteKey), vkf::sheetNote(layout));
    }
    const vkf::SheetReadBack back = vkf::readSheet(file, sheet);
    if (!back.problem.isEmpty()) {
        if (!back.changes.empty())
            std::abort();
        return 0;
    }
    for (const vkf::SheetChange &change : back.changes) {
        if (change.record.size() != h.recordSize() || !(change.record[0] & vkf::StatusCustomBit))
            std::abort();
    }
    vkf::FontFileData edited;
    if (!edited.parse(vkf::fileWithChanges(file, back.changes)))
        std::abort();
    const QImage redrawn = drawSheet(edited, back.layout);
    if (!redrawn.isNull() && !vkf::readSheet(edited, redrawn).changes.empty())
        std::abort();
    return 0;
}
