// Feeds arbitrary bytes to the bitmap font import: every input must either
// be refused with a reason or give a font file that reads back, and whose
// BDF export imports to the same file again.

#include "core/fontfile/bdfexport.h"
#include "core/fontfile/bdfimport.h"
#include "core/fontfile/vkfformat.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Qt's remarks on refused input (a font description, a PNG) only slow the run.
static void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qInstallMessageHandler(quiet);
    // The import names a font and may draw one: Qt's fonts need the application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const vkf::BitmapFontImport imported = vkf::importBitmapFont(bytes);
    if (!imported.ok()) {
        if (!imported.file.isEmpty() || imported.reason.isEmpty())
            std::abort();
        return 0;
    }
    vkf::FontFileData file;
    if (!file.parse(imported.file))
        std::abort();
    const vkf::BitmapFontImport again = vkf::importBitmapFont(vkf::exportBdf(file));
    if (!again.ok() || again.file != imported.file)
        std::abort();
    return 0;
}
