// Every user action on the default and on the widest range, in DejaVu Sans
// at 8 points with anti-aliasing, merge and sharpen on, beside FreeType alone
// over the glyphs of the widest range. Prints the medians, their ratios to
// that baseline, the targets and the peak resident memory. Saving is also
// timed with one helper thread, as a machine of two cores runs it; the first
// save of the window and a save in one thread are printed beside the table.
//
// Each action is timed from the user's input until the window has handled
// the events it posted (layout and repaint of the shown window).

#include "ui_mainwindow.h"

#include "bench/freetype_baseline.h"
#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// How many times each kind of action is repeated for its median; --quick
// runs each a few times only, for a profiler.
int SlowRepeats = 11;
int QuickRepeats = 101;
int BaselineRepeats = 31;

// Under this the memory target holds with every present character custom.
constexpr double MemoryTargetMb = 200;

struct Result
{
    const char *action;
    const char *range;
    double ms;
    double target; // as a ratio to the baseline
};

std::vector<Result> results;

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Times act (and the events it posts) repeats times, running reset untimed
// after each one.
double timeAction(int repeats, const std::function<void()> &act,
                  const std::function<void()> &reset = [] {})
{
    std::vector<double> samples;
    for (int i = 0; i < repeats; ++i) {
        settle();
        QElapsedTimer timer;
        timer.start();
        act();
        QCoreApplication::processEvents();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        reset();
    }
    return median(samples);
}

// Samples of the FreeType baseline, taken between the actions as well as at
// both ends of the run, so that a machine whose speed drifts during the run
// moves the ratios less.
std::function<void(int)> sampleBaseline;
constexpr int BaselineBetweenActions = 3;

void record(const char *action, const char *range, double ms, double target)
{
    sampleBaseline(BaselineBetweenActions);
    results.push_back({action, range, ms, target});
    std::fprintf(stderr, "  %-40s %-8s %9.3f ms\n", action, range, ms);
}

double peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A press of the pixel editor; the release stops its repeat timer.
void pressEditor(MainWindowAccess &access, QPoint pos, Qt::MouseButton button)
{
    sendMouse(access.charBox(), QEvent::MouseButtonPress, pos, button);
}

void releaseEditor(MainWindowAccess &access, QPoint pos, Qt::MouseButton button)
{
    sendMouse(access.charBox(), QEvent::MouseButtonRelease, pos, button);
}

// A press and release on a table cell, where the user would click it.
void clickCell(MainWindowAccess &access, int row, int column)
{
    QTableWidget *table = access.ui().charListTW;
    const QPoint at = table->visualItemRect(table->item(row, column)).center();
    sendMouse(table->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(table->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

// The cell showing code, which must be in the table.
QPoint cellOf(MainWindowAccess &access, int code)
{
    QTableWidget *table = access.ui().charListTW;
    if (TableCell *cell = cellOfCode(table, code))
        return QPoint(cell->column(), cell->row());
    std::fprintf(stderr, "code %d is not in the table\n", code);
    std::exit(1);
}

void selectCode(MainWindowAccess &access, int code)
{
    const QPoint cell = cellOf(access, code);
    clickCell(access, cell.y(), cell.x());
    settle();
}

// The quick actions, on whatever range the window shows.
void quickActions(MainWindowAccess &access, const char *range, double target)
{
    Ui_MainWindow &ui = access.ui();

    // The first edit of 'A' untimed, so that the timed ones are further edits.
    selectCode(access, 'A');
    const QPoint pixel(25, 35);
    pressEditor(access, pixel, Qt::LeftButton);
    releaseEditor(access, pixel, Qt::LeftButton);
    bool darken = false;
    record("further pixel edit", range, timeAction(QuickRepeats, [&] {
        // Alternating, so that the pixel never settles at black or white.
        darken = !darken;
        pressEditor(access, pixel, darken ? Qt::LeftButton : Qt::RightButton);
    }, [&] { releaseEditor(access, pixel, darken ? Qt::LeftButton : Qt::RightButton); }),
           target);

    record("option toggle (merge)", range,
           timeAction(QuickRepeats, [&] { ui.mergeAACB->click(); }), target);
    if (!ui.mergeAACB->isChecked())
        ui.mergeAACB->click();

    const QPoint first = cellOf(access, 'B');
    const QPoint second = cellOf(access, 'x');
    bool toFirst = false;
    record("selection", range, timeAction(QuickRepeats, [&] {
        toFirst = !toFirst;
        const QPoint cell = toFirst ? first : second;
        clickCell(access, cell.y(), cell.x());
    }), target);

    selectCode(access, 'A');
    ui.revertPB->click();
    settle();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (QCoreApplication::arguments().contains(QStringLiteral("--quick")))
        SlowRepeats = QuickRepeats = BaselineRepeats = 3;

    const std::vector<int> widestCodes = presentCodes(benchFont(), WidestStart, WidestEnd);
    FreeTypeBaseline freeType(benchFont().family(), BenchPointSize);
    if (!freeType.isValid()) {
        std::fprintf(stderr, "cannot open DejaVu Sans with FreeType\n");
        return 1;
    }
    unsigned sink = 0;
    std::vector<double> baselineSamples;
    sampleBaseline = [&](int repeats) {
        for (int i = 0; i < repeats; ++i)
            baselineSamples.push_back(timeAction(1, [&] { sink += freeType.run(widestCodes); }));
    };
    sampleBaseline(BaselineRepeats);

    // On the heap: the window holds the whole store.
    MainWindow *fresh = nullptr;
    record("start-up", "default", timeAction(SlowRepeats, [&] { fresh = new MainWindow; }, [&] {
        delete fresh;
        fresh = nullptr;
    }), 4);

    std::unique_ptr<MainWindow> window = makeDejaVuWindow(BenchPointSize);
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    window->show();
    ui.antialiasCB->click();
    ui.mergeAACB->click();
    ui.darkenCB->click();
    settle();

    quickActions(access, "default", 0.1);

    record("endSB 126 to 65535", "widest", timeAction(SlowRepeats, [&] {
        ui.endSB->setValue(WidestEnd);
    }, [&] { ui.endSB->setValue(126); }), 4);
    ui.endSB->setValue(WidestEnd);
    settle();

    record("point size 8 to 9", "widest", timeAction(SlowRepeats, [&] {
        ui.fontSizeSB->setValue(BenchPointSize + 1);
    }, [&] { ui.fontSizeSB->setValue(BenchPointSize); }), 4);

    selectCode(access, 'A');
    const QPoint pixel(25, 35);
    record("first pixel edit", "widest", timeAction(SlowRepeats, [&] {
        pressEditor(access, pixel, Qt::LeftButton);
    }, [&] {
        releaseEditor(access, pixel, Qt::LeftButton);
        ui.revertPB->click();
    }), 4);

    quickActions(access, "widest", 4);

    // One character custom, as after a session of editing.
    selectCode(access, 'A');
    pressEditor(access, pixel, Qt::LeftButton);
    releaseEditor(access, pixel, Qt::LeftButton);
    settle();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("widest.vkf"));
    // The first save starts threads that have drawn nothing yet.
    const double firstSave = timeAction(1, [&] { access.saveFontFile(path); });
    record("saving", "widest", timeAction(SlowRepeats, [&] { access.saveFontFile(path); }), 3);
    // As on a machine of two cores, and of one.
    QThreadPool &helpers = access.exportHelpers();
    const int helperThreads = helpers.maxThreadCount();
    helpers.setMaxThreadCount(1);
    record("saving, two threads", "widest",
           timeAction(SlowRepeats, [&] { access.saveFontFile(path); }), 3);
    helpers.setMaxThreadCount(0);
    const double oneThread = timeAction(SlowRepeats, [&] { access.saveFontFile(path); });
    helpers.setMaxThreadCount(helperThreads);
    record("loading that file", "widest",
           timeAction(SlowRepeats, [&] { access.loadFontFile(path); }), 4);
    const double peakEditing = peakResidentMb();

    // Every present character custom, each holding the font's picture.
    for (int code : widestCodes) {
        const QImage picture = access.renderChar(
            access.currentFont(), ui.fontSizeSB->value(), code, access.maxCharWidth(),
            access.maxCharHeight(), true, true, true);
        access.makeCustom(code, picture, access.maxCharWidth());
    }
    access.updateTable();
    settle();
    const QString allCustom = dir.filePath(QStringLiteral("custom.vkf"));
    record("saving, all custom", "widest",
           timeAction(SlowRepeats, [&] { access.saveFontFile(allCustom); }), 3);
    record("loading that file, all custom", "widest",
           timeAction(SlowRepeats, [&] { access.loadFontFile(allCustom); }), 4);
    const int customs = access.customCount();
    const QSize cell(access.maxCharWidth(), access.maxCharHeight());
    const double peakCustom = peakResidentMb();
    window.reset();

    sampleBaseline(BaselineRepeats);
    const double baseline = median(baselineSamples);
    std::fprintf(stderr, "baseline: %.3f ms (%u)\n", baseline, sink & 1);

    std::printf("FreeType baseline over the %zu glyphs of the widest range: %.2f ms; "
                "cell of the widest range %d x %d\n\n",
                widestCodes.size(), baseline, cell.width(), cell.height());
    std::printf("| action | range | median ms | x baseline | target | met |\n");
    std::printf("|---|---|---:|---:|---:|---|\n");
    bool allMet = true;
    for (const Result &r : results) {
        const double ratio = r.ms / baseline;
        const bool met = ratio <= r.target;
        allMet = allMet && met;
        char target[16];
        if (r.target < 1)
            std::snprintf(target, sizeof target, "1/%.0f", 1 / r.target);
        else
            std::snprintf(target, sizeof target, "%.0f", r.target);
        std::printf("| %s | %s | %.3f | %.3f | %s | %s |\n", r.action, r.range, r.ms, ratio, target,
                    met ? "yes" : "NO");
    }
    std::printf("\nSaving drew with %d threads; the first save of the window took %.3f ms "
                "(%.3f x), a save in one thread %.3f ms (%.3f x).\n",
                helperThreads + 1, firstSave, firstSave / baseline, oneThread,
                oneThread / baseline);
    const bool memoryMet = peakCustom < MemoryTargetMb;
    std::printf("\nPeak resident memory: %.1f MB while editing; %.1f MB with all %d present "
                "characters custom (target under %.0f MB: %s)\n",
                peakEditing, peakCustom, customs, MemoryTargetMb, memoryMet ? "yes" : "NO");
    return allMet && memoryMet ? 0 : 1;
}
