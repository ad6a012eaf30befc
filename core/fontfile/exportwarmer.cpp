#include "core/fontfile/exportwarmer.h"

#include "core/fontfile/recordmaker.h"
#include "core/fontfile/savepipeline.h"
#include "core/fontfile/threadhandover.h"
#include "core/render/glyph.h"

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <memory>
#include <vector>

namespace vkf {

struct ExportWarmer::State
{
    std::mutex mutex;
    std::condition_variable changed;
    // Raised by every start and stop; a warm-up draws while it holds its own.
    std::atomic<quint64> generation{0};
    int running = 0; // jobs started and not yet ended
    int arrived = 0; // jobs of the latest warm-up that have a thread

    bool current(quint64 mine) const { return generation.load(std::memory_order_relaxed) == mine; }

    // Each job of a warm-up holds a thread of the pool until all have one,
    // so that every thread a save would use draws.
    bool awaitOthers(quint64 mine, int jobs)
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++arrived;
        changed.notify_all();
        changed.wait(lock, [&] { return !current(mine) || arrived >= jobs; });
        return current(mine);
    }

    void warm(ExportSettings s, const std::vector<int> &codes, quint64 mine, int jobs)
    {
        if (!awaitOthers(mine, jobs))
            return;
        try {
            s.font = fontOfItsOwn(s.font);
            const FontFileHeader header = exportHeader(s);
            RecordMaker maker(s, header, nullptr);
            std::vector<char> record(std::size_t(header.recordSize()));
            for (std::size_t first = 0; first < codes.size(); first += CodesPerTask) {
                const std::size_t last = qMin(first + CodesPerTask, codes.size());
                if (!current(mine))
                    return;
                maker.prepare(codes.data() + first, int(last - first));
                for (std::size_t i = first; i < last; ++i) {
                    if (!current(mine))
                        return;
                    std::memset(record.data(), 0, record.size());
                    maker.write(codes[i], record.data());
                }
            }
        } catch (const std::bad_alloc &) {
            // A warm-up is only ever a head start.
        }
    }

    void ended()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            --running;
        }
        changed.notify_all();
    }
};

ExportWarmer::ExportWarmer(QThreadPool &helpers)
    : helpers(helpers), state(std::make_shared<State>())
{
}

ExportWarmer::~ExportWarmer()
{
    stop();
}

void ExportWarmer::start(const ExportSettings &settings)
{
    stop();
    // Codes the font lacks are not drawn, so the range bounds the helpers.
    const std::size_t range = std::size_t(qMax(0, settings.endChar - settings.startChar + 1));
    if (helperCount(&helpers, range) == 0 || exportProblem(settings) != ExportProblem::None)
        return;
    // Found here, as a save finds them: the font's engines are this thread's.
    std::shared_ptr<const std::vector<int>> codes;
    try {
        codes = std::make_shared<const std::vector<int>>(
            codesWithCharacters(settings, exportHeader(settings), nullptr));
    } catch (const std::bad_alloc &) {
        return;
    }
    const int jobs = helperCount(&helpers, codes->size());
    if (jobs == 0)
        return;
    // Ends the idle threads, and with them the fonts and glyphs they keep
    // for earlier settings, which would otherwise pile up with every size
    // or range the window has shown.
    helpers.waitForDone();
    quint64 mine = 0;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        mine = ++state->generation;
        state->arrived = 0;
        state->running += jobs;
    }
    for (int job = 0; job < jobs; ++job) {
        std::shared_ptr<State> shared = state;
        startInPool(helpers, [shared, settings, codes, mine, jobs] {
            shared->warm(settings, *codes, mine, jobs);
            shared->ended();
        });
    }
}

void ExportWarmer::cancel()
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        ++state->generation;
    }
    state->changed.notify_all();
}

void ExportWarmer::stop()
{
    std::unique_lock<std::mutex> lock(state->mutex);
    ++state->generation;
    state->changed.notify_all();
    state->changed.wait(lock, [this] { return state->running == 0; });
}

bool ExportWarmer::running() const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->running > 0;
}

} // namespace vkf
