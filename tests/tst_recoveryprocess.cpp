// The real editor on a virtual X display of its own, driven by its keys:
// an edit is autosaved, the editor killed, and the next start recovers
// every custom pixel and setting, modified, with the file at hand; a second
// editor started meanwhile is not offered the running one's copy.

#include "core/document/fontdocument.h"
#include "core/document/recoverycopy.h"
#include "core/fontfile/vkfformat.h"
#include "core/render/glyph.h"
#include "core/render/glyphedit.h"
#include "tests/support/testfonts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The parentheses are escaped because this text goes into the regular expression that xdotool
// matches titles against; unescaped they would group and not match themselves.
const QString FormTitle = QStringLiteral("VKD612 Font Editor \\(Halvardix\\)");
const QString QuestionTitle = QStringLiteral("Recover Unsaved Work");
constexpr int WaitMs = 30000;

// Tests the condition before the clock, so a condition already met costs no wait. The limit is
// looked at only between calls of done(), so a slow call can run past it.
bool waitUntil(const std::function<bool()> &done, int ms = WaitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        // Keeps the event loop turning, so QProcess objects notice output and exits during the
        // wait.
        QTest::qWait(100);
    }
    return true;
}

// Xvfb on a display number it picks itself.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        // With -displayfd 1 the server writes its display number to standard output, where this
        // process reads it; no number has to be guessed free beforehand.
        server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                               QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("1024x768x24"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        // On this return the name stays empty, which is how initTestCase() learns of the failure:
        // a constructor cannot report it through QVERIFY.
        if (!server.waitForStarted(10000))
            return;
        // Waits for a whole line, so that half a number is not read. The state test ends the wait
        // early when the server quits without writing one.
        waitUntil([this] { return server.canReadLine() || server.state() != QProcess::Running; }, 20000);
        const QByteArray number = server.readLine().trimmed();
        // An output line of 99 becomes the display name ":99".
        if (!number.isEmpty())
            name = QStringLiteral(":") + QString::fromLatin1(number);
    }
    ~VirtualDisplay()
    {
        // Asks first and kills only after five seconds. The last wait collects a killed server
        // before the QProcess member is destroyed.
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
        server.waitForFinished(5000);
    }
    QString name;

private:
    QProcess server;
};

} // namespace

class RecoveryProcessTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedAndRecovered_data();
    void killedAndRecovered();

private:
    QString xdotool(const QStringList &arguments) const;
    QStringList windows(const QString &title) const;
    QString waitForWindow(const QString &title) const;
    bool press(const QString &window, const QString &keys) const;
    std::unique_ptr<QProcess> startEditor(const QStringList &arguments) const;
    QStringList recoveryFiles() const;

    // One display serves both data rows, while home is replaced in each row, so no recovery copy
    // passes from one row to the next.
    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<QTemporaryDir> home;
};

void RecoveryProcessTest::initTestCase()
{
    // QSKIP in initTestCase() skips the whole test, so a machine without these tools reports a
    // skip and not a failure.
    for (const char *tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
    }
    display = std::make_unique<VirtualDisplay>();
    QVERIFY2(!display->name.isEmpty(), "Xvfb did not start");
}

// A tool that has not finished in 20 seconds gives an empty string, which windows() turns into an
// empty list, the same as no match.
QString RecoveryProcessTest::xdotool(const QStringList &arguments) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display->name);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(20000))
        return QString();
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

QStringList RecoveryProcessTest::windows(const QString &title) const
{
    // Skipping empty parts matters: splitting an empty output would otherwise give a list of one
    // empty string, and the checks for no window compare with an empty list.
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString RecoveryProcessTest::waitForWindow(const QString &title) const
{
    QStringList found;
    // Each round replaces the list, so after a timeout it holds the last, empty search and the
    // caller gets an empty id to test for.
    waitUntil([&] {
        found = windows(title);
        return !found.isEmpty();
    });
    return found.isEmpty() ? QString() : found.first();
}

bool RecoveryProcessTest::press(const QString &window, const QString &keys) const
{
    // No window manager: the window is given the keyboard by hand.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    QTest::qWait(200);
    // No window is named here, so the key goes to whichever window has the focus; that is why the
    // focus is set, and given 200 ms to settle, first.
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    return true;
}

std::unique_ptr<QProcess> RecoveryProcessTest::startEditor(const QStringList &arguments) const
{
    auto editor = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display->name);
    // Forces real X windows, which xdotool can find, even when the test itself runs under another
    // platform plugin.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Every editor started in a row shares this data folder: the third can find what the first
    // left there, and the user's own recovery copies stay out of it.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home->filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home->filePath(QStringLiteral("config")));
    editor->setProcessEnvironment(environment);
    editor->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Returns before any window is up; callers wait for a title. The process must outlive its use,
    // so the caller keeps the pointer.
    editor->start(QStringLiteral(EDITOR_PATH), arguments);
    return editor;
}

QStringList RecoveryProcessTest::recoveryFiles() const
{
    // A folder not yet made gives an empty list, so this can be polled before the first copy is
    // written. Files of every kind are listed, so callers filter by suffix.
    return QDir(home->filePath(QStringLiteral("data/vkd612-font-editor/recovery"))).entryList(QDir::Files);
}

void RecoveryProcessTest::killedAndRecovered_data()
{
    // True starts the third editor without arguments and answers its question with Return; false
    // passes --recover and expects to need no answer.
    QTest::addColumn<bool>("asked");
    QTest::newRow("Recover answered") << true;
    QTest::newRow("--recover") << false;
}

void RecoveryProcessTest::killedAndRecovered()
{
    QFETCH(bool, asked);
    home = std::make_unique<QTemporaryDir>();
    const QString file = home->filePath(QStringLiteral("font.vkf"));

    // A file whose every character the editor can select is custom, so that
    // the edit is known pixel for pixel whichever one it selects.
    {
        FontDocument made;
        made.chooseFont(dejaVuSans(8), false);
        using F = FontDocument::Field;
        made.setField(F::Start, 65);
        made.setField(F::Antialias, 1);
        made.setField(F::Merge, 1);
        made.setField(F::TrimTop, 1);
        made.setField(F::SpaceRight, 2);
        made.setField(F::SpaceBelow, 1);
        made.setLeftOut({'Q'}, true);
        for (int code = 65; code < 126; ++code) {
            if (code == 'Q')
                continue;
            made.changeChar(code, QStringLiteral("Draw"), [code](QImage &image) {
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) {
                        // Levels run through 0 to 7: for code 65 pixel (0, 0) gets 65 % 8 = 1 and
                        // its right neighbour 2. Inverting turns 1 into 6, and since no whole n
                        // equals 7 - n, it changes every pixel.
                        const int gray = vkf::grayForInk((x + 2 * y + code) % 8);
                        image.setPixel(x, y, qRgb(gray, gray, gray));
                    }
            });
        }
        QCOMPARE(made.save(file), FontDocument::SaveResult::Written);
    }
    // Loaded from the file and not taken from the document above, so it is compared as the editor
    // itself gets it on opening.
    FontDocument expected;
    QCOMPARE(expected.load(file).outcome, FontDocument::LoadResult::Loaded);

    std::unique_ptr<QProcess> first = startEditor({file});
    const QString window = waitForWindow(QStringLiteral("^font\\.vkf - ") + FormTitle);
    QVERIFY2(!window.isEmpty(), "the editor's window did not show the file");
    press(window, QStringLiteral("ctrl+i"));
    QString copyName;
    QVERIFY2(waitUntil([&] {
                 // The value(0) of an empty list is an empty string, which just means another
                 // round.
                 const QStringList copies = recoveryFiles().filter(QRegularExpression(QStringLiteral("\\.vkfcopy$")));
                 copyName = copies.value(0);
                 return !copyName.isEmpty();
             }),
             "no recovery copy was written");

    // A second editor meanwhile asks nothing and leaves the copy alone.
    std::unique_ptr<QProcess> second = startEditor({});
    // Anchored at both ends, so the first editor's title, which begins with its file name, does
    // not match.
    const QString secondWindow = waitForWindow(QStringLiteral("^") + FormTitle + QStringLiteral("$"));
    QVERIFY2(!secondWindow.isEmpty(), "the second editor's window did not show");
    QCOMPARE(windows(QuestionTitle), QStringList());
    press(secondWindow, QStringLiteral("ctrl+q"));
    QVERIFY(second->waitForFinished(WaitMs));
    QCOMPARE(second->exitCode(), 0);
    // Checked after the second editor has gone, so its exit is covered as well as its start.
    QVERIFY(recoveryFiles().contains(copyName));

    // A kill gives the editor no chance to tidy up. Waiting for its end makes sure it no longer
    // holds or writes the copy when that is read below.
    first->kill();
    QVERIFY(first->waitForFinished(WaitMs));
    const QString copyPath =
        home->filePath(QStringLiteral("data/vkd612-font-editor/recovery/")) + copyName;
    // Read now because the save further down removes the copy; the state is needed again for the
    // final comparison.
    const recovery::ReadResult copy = recovery::readCopy(copyPath);
    QVERIFY2(copy.ok, qPrintable(copy.refusal));
    QCOMPARE(copy.state.settings, expected.settings());
    QCOMPARE(copy.state.fileName, file);
    QVERIFY(copy.state.modified);
    // Exactly the selected character differs: inverted, level n to 7 - n.
    int edited = -1;
    // Runs over the whole store and not just 65 to 125, so a change to a character that should be
    // untouched is found too.
    for (int code = 0; code < CharStoreSize; ++code) {
        const CharEntry &was = expected.charAt(code);
        const CharEntry &now = copy.state.chars[code];
        QCOMPARE(now.custom(), was.custom());
        if (now.image == was.image && now.width == was.width)
            continue;
        // Still -1 at the first difference; a second one fails here.
        QCOMPARE(edited, -1);
        edited = code;
        QImage inverted = was.image;
        invertGlyph(inverted);
        QCOMPARE(now.image, compactGlyph(inverted));
        QCOMPARE(now.width, was.width);
    }
    // Also fails on -1, when no character differs at all.
    QVERIFY(edited >= 65);

    std::unique_ptr<QProcess> third = startEditor(asked ? QStringList() : QStringList{QStringLiteral("--recover")});
    if (asked) {
        const QString question = waitForWindow(QuestionTitle);
        QVERIFY2(!question.isEmpty(), "no question about the recovery copy");
        press(question, QStringLiteral("Return")); // Recover is the default
    }
    // The escaped asterisk is the modified mark, so this matches only a window that shows the file
    // as unsaved.
    const QString recovered = waitForWindow(QStringLiteral("^font\\.vkf\\* - ") + FormTitle);
    QVERIFY2(!recovered.isEmpty(), "the recovered window is not the modified file at hand");
    QCOMPARE(windows(QStringLiteral("^") + FormTitle + QStringLiteral("$")), QStringList());
    // Ctrl+S writes the original file; the copy goes with the save.
    press(recovered, QStringLiteral("ctrl+s"));
    // The key goes to another process, so its effects are waited for: first the copy disappears,
    // then the title loses its asterisk.
    QVERIFY2(waitUntil([&] { return !recoveryFiles().contains(copyName); }),
             "the save left the recovery copy");
    QVERIFY(waitUntil([&] { return !windows(QStringLiteral("^font\\.vkf - ") + FormTitle).isEmpty(); }));
    press(recovered, QStringLiteral("ctrl+q"));
    QVERIFY(third->waitForFinished(WaitMs));
    QCOMPARE(third->exitCode(), 0);
    // A clean exit leaves nothing.
    QCOMPARE(recoveryFiles(), QStringList());

    // The file holds what the killed editor would have saved.
    FontDocument lost;
    // Rebuilds the document from the copy read before recovery and saves it under another name;
    // equal bytes show that recovery and Ctrl+S lost nothing on the way.
    lost.restoreRecovered(copy.state.settings, copy.state.chars, copy.state.fileName);
    const QString wouldHave = home->filePath(QStringLiteral("would have.vkf"));
    QCOMPARE(lost.save(wouldHave), FontDocument::SaveResult::Written);
    QFile written(file), wanted(wouldHave);
    QVERIFY(written.open(QIODevice::ReadOnly) && wanted.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll() == wanted.readAll());
}

// The moc output is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(RecoveryProcessTest)
#include "tst_recoveryprocess.moc"
