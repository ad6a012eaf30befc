#pragma once

#include "core/fontfile/exportsettings.h"

#include <memory>

class QThreadPool;

namespace vkf {

// Draws, in each thread of a pool of export helpers, every character a save
// of the same settings would draw from the font, and drops the records: a
// save right after finds glyphs its threads have drawn before. It runs
// alongside the calling thread until done or stopped.
class ExportWarmer
{
public:
    explicit ExportWarmer(QThreadPool &helpers);
    // Stops and waits: the pool's threads may still be drawing.
    ~ExportWarmer();
    ExportWarmer(const ExportWarmer &) = delete;
    ExportWarmer &operator=(const ExportWarmer &) = delete;

    // Stops a warm-up under way, then warms for these settings in fresh
    // threads: the pool's idle ones end first, freeing what they keep of
    // earlier settings. Nothing without helpers, or for settings a save
    // would refuse.
    void start(const ExportSettings &settings);
    // Ends a warm-up under way at its next character, without waiting.
    void cancel();
    // Returns once no thread draws for a warm-up any more; between two
    // characters, so soon.
    void stop();
    bool running() const;

private:
    struct State;
    QThreadPool &helpers;
    std::shared_ptr<State> state;
};

} // namespace vkf
