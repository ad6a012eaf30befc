// Every user action on the default and on the widest range, in DejaVu Sans
// at 8 points with anti-aliasing, merge and sharpen on, beside FreeType alone
// over the glyphs of the widest range. Prints the medians, their ratios to
// that baseline, the targets and the peak resident memory. Saving is also
// timed with one helper thread, as a machine of two cores runs it; the first
// save of the window and a save in one thread are printed beside the table.
// The first save is timed as a user meets it: the window has stood idle
// until its helper threads finished drawing the characters in the
// background after the last change (the time that took goes to stderr).
// The widest range at 32, 64 and 99 points (first pixel edit, saves,
// loading, peak memory, and vkftool info on the file) runs in a child
// process per size, against FreeType at that size. Child processes also open the
// 99-point file that vkftool makes in a new window (its start-up and load,
// the changes and table rebuilds of that load), and step the point size ten
// times with every present character of the widest range custom at 32
// points (its peak memory).
//
// Each action is timed from the user's input until the window has handled
// the events it posted (layout and repaint of the shown window).

#include "ui_mainwindow.h"

#include "bench/freetype_baseline.h"
#include "core/document/autosaver.h"
#include "core/document/recoverycopy.h"
#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMap>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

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
// At every size, with one character custom; vkftool info on the 99-point file.
constexpr double LargeMemoryTargetMb = 150;
constexpr double InfoTargetMs = 50;
constexpr double InfoMemoryTargetMb = 40;

struct Result
{
    QByteArray action;
    QByteArray range;
    double ms;
    double target; // as a ratio to the baseline
    double baseline = 0; // of the same size; 0 for that of 8 points
};

std::vector<Result> results;

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The window's helper threads draw the characters in the background once
// the changes have stopped for a moment; a user who saves has looked at the
// window for longer than that. Runs the event loop until that drawing is
// done, and gives how long it took in ms.
double awaitExportWarming(MainWindowAccess &access)
{
    QElapsedTimer clock;
    clock.start();
    while (access.document().warmingUp() && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return double(clock.nsecsElapsed()) / 1e6;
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

// Peak memory is the process's own: each larger size runs in a process of
// its own, started with this option, and prints its figures as
// "name value" lines.
const QString LargeSizeOption = QStringLiteral("--widest-at");
// A new window shown, then the file given loaded into it, as a start from
// the command line does.
const QString OpenFileOption = QStringLiteral("--open-file");
// The file given loaded, then the point size stepped up from its size.
const QString SizeStepsOption = QStringLiteral("--size-steps");
// The window's autosave at a size, with no and with every present
// character custom.
const QString AutosaveOption = QStringLiteral("--autosave-at");
// The sizes sampled each in a process of its own: the widest range's
// actions, and the autosave.
constexpr int LargeSizes[] = {32, 64, 99};
constexpr int AutosaveSizes[] = {BenchPointSize, 64, 99};
// No event of the window's thread may take longer because of the autosave.
constexpr double AutosaveStallTargetMs = 16;
constexpr int AutosaveCycles = 3;
constexpr int SizeSteps = 10;
constexpr int SizeStepsFrom = 32;
// The file that vkftool makes for the start from the command line.
constexpr int OpenFilePoints = 99;
// From the command line the window starts and loads in at most this much
// of the same in one process that is running already.
constexpr double StartupOpenTarget = 1.5;

struct LargeSizeFigures
{
    double baseline = 0;
    double firstEdit = 0;
    double firstSave = 0;
    double save = 0;
    double load = 0;
    double peakMb = 0;
    double toolInfo = 0;
    double toolInfoPeakMb = 0;
    double dialogSave = 0;
    double dialogLoad = 0;
    double previewEdit = 0;
    QSize cell;
    bool valid = false;
};

double peakResidentMb()
{
    // The peak of this program's own memory: getrusage's maximum survives
    // an exec, so a child started by this benchmark would report its
    // parent's peak.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// The document's change signals and the table's rebuilds while it lives:
// each rebuild first empties the table, one reset of its model.
class LoadCounter
{
public:
    explicit LoadCounter(MainWindowAccess &access)
    {
        QAbstractItemModel *model = access.ui().charListTW->model();
        connections = {
            QObject::connect(&access.document(), &FontDocument::changed, [this] { ++changes; }),
            QObject::connect(model, &QAbstractItemModel::modelReset, [this] { ++rebuilds; }),
        };
    }
    ~LoadCounter()
    {
        for (const QMetaObject::Connection &connection : connections)
            QObject::disconnect(connection);
    }
    LoadCounter(const LoadCounter &) = delete;
    LoadCounter &operator=(const LoadCounter &) = delete;

    int changes = 0;
    int rebuilds = 0;

private:
    std::vector<QMetaObject::Connection> connections;
};

// The widest range at points with anti-aliasing, merge and sharpen, every
// present character custom with the font's own picture. Made in a document
// of its own: a window's table would be built again for each character
// that becomes custom.
bool writeAllCustomFile(int points, const QString &path)
{
    using Field = FontDocument::Field;
    FontDocument document;
    document.chooseFont(dejaVuSans(points), false);
    document.setField(Field::Antialias, 1);
    document.setField(Field::Merge, 1);
    document.setField(Field::Sharpen, 1);
    document.setField(Field::End, WidestEnd);
    for (int code : presentCodes(document.currentFont(), WidestStart, WidestEnd))
        makeCustom(document, code, document.renderChar(code), document.maxCharWidth());
    return document.save(path) == FontDocument::SaveResult::Written;
}

// The file of the widest range as the command line makes it.
bool makeToolFile(int points, const QString &path)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QStringLiteral(VKFTOOL_PATH),
               {QStringLiteral("make"), QStringLiteral("--font"), benchFont().family(),
                QStringLiteral("--size"), QString::number(points), QStringLiteral("--range"),
                QStringLiteral("%1-%2").arg(WidestStart).arg(WidestEnd), QStringLiteral("--antialias"),
                QStringLiteral("--merge"), QStringLiteral("--sharpen"), QStringLiteral("-o"), path});
    return tool.waitForFinished(-1) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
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

// A further pixel edit of 'A' with the screen preview open on a text that
// shows it: the edit and the redrawn screen.
double previewEditTime(MainWindowAccess &access)
{
    selectCode(access, 'A');
    const QPoint pixel(25, 35);
    pressEditor(access, pixel, Qt::LeftButton);
    releaseEditor(access, pixel, Qt::LeftButton);
    access.showScreenPreview();
    ScreenPreviewWindow *preview = access.screenPreview();
    preview->findChild<QPlainTextEdit *>(QStringLiteral("previewTextTE"))
        ->setPlainText(QStringLiteral("A quick brown fox jumps over\nthe lazy dog. 0123456789"));
    preview->findChild<QSpinBox *>(QStringLiteral("previewScaleSB"))->setValue(4);
    settle();
    bool darken = false;
    const double ms = timeAction(QuickRepeats, [&] {
        darken = !darken;
        pressEditor(access, pixel, darken ? Qt::LeftButton : Qt::RightButton);
    }, [&] { releaseEditor(access, pixel, darken ? Qt::LeftButton : Qt::RightButton); });
    preview->close();
    access.ui().revertPB->click();
    settle();
    return ms;
}

void previewAfterEdit(MainWindowAccess &access, const char *range, double target)
{
    record("preview update after a pixel edit", range, previewEditTime(access), target);
}

void triggerAction(MainWindowAccess &access, const char *name)
{
    QAction *action = access.ui().charListTW->window()->findChild<QAction *>(QLatin1String(name));
    if (!action) {
        std::fprintf(stderr, "no action %s\n", name);
        std::exit(1);
    }
    action->trigger();
}

// A paste from the clipboard and an operation on the whole glyph of a
// custom 'A', then the first paste onto a character the font draws.
void glyphActions(MainWindowAccess &access, const char *range, double target)
{
    selectCode(access, 'A');
    const QPoint pixel(25, 35);
    pressEditor(access, pixel, Qt::LeftButton);
    releaseEditor(access, pixel, Qt::LeftButton);
    settle();
    const FontDocument &document = access.document();
    const QImage pictures[] = {patternImage(document.maxCharWidth(), document.maxCharHeight(), 1),
                               patternImage(document.maxCharWidth(), document.maxCharHeight(), 2)};
    int next = 0;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setImage(pictures[0]);
    // Another picture each time, so that every paste changes the character.
    record("paste", range, timeAction(QuickRepeats, [&] { triggerAction(access, "pasteCharAction"); },
                                      [&] {
                                          next = 1 - next;
                                          clipboard->setImage(pictures[next]);
                                      }),
           target);
    record("glyph operation (invert)", range,
           timeAction(QuickRepeats, [&] { triggerAction(access, "invertCharAction"); }), target);
    access.ui().revertPB->click();
    settle();

    selectCode(access, 'B');
    record("first paste", range, timeAction(SlowRepeats, [&] { triggerAction(access, "pasteCharAction"); },
                                            [&] { access.ui().revertPB->click(); }),
           4);
    settle();
}

// How many characters the set applied on the widest range has.
constexpr int SetSize = 500;

// A set of SetSize present characters spread over the widest range, from
// the offset-th of every stride.
QString spreadSet(const std::vector<int> &codes, std::size_t offset)
{
    const std::size_t stride = codes.size() / SetSize;
    QString text;
    for (int i = 0; i < SetSize; ++i)
        text += QChar(char16_t(codes[(i * stride + offset) % codes.size()]));
    return text;
}

// The Character Set window on the widest range: the set's figures after
// each keystroke in its text (each one a character not yet in the set, so
// that it is measured), and applying a set of SetSize characters, another
// one each time, so that no cell of it has been measured before.
void characterSetActions(MainWindowAccess &access, QWidget &window, const char *range)
{
    triggerAction(access, "characterSetAction");
    auto *sets = window.findChild<QWidget *>(QStringLiteral("characterSetWindow"));
    auto *text = sets ? sets->findChild<QPlainTextEdit *>(QStringLiteral("charSetTextTE")) : nullptr;
    auto *apply = sets ? sets->findChild<QPushButton *>(QStringLiteral("charSetApplyPB")) : nullptr;
    if (!text || !apply) {
        std::fprintf(stderr, "no character set window\n");
        std::exit(1);
    }
    const std::vector<int> codes = presentCodes(benchFont(), WidestStart, WidestEnd);
    text->setPlainText(spreadSet(codes, 0));
    settle();

    std::size_t next = 1;
    const auto typed = [&] {
        // A code between the set's: its own are every tenth.
        const int code = codes[(next * 10 + 5) % codes.size()];
        ++next;
        const QString key = QString(QChar(char16_t(code)));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, key);
        QApplication::sendEvent(text, &press);
        QApplication::sendEvent(text, &release);
    };
    record("character set figures, a keystroke", range,
           timeAction(QuickRepeats, typed, [&] { text->textCursor().deletePreviousChar(); }), 0.1);

    std::size_t offset = 1;
    record("applying a set of 500 characters", range, timeAction(SlowRepeats, [&] { apply->click(); }, [&] {
        triggerAction(access, "undoAction");
        text->setPlainText(spreadSet(codes, offset++));
        settle();
    }), 1);
    sets->close();
    settle();
}

// Paints of any widget while it lives, and when the last one ended: the
// first event after a paint (of any kind) marks its end.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(const QElapsedTimer &clock) : clock(clock) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    // The end of the last paint so far, in ms of the clock.
    double lastPaintEnd()
    {
        if (inPaint)
            closePaint();
        return paintEnd;
    }
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool paint = event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest;
        if (!paint && inPaint)
            closePaint();
        if (paint && watched->isWidgetType()) {
            inPaint = true;
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void closePaint()
    {
        inPaint = false;
        if (!clock.isValid())
            return; // before the accept

        paintEnd = double(clock.nsecsElapsed()) / 1e6;
    }
    const QElapsedTimer &clock;
    bool inPaint = false;
    double paintEnd = 0;
};

// Runs the event loop until a zero timer fires after a round that painted
// nothing: the window has shown all there is to show.
void awaitIdle(PaintWatch &paints)
{
    for (int round = 0; round < 1000; ++round) {
        const int before = paints.paints;
        bool fired = false;
        QTimer::singleShot(0, [&fired] { fired = true; });
        while (!fired)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (paints.paints == before)
            return;
    }
}

// How long a user looks at a file dialog before accepting it: its folder
// has been listed by then.
constexpr int DialogLookMs = 300;

// Triggers the window's action, which opens a file dialog, and answers it
// with path as a user types it in and accepts. Gives the ms from the accept
// until the action is done and the window's last paint after it.
double throughFileDialog(MainWindowAccess &access, const char *action, const QString &path)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    settle();
    QElapsedTimer clock;
    bool accepted = false;
    QElapsedTimer shown;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (accepted || !dialog || !dialog->isVisible())
            return;
        if (!shown.isValid())
            shown.start();
        if (shown.elapsed() < DialogLookMs)
            return;
        accepted = true;
        poll.stop();
        // Its "replace?" question waits for the user, not the window.
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->selectFile(path);
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        clock.start();
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    poll.start();
    PaintWatch paints(clock);
    triggerAction(access, action);
    // The action returns once the file is written or read.
    const double done = double(clock.nsecsElapsed()) / 1e6;
    if (!accepted) {
        std::fprintf(stderr, "%s showed no file dialog\n", action);
        std::exit(1);
    }
    awaitIdle(paints);
    return std::max(done, paints.lastPaintEnd());
}

// A save or load through the file dialog takes at most this much of the
// same without it.
constexpr double DialogTarget = 1.5;

// The dialogs' figures beside the plain save and load of the same range.
struct DialogRow
{
    QByteArray range;
    double save;
    double plainSave;
    double load;
    double plainLoad;
};

// The median of the recorded row.
double recorded(const char *action, const char *range)
{
    for (const Result &r : results) {
        if (r.action == action && r.range == range)
            return r.ms;
    }
    return 0;
}

struct DialogFigures
{
    double save = 0;
    double load = 0;
};

// Saving to path and loading it back through the window's own file dialogs.
DialogFigures dialogActions(MainWindowAccess &access, const QString &path)
{
    DialogFigures figures;
    std::vector<double> saves;
    std::vector<double> loads;
    for (int i = 0; i < SlowRepeats; ++i) {
        saves.push_back(throughFileDialog(access, "saveAsAction", path));
        loads.push_back(throughFileDialog(access, "loadAction", path));
        if (access.document().isModified() || access.document().fileName() != path) {
            std::fprintf(stderr, "the file dialogs did not save and load %s\n", qPrintable(path));
            std::exit(1);
        }
    }
    figures.save = median(saves);
    figures.load = median(loads);
    return figures;
}

// The widest range at a larger size, in this process alone: first pixel
// edit, first and further saves with one custom character, loading that
// file, the peak memory, and vkftool info on the file.
int runLargeSize(int points)
{
    const std::vector<int> codes = presentCodes(benchFont(), WidestStart, WidestEnd);
    FreeTypeBaseline freeType(benchFont().family(), points);
    if (!freeType.isValid())
        return 1;
    unsigned sink = 0;
    std::vector<double> baselineSamples;
    const auto sample = [&](int repeats) {
        for (int i = 0; i < repeats; ++i)
            baselineSamples.push_back(timeAction(1, [&] { sink += freeType.run(codes); }));
    };
    sample(BaselineRepeats);

    std::unique_ptr<MainWindow> window = makeDejaVuWindow(points);
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    window->show();
    ui.antialiasCB->click();
    ui.mergeAACB->click();
    ui.darkenCB->click();
    ui.endSB->setValue(WidestEnd);
    settle();

    selectCode(access, 'A');
    const QPoint pixel(25, 35);
    const double firstEdit = timeAction(SlowRepeats, [&] {
        pressEditor(access, pixel, Qt::LeftButton);
    }, [&] {
        releaseEditor(access, pixel, Qt::LeftButton);
        ui.revertPB->click();
    });
    sample(BaselineBetweenActions);
    const double previewEdit = previewEditTime(access);
    sample(BaselineBetweenActions);
    pressEditor(access, pixel, Qt::LeftButton);
    releaseEditor(access, pixel, Qt::LeftButton);
    settle();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("widest.vkf"));
    const double warming = awaitExportWarming(access);
    std::fprintf(stderr, "%d pt: the helpers were warm %.0f ms after the last change\n", points, warming);
    const double firstSave = timeAction(1, [&] { access.saveFontFile(path); });
    const double save = timeAction(SlowRepeats, [&] { access.saveFontFile(path); });
    sample(BaselineBetweenActions);
    const double load = timeAction(SlowRepeats, [&] { access.loadFontFile(path); });
    sample(BaselineBetweenActions);
    const DialogFigures dialog = dialogActions(access, path);
    const double peak = peakResidentMb();
    const QSize cell = access.document().cell();
    window.reset();

    // Through /usr/bin/time, whose own small process starts the tool: a
    // child forked from this one would count this one's pages as its peak.
    double infoPeak = -1;
    const double info = timeAction(SlowRepeats, [&] {
        QProcess tool;
        tool.start(QStringLiteral("/usr/bin/time"),
                   {QStringLiteral("-f"), QStringLiteral("peak %M"), QStringLiteral(VKFTOOL_PATH),
                    QStringLiteral("info"), path});
        tool.waitForFinished(-1);
        const QByteArray err = tool.readAllStandardError();
        const qsizetype at = err.lastIndexOf("peak ");
        if (at >= 0)
            infoPeak = err.mid(at + 5).trimmed().toDouble() / 1024.0;
    });
    sample(BaselineRepeats);
    std::printf("baseline %f\nfirstEdit %f\nfirstSave %f\nsave %f\nload %f\npeak %f\n"
                "info %f\ninfoPeak %f\ncellWidth %d\ncellHeight %d\nsink %u\n",
                median(baselineSamples), firstEdit, firstSave, save, load, peak, info, infoPeak,
                cell.width(), cell.height(), sink & 1);
    std::printf("dialogSave %f\ndialogLoad %f\npreviewEdit %f\n", dialog.save, dialog.load, previewEdit);
    return 0;
}

// A new window shown, then the file loaded into it, each time in a window
// of its own; the first time is the nearest to a fresh process. Prints the
// medians, the first times, what the first load emitted and rebuilt, and
// the peak memory.
int runOpenFile(const QString &path)
{
    std::vector<double> starts;
    std::vector<double> loads;
    int changes = 0;
    int rebuilds = 0;
    for (int i = 0; i < SlowRepeats; ++i) {
        std::unique_ptr<MainWindow> window;
        starts.push_back(timeAction(1, [&] {
            window = std::make_unique<MainWindow>();
            window->show();
        }));
        MainWindowAccess access(*window);
        bool loaded = false;
        {
            LoadCounter counter(access);
            loads.push_back(timeAction(1, [&] { loaded = access.loadFontFile(path); }));
            settle();
            if (i == 0) {
                changes = counter.changes;
                rebuilds = counter.rebuilds;
            }
        }
        if (!loaded || !window->windowTitle().contains(QFileInfo(path).fileName())) {
            std::fprintf(stderr, "could not open %s\n", qPrintable(path));
            return 1;
        }
        window.reset();
        settle();
    }
    std::printf("start %f\nload %f\nfirstStart %f\nfirstLoad %f\nchanges %d\nrebuilds %d\npeak %f\n",
                median(starts), median(loads), starts.front(), loads.front(), changes, rebuilds,
                peakResidentMb());
    return 0;
}

// Loads the file, then steps the point size up one point at a time as the
// size box does; prints the peak memory, the median step and what the
// history holds after.
int runSizeSteps(const QString &path)
{
    std::unique_ptr<MainWindow> window = makeDejaVuWindow(SizeStepsFrom);
    MainWindowAccess access(*window);
    window->show();
    settle();
    if (!access.loadFontFile(path))
        return 1;
    settle();
    const FontDocument &document = access.document();
    if (document.settings().pointSize != SizeStepsFrom) {
        std::fprintf(stderr, "%s is not at %d points\n", qPrintable(path), SizeStepsFrom);
        return 1;
    }
    const int customs = document.chars().customCount();
    std::vector<double> steps;
    for (int step = 1; step <= SizeSteps; ++step)
        steps.push_back(timeAction(1, [&] { access.ui().fontSizeSB->setValue(SizeStepsFrom + step); }));
    settle();
    std::printf("peak %f\nstep %f\ncustoms %d\nlastCustoms %d\nsteps %d\nhistoryMb %f\n"
                "pointSize %d\n",
                peakResidentMb(), median(steps), customs, document.chars().customCount(),
                int(document.history()->count()), double(document.historyPictureBytes()) / (1 << 20),
                document.settings().pointSize);
    return 0;
}

// The window's own autosave of the widest range at points: a spacing
// changed, then the event loop run until the copy is written and taken
// back, each event timed. Then the snapshot the window's thread takes, and
// the copy written from it, timed alone. First with no custom character,
// then with every present one.
int runAutosave(int points)
{
    std::unique_ptr<MainWindow> window = makeDejaVuWindow(points);
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    window->show();
    ui.antialiasCB->click();
    ui.mergeAACB->click();
    ui.darkenCB->click();
    ui.endSB->setValue(WidestEnd);
    settle();
    QTemporaryDir dir;
    Autosaver *saver = window->autosaver();
    bool written = false;
    QObject::connect(saver, &Autosaver::copyWritten, [&written] { written = true; });

    for (const char *which : {"none", "all"}) {
        const bool all = qstrcmp(which, "all") == 0;
        if (all) {
            const QString path = dir.filePath(QStringLiteral("custom.vkf"));
            if (!writeAllCustomFile(points, path) || !access.loadFontFile(path))
                return 1;
            settle();
        }
        awaitExportWarming(access);
        double stall = 0;
        for (int cycle = 1; cycle <= AutosaveCycles; ++cycle) {
            // A step that draws nothing anew: what is timed is the autosave's.
            ui.spaceRightSB->setValue(cycle);
            settle();
            written = false;
            QElapsedTimer waited;
            waited.start();
            while (!written && waited.elapsed() < 60000) {
                QElapsedTimer event;
                event.start();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                stall = std::max(stall, double(event.nsecsElapsed()) / 1e6);
                QThread::usleep(200);
            }
            if (!written)
                return 1;
        }
        const recovery::ReadResult check = recovery::readCopy(saver->copyPath(), false);
        if (!check.ok || check.summary.customCount != access.document().chars().customCount())
            return 1;
        recovery::Snapshot snapshot;
        const double taking = timeAction(SlowRepeats, [&] { snapshot = recovery::snapshotOf(access.document()); });
        const QString copy = dir.filePath(QStringLiteral("copy.vkfcopy"));
        const double writing = timeAction(SlowRepeats, [&] { recovery::writeCopy(copy, snapshot); });
        std::printf("%sStall %f\n%sSnapshot %f\n%sWrite %f\n%sBytes %lld\n%sCustoms %d\n", which, stall,
                    which, taking, which, writing, which, QFileInfo(copy).size(), which,
                    access.document().chars().customCount());
    }
    // Saved and closed: nothing is left.
    access.document().markUnmodified();
    window.reset();
    std::printf("peak %f\n", peakResidentMb());
    return 0;
}

// Runs this program with the arguments in a process of its own and reads
// its "name value" lines; empty when it failed.
QMap<QByteArray, double> runChild(QStringList arguments)
{
    if (QCoreApplication::arguments().contains(QStringLiteral("--quick")))
        arguments << QStringLiteral("--quick");
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QMap<QByteArray, double> values;
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return values;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            values[parts[0]] = parts[1].toDouble();
    }
    return values;
}

LargeSizeFigures measureLargeSize(int points)
{
    const QMap<QByteArray, double> values = runChild({LargeSizeOption, QString::number(points)});
    LargeSizeFigures figures;
    figures.baseline = values.value("baseline");
    figures.firstEdit = values.value("firstEdit");
    figures.firstSave = values.value("firstSave");
    figures.save = values.value("save");
    figures.load = values.value("load");
    figures.peakMb = values.value("peak");
    figures.toolInfo = values.value("info");
    figures.toolInfoPeakMb = values.value("infoPeak");
    figures.dialogSave = values.value("dialogSave");
    figures.dialogLoad = values.value("dialogLoad");
    figures.previewEdit = values.value("previewEdit");
    figures.cell = QSize(int(values.value("cellWidth")), int(values.value("cellHeight")));
    figures.valid = figures.baseline > 0;
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The screen preview keeps its text in the settings: never the user's.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("vkd612-bench"));
    // The windows' recovery copies go to the test mode's folder of the
    // benchmark alone, removed once every window is gone.
    struct RecoveryCleanup
    {
        ~RecoveryCleanup() { QDir(recovery::defaultFolder()).removeRecursively(); }
    } recoveryCleanup;
    if (QCoreApplication::arguments().contains(QStringLiteral("--quick")))
        SlowRepeats = QuickRepeats = BaselineRepeats = 3;
    const int largeAt = QCoreApplication::arguments().indexOf(LargeSizeOption);
    if (largeAt > 0 && largeAt + 1 < QCoreApplication::arguments().size())
        return runLargeSize(QCoreApplication::arguments().at(largeAt + 1).toInt());
    const int openAt = QCoreApplication::arguments().indexOf(OpenFileOption);
    if (openAt > 0 && openAt + 1 < QCoreApplication::arguments().size())
        return runOpenFile(QCoreApplication::arguments().at(openAt + 1));
    const int autosaveAt = QCoreApplication::arguments().indexOf(AutosaveOption);
    if (autosaveAt > 0 && autosaveAt + 1 < QCoreApplication::arguments().size())
        return runAutosave(QCoreApplication::arguments().at(autosaveAt + 1).toInt());
    const int stepsAt = QCoreApplication::arguments().indexOf(SizeStepsOption);
    if (stepsAt > 0 && stepsAt + 1 < QCoreApplication::arguments().size())
        return runSizeSteps(QCoreApplication::arguments().at(stepsAt + 1));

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
    previewAfterEdit(access, "widest", 0.1);
    glyphActions(access, "widest", 0.1);
    characterSetActions(access, *window, "widest");

    // One character custom, as after a session of editing.
    selectCode(access, 'A');
    pressEditor(access, pixel, Qt::LeftButton);
    releaseEditor(access, pixel, Qt::LeftButton);
    settle();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("widest.vkf"));
    // The first save, once the window's helper threads have drawn the
    // characters in the background (they had drawn none before).
    const double warming = awaitExportWarming(access);
    std::fprintf(stderr, "the helpers were warm %.0f ms after the last change\n", warming);
    const double firstSave = timeAction(1, [&] { access.saveFontFile(path); });
    record("saving", "widest", timeAction(SlowRepeats, [&] { access.saveFontFile(path); }), 3);
    // As on a machine of two cores, and of one.
    QThreadPool &helpers = access.document().saveHelpers();
    const int helperThreads = helpers.maxThreadCount();
    helpers.setMaxThreadCount(1);
    record("saving, two threads", "widest",
           timeAction(SlowRepeats, [&] { access.saveFontFile(path); }), 3);
    helpers.setMaxThreadCount(0);
    const double oneThread = timeAction(SlowRepeats, [&] { access.saveFontFile(path); });
    helpers.setMaxThreadCount(helperThreads);
    record("loading that file", "widest",
           timeAction(SlowRepeats, [&] { access.loadFontFile(path); }), 4);
    const DialogFigures dialog = dialogActions(access, path);
    std::vector<DialogRow> dialogRows = {{"widest", dialog.save, recorded("saving", "widest"),
                                          dialog.load, recorded("loading that file", "widest")}};
    const double peakEditing = peakResidentMb();
    int loadChanges = 0;
    int loadRebuilds = 0;
    {
        LoadCounter counter(access);
        access.loadFontFile(path);
        settle();
        loadChanges = counter.changes;
        loadRebuilds = counter.rebuilds;
    }

    // Every present character custom, each holding the font's picture: that
    // file, loaded untimed.
    const QString allCustom = dir.filePath(QStringLiteral("custom.vkf"));
    if (!writeAllCustomFile(BenchPointSize, allCustom) || !access.loadFontFile(allCustom)) {
        std::fprintf(stderr, "could not make every character custom\n");
        return 1;
    }
    settle();
    record("saving, all custom", "widest",
           timeAction(SlowRepeats, [&] { access.saveFontFile(allCustom); }), 3);
    record("loading that file, all custom", "widest",
           timeAction(SlowRepeats, [&] { access.loadFontFile(allCustom); }), 4);
    const int customs = access.document().chars().customCount();
    const QSize cell = access.document().cell();
    const double peakCustom = peakResidentMb();
    window.reset();

    std::vector<std::pair<int, LargeSizeFigures>> large;
    for (const int points : LargeSizes) {
        const LargeSizeFigures f = measureLargeSize(points);
        if (!f.valid) {
            std::fprintf(stderr, "the run at %d points failed\n", points);
            return 1;
        }
        large.emplace_back(points, f);
        const QByteArray range = QByteArray::number(points) + " pt";
        results.push_back({"first pixel edit", "widest " + range, f.firstEdit, 4, f.baseline});
        results.push_back({"first save", "widest " + range, f.firstSave, 3, f.baseline});
        results.push_back({"saving", "widest " + range, f.save, 3, f.baseline});
        results.push_back({"loading that file", "widest " + range, f.load, 4, f.baseline});
        dialogRows.push_back({"widest " + range, f.dialogSave, f.save, f.dialogLoad, f.load});
        results.push_back({"preview update after a pixel edit", "widest " + range, f.previewEdit, 0.1, f.baseline});
    }

    // The file the command line makes at 99 points, opened in new windows.
    const QString toolFile = dir.filePath(QStringLiteral("widest-%1.vkf").arg(OpenFilePoints));
    if (!makeToolFile(OpenFilePoints, toolFile)) {
        std::fprintf(stderr, "vkftool could not make %s\n", qPrintable(toolFile));
        return 1;
    }
    const QMap<QByteArray, double> opened = runChild({OpenFileOption, toolFile});
    QFile::remove(toolFile);
    if (opened.isEmpty()) {
        std::fprintf(stderr, "the run opening the 99-point file failed\n");
        return 1;
    }

    // Ten size steps with every present character custom at 32 points.
    const QString stepFile = dir.filePath(QStringLiteral("custom-%1.vkf").arg(SizeStepsFrom));
    if (!writeAllCustomFile(SizeStepsFrom, stepFile)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(stepFile));
        return 1;
    }
    const QMap<QByteArray, double> stepped = runChild({SizeStepsOption, stepFile});
    if (stepped.isEmpty()) {
        std::fprintf(stderr, "the run of size steps failed\n");
        return 1;
    }

    // The autosave at the smallest and the largest size, each in a process of its own.
    std::vector<std::pair<int, QMap<QByteArray, double>>> autosaves;
    for (const int points : AutosaveSizes) {
        const QMap<QByteArray, double> values = runChild({AutosaveOption, QString::number(points)});
        if (values.isEmpty()) {
            std::fprintf(stderr, "the autosave run at %d points failed\n", points);
            return 1;
        }
        autosaves.emplace_back(points, values);
    }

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
        const double ratio = r.ms / (r.baseline > 0 ? r.baseline : baseline);
        const bool met = ratio <= r.target;
        allMet = allMet && met;
        char target[16];
        if (r.target < 1)
            std::snprintf(target, sizeof target, "1/%.0f", 1 / r.target);
        else
            std::snprintf(target, sizeof target, "%.0f", r.target);
        std::printf("| %s | %s | %.3f | %.3f | %s | %s |\n", r.action.constData(), r.range.constData(), r.ms, ratio, target,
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
    bool largeMet = true;
    std::printf("\n| size | cell | FreeType baseline ms | peak memory MB (target under %.0f) | "
                "vkftool info ms (target %.0f) | its peak MB (target %.0f) |\n",
                LargeMemoryTargetMb, InfoTargetMs, InfoMemoryTargetMb);
    std::printf("|---|---|---:|---:|---:|---:|\n");
    for (const auto &[points, f] : large) {
        const bool met = f.peakMb < LargeMemoryTargetMb
                         && (points != 99 || (f.toolInfo <= InfoTargetMs && f.toolInfoPeakMb < InfoMemoryTargetMb));
        largeMet = largeMet && met;
        std::printf("| %d pt | %d x %d | %.2f | %.1f | %.1f | %.1f |\n", points, f.cell.width(),
                    f.cell.height(), f.baseline, f.peakMb, f.toolInfo, f.toolInfoPeakMb);
    }

    bool dialogMet = true;
    std::printf("\n| through the file dialog | range | median ms | x the plain save or load | target | met |\n");
    std::printf("|---|---|---:|---:|---:|---|\n");
    for (const DialogRow &row : dialogRows) {
        const std::pair<const char *, std::pair<double, double>> rows[] = {
            {"saving", {row.save, row.plainSave}}, {"loading that file", {row.load, row.plainLoad}}};
        for (const auto &[action, times] : rows) {
            const double ratio = times.first / times.second;
            const bool met = ratio <= DialogTarget;
            dialogMet = dialogMet && met;
            std::printf("| %s | %s | %.3f | %.2f | %.1f | %s |\n", action, row.range.constData(), times.first,
                        ratio, DialogTarget, met ? "yes" : "NO");
        }
    }

    const int toolChanges = int(opened.value("changes"));
    const int toolRebuilds = int(opened.value("rebuilds"));
    // The file shown loaded again keeps the table's rows: no rebuild is needed.
    const bool loadOnceMet = loadChanges == 1 && loadRebuilds <= 1 && toolChanges == 1 && toolRebuilds == 1;
    std::printf("\nOne load: %d change%s and %d table rebuild%s into the window showing the file; "
                "%d and %d into a new window (the %d-point file) (target one change and at most one rebuild each: %s)\n",
                loadChanges, loadChanges == 1 ? "" : "s", loadRebuilds, loadRebuilds == 1 ? "" : "s",
                toolChanges, toolRebuilds, OpenFilePoints, loadOnceMet ? "yes" : "NO");

    const double openStart = opened.value("start");
    const double openLoad = opened.value("load");
    std::printf("\nOpening the %d-point file of vkftool make in a new window: the window shown in %.3f ms, "
                "the load %.3f ms (the first time %.3f and %.3f ms); together %.3f ms, so from the "
                "command line at most %.1f x that: %.3f ms. Peak memory %.1f MB.\n",
                OpenFilePoints, openStart, openLoad, opened.value("firstStart"), opened.value("firstLoad"),
                openStart + openLoad, StartupOpenTarget, StartupOpenTarget * (openStart + openLoad),
                opened.value("peak"));

    const double stepsPeak = stepped.value("peak");
    const bool stepsMet = stepsPeak < MemoryTargetMb
                          && int(stepped.value("customs")) == int(stepped.value("lastCustoms"))
                          && int(stepped.value("pointSize")) == SizeStepsFrom + SizeSteps;
    std::printf("\nTen point-size steps, %d to %d points, all %d present characters custom: peak "
                "memory %.1f MB (target under %.0f MB: %s); a step took %.3f ms (median); the history "
                "then held %d steps, %.1f MB of pictures beyond the store.\n",
                SizeStepsFrom, SizeStepsFrom + SizeSteps, int(stepped.value("customs")), stepsPeak,
                MemoryTargetMb, stepsMet ? "yes" : "NO", stepped.value("step"), int(stepped.value("steps")),
                stepped.value("historyMb"));

    bool autosaveMet = true;
    std::printf("\n| autosave, widest range | custom characters | longest event of the window's thread ms "
                "(target %.0f) | snapshot ms | copy written ms | copy MB | peak memory MB |\n",
                AutosaveStallTargetMs);
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (const auto &[points, v] : autosaves) {
        for (const char *which : {"none", "all"}) {
            const QByteArray key(which);
            const double stall = v.value(key + "Stall");
            autosaveMet = autosaveMet && stall <= AutosaveStallTargetMs;
            std::printf("| %d pt | %d | %.2f | %.3f | %.1f | %.2f | %.1f |\n", points,
                        int(v.value(key + "Customs")), stall, v.value(key + "Snapshot"),
                        v.value(key + "Write"), v.value(key + "Bytes") / (1 << 20),
                        v.value("peak"));
        }
    }
    return allMet && memoryMet && largeMet && loadOnceMet && stepsMet && autosaveMet && dialogMet ? 0 : 1;
}
