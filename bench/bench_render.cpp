// Measuring and rendering the widest range in DejaVu Sans at 8 points,
// beside the floor set by FreeType alone.

#include "bench/freetype_baseline.h"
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
