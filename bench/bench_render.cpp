// Measuring and rendering the widest range in DejaVu Sans at 8 points,
// beside the floor set by FreeType alone.

#include "render/cellmeasure.h"
#include "render/glyph.h"

#include <QFont>
#include <QGuiApplication>
#include <QProcess>
#include <QRawFont>

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

namespace {

constexpr int PointSize = 8;
constexpr int RangeStart = 32;
constexpr int RangeEnd = 65535;

QFont benchFont()
{
    QFont font(QStringLiteral("DejaVu Sans"), PointSize);
    font.setStyleName(QStringLiteral("Book"));
    return font;
}

// The codes of the range that the font has, as the editor would render them.
const std::vector<int> &fontCodes()
{
    static const std::vector<int> codes = [] {
        std::vector<int> result;
        const GlyphPresence presence(benchFont());
        for (int code = RangeStart; code < RangeEnd; ++code)
            if (presence.has(code))
                result.push_back(code);
        return result;
    }();
    return codes;
}

QString fontFilePath()
{
    QProcess match;
    match.start(QStringLiteral("fc-match"),
                {QStringLiteral("-f"), QStringLiteral("%{file}"), QStringLiteral("DejaVu Sans")});
    match.waitForFinished();
    return QString::fromLocal8Bit(match.readAllStandardOutput()).trimmed();
}

void BM_MeasureCell(benchmark::State &state)
{
    const QFont font = benchFont();
    for (auto _ : state)
        benchmark::DoNotOptimize(measureCell(font, PointSize, RangeStart, RangeEnd, true));
    state.counters["glyphs"] = double(fontCodes().size());
}

// A pass as the export makes it: one renderer for the whole range.
void BM_RenderRange(benchmark::State &state)
{
    const QFont font = benchFont();
    const QSize cell = measureCell(font, PointSize, RangeStart, RangeEnd, true);
    const std::vector<int> &codes = fontCodes();
    for (auto _ : state) {
        GlyphRenderer renderer(font, PointSize, cell.width(), cell.height(), true, true, true);
        for (int code : codes) {
            QImage image = renderer.render(code);
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    state.counters["glyphs"] = double(codes.size());
}

// The same glyphs, each through a call of its own, as the preview draws one.
void BM_RenderEachAlone(benchmark::State &state)
{
    const QFont font = benchFont();
    const QSize cell = measureCell(font, PointSize, RangeStart, RangeEnd, true);
    const std::vector<int> &codes = fontCodes();
    for (auto _ : state) {
        for (int code : codes) {
            QImage image = renderGlyph(font, PointSize, code, cell.width(), cell.height(),
                                       true, true, true);
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    state.counters["glyphs"] = double(codes.size());
}

// Loads and renders the same glyphs to 8-bit gray with FreeType, then packs
// them to 4-bit levels: the least any rasteriser has to do.
void BM_FreeTypeBaseline(benchmark::State &state)
{
    const QByteArray path = fontFilePath().toLocal8Bit();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, path.constData(), 0, &face)) {
        state.SkipWithError("cannot open DejaVu Sans with FreeType");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, PointSize); // 8 points at 72 dpi
    const std::vector<int> &codes = fontCodes();
    std::vector<unsigned char> packed;
    for (auto _ : state) {
        for (int code : codes) {
            if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_DEFAULT)
                || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
                continue;
            const FT_Bitmap &bitmap = face->glyph->bitmap;
            const int width = int(bitmap.width);
            packed.assign(size_t((width + 1) / 2) * bitmap.rows, 0);
            unsigned char *out = packed.data();
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                const unsigned char *in = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
                for (int x = 0; x < width; x += 2) {
                    const int second = x + 1 < width ? in[x + 1] >> 4 : 0;
                    *out++ = (unsigned char)((in[x] >> 4) << 4 | second);
                }
            }
            benchmark::DoNotOptimize(packed.data());
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    state.counters["glyphs"] = double(codes.size());
}

} // namespace

BENCHMARK(BM_FreeTypeBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureCell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderEachAlone)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
