// Measuring and rendering the widest range in DejaVu Sans at 8 points,
// importing a BDF of a full Terminus strike's size and exporting the widest
// range as BDF, beside the floor set by FreeType alone.

#include "bench/freetype_baseline.h"
#include "core/document/fontsettings.h"
#include "core/fontfile/bdfexport.h"
#include "core/fontfile/bdfimport.h"
#include "core/fontfile/savepipeline.h"
#include "core/render/cellmeasure.h"
#include "core/render/glyph.h"

#include <QFont>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int PointSize = BenchPointSize;
constexpr int RangeStart = WidestStart;
constexpr int RangeEnd = WidestEnd;

const std::vector<int> &fontCodes()
{
    static const std::vector<int> codes = presentCodes(benchFont(), RangeStart, RangeEnd);
    return codes;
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

// The same glyphs through FreeType alone.
void BM_FreeTypeBaseline(benchmark::State &state)
{
    FreeTypeBaseline baseline(benchFont().family(), PointSize);
    if (!baseline.isValid()) {
        state.SkipWithError("cannot open DejaVu Sans with FreeType");
        return;
    }
    const std::vector<int> &codes = fontCodes();
    for (auto _ : state)
        benchmark::DoNotOptimize(baseline.run(codes));
    state.counters["glyphs"] = double(codes.size());
}

// A BDF of a full Terminus strike's size: 1300 glyphs of 12 x 24 pixels, one
// bit each, written here so that no installed font is needed.
const QByteArray &terminusSizedBdf()
{
    static const QByteArray bdf = [] {
        constexpr int Glyphs = 1300;
        QByteArray out = "STARTFONT 2.1\nFONT -bench-Cells-Medium-R-Normal--24-240-72-72-C-120-ISO10646-1\n"
                         "SIZE 24 72 72\nFONTBOUNDINGBOX 12 24 0 -5\nSTARTPROPERTIES 4\nFONT_ASCENT 19\n"
                         "FONT_DESCENT 5\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\n";
        out += "CHARS " + QByteArray::number(Glyphs) + '\n';
        for (int i = 0; i < Glyphs; ++i) {
            const int code = 32 + i;
            out += "STARTCHAR g" + QByteArray::number(code) + "\nENCODING " + QByteArray::number(code)
                   + "\nSWIDTH 500 0\nDWIDTH 12 0\nBBX 10 18 1 -4\nBITMAP\n";
            for (int y = 0; y < 18; ++y) {
                const int bits = ((code * 37 + y * 11) & 0x3ff) << 6;
                out += QByteArray::number(bits, 16).rightJustified(4, '0').toUpper() + '\n';
            }
            out += "ENDCHAR\n";
        }
        return out + "ENDFONT\n";
    }();
    return bdf;
}

void BM_ImportBdf(benchmark::State &state)
{
    const QByteArray &bdf = terminusSizedBdf();
    for (auto _ : state) {
        const vkf::BitmapFontImport imported = vkf::importBitmapFont(bdf);
        if (!imported.ok())
            state.SkipWithError("the BDF is refused");
        benchmark::DoNotOptimize(imported.file.constData());
    }
    state.counters["glyphs"] = 1300;
}

// The widest range's file as the editor saves it, written out as a greymap BDF.
void BM_ExportBdfWidest(benchmark::State &state)
{
    FontSettings s;
    s.font = benchFont();
    s.pointSize = PointSize;
    s.startChar = RangeStart;
    s.endChar = RangeEnd;
    s.antialias = true;
    s = limitedSettings(s);
    const QSize cell = measureCell(s.font, s.pointSize, s.startChar, s.endChar, s.antialias);
    vkf::FontFileData file;
    file.parse(vkf::exportFontFile(exportSettingsOf(settledSettings(s, cell), cell), nullptr));
    for (auto _ : state) {
        const QByteArray bdf = vkf::exportBdf(file);
        benchmark::DoNotOptimize(bdf.constData());
    }
    state.counters["glyphs"] = double(fontCodes().size());
}

} // namespace

BENCHMARK(BM_ImportBdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportBdfWidest)->Unit(benchmark::kMillisecond);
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
