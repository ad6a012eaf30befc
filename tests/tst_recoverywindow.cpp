// Recovery in the window: a closed, saved or discarded window leaves no
// copy; the question at start names every copy and does as answered; a
// recovered window is modified, with its file at hand for Ctrl+S.

#include "ui_mainwindow.h"

#include "app/recoverystart.h"
#include "core/document/autosaver.h"
#include "core/document/recoverycopy.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"
#include "tests/support/windowdriving.h"

#include <QDir>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Plain parentheses here: the title is compared as text, not as a pattern.
const QString FormTitle = QStringLiteral("VKD612 Font Editor (Halvardix)");

// Clicks the middle of a cell in the top row, taking cells as 10 units wide: x = 0 gives (5, 5)
// and x = 3 gives (35, 5).
void editPixel(MainWindowAccess &in, int x = 0)
{
    const QPoint at(10 * x + 5, 5);
    QTest::mousePress(in.charBox(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(in.charBox(), Qt::LeftButton, {}, at);
}

// Lists every file, not just copies, so an empty result also proves that no lock is left.
QStringList folderFiles()
{
    return QDir(recovery::defaultFolder()).entryList(QDir::Files);
}

// A copy of a document as a killed editor leaves it: unlocked.
QString leaveCopy(const QString &name, const std::function<void(FontDocument &)> &change)
{
    // The window only supplies a document with a font. The copy is written directly with
    // writeCopy() and not by its autosaver, and the window is gone when the function returns.
    auto window = makeDejaVuWindow(8);
    FontDocument &d = MainWindowAccess(*window).document();
    change(d);
    const QString path = recovery::defaultFolder() + QLatin1Char('/') + name + QLatin1String(recovery::CopySuffix);
    // Needed because init() removes the folder before each test.
    QDir().mkpath(recovery::defaultFolder());
    // An empty string tells the caller that the write failed, so callers check for it first.
    return recovery::writeCopy(path, recovery::snapshotOf(d)) ? path : QString();
}

void inkCode(FontDocument &d, int code)
{
    // One black pixel is enough to make the character custom, which is what the question counts:
    // inking 'B' and 'C' gives "2 custom characters".
    d.changeChar(code, QStringLiteral("Draw"), [](QImage &image) { image.setPixel(0, 0, qRgb(0, 0, 0)); });
}

} // namespace

class RecoveryWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void closing_data();
    void closing();
    void question_data();
    void question();
    void recoveredWindow();
    void unreadableAtStart();
};

void RecoveryWindowTest::init()
{
    // Runs before every data row. The Cancel and Later rows end with copies in place, and a copy
    // left behind would be offered to the next row.
    QDir(recovery::defaultFolder()).removeRecursively();
}

void RecoveryWindowTest::closing_data()
{
    // The closed column is what close() returns; kept says whether the copy still exists right
    // after it.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("kept");
    QTest::newRow("Save") << QStringLiteral("save") << true << false;
    QTest::newRow("Discard") << QStringLiteral("discard") << true << false;
    QTest::newRow("Cancel") << QStringLiteral("cancel") << false << true;
    QTest::newRow("saved with Ctrl+S, then closed") << QStringLiteral("key") << true << false;
}

// The window's own copy, once written, goes with a save or a discard; the
// window then leaves nothing, not even its lock.
void RecoveryWindowTest::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, closed);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("at hand.vkf"));
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    // Saving first gives the document a file name, so the Save answer can write without a file
    // dialog, which would count as unexpected.
    QVERIFY(in.saveFontFile(file));
    showActive(*window);
    pressCode(in, 'A');
    editPixel(in);
    QSignalSpy written(window->autosaver(), &Autosaver::copyWritten);
    // The copy is written some time after the edit, so the test waits for the signal, at most five
    // times QuietMs, before it looks for a file.
    QVERIFY(written.wait(Autosaver::QuietMs * 5));
    const QString copy = window->autosaver()->copyPath();
    QVERIFY(QFile::exists(copy));
    QCOMPARE(QFileInfo(copy).absolutePath(), QDir(recovery::defaultFolder()).absolutePath());

    DialogAnswerer answers;
    // Saving by key leaves nothing to ask at closing, so no answer is queued and none may be left
    // over.
    if (how == QLatin1String("key")) {
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!window->isModified());
    } else {
        // Queued before close(), because close() does not return until the question has been
        // answered.
        answers.pressButton(how == QLatin1String("save") ? QMessageBox::Save
                            : how == QLatin1String("discard") ? QMessageBox::Discard
                                                              : QMessageBox::Cancel);
    }
    QCOMPARE(window->close(), closed);
    QCOMPARE(answers.unexpected(), QStringList());
    // An answer still pending would mean that the question never came up.
    QCOMPARE(answers.pending(), 0);
    // Lets the autosaver finish first; looking for the file earlier could catch it in the middle
    // of its work.
    window->autosaver()->waitForWriting();
    QCOMPARE(QFile::exists(copy), kept);
    if (closed) {
        // The window is destroyed before the folder is listed, so nothing it holds, such as its
        // lock, can still be there. In the Cancel row it stays open and the folder is not checked.
        window.reset();
        QCOMPARE(folderFiles(), QStringList());
    }
}

void RecoveryWindowTest::question_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("withoutAsking");
    QTest::addColumn<int>("windowsOpened");
    QTest::addColumn<int>("copiesLeft"); // offered at the next start
    // Two copies are prepared in each row. Recover opens a window for both and leaves none on
    // offer, Discard leaves neither windows nor copies, and Later keeps both for the next start.
    QTest::newRow("Recover") << recoverystart::RecoverButton << false << 2 << 0;
    QTest::newRow("Discard") << recoverystart::DiscardButton << false << 0 << 0;
    QTest::newRow("Later") << recoverystart::LaterButton << false << 0 << 2;
    // NoButton is a filler: this row queues no answer.
    QTest::newRow("--recover") << QMessageBox::NoButton << true << 2 << 0;
}

// One question names every copy (the file or the new font, its time, its
// custom characters); each answer does as it says.
void RecoveryWindowTest::question()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, withoutAsking);
    QFETCH(int, windowsOpened);
    QFETCH(int, copiesLeft);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mine.vkf"));
    // This document was never saved, so its copy has no file name and the question calls it "the
    // new font".
    QVERIFY(!leaveCopy(QStringLiteral("new"), [](FontDocument &d) { inkCode(d, 'A'); }).isEmpty());
    QVERIFY(!leaveCopy(QStringLiteral("file"), [&file](FontDocument &d) {
                // Saved before the inking, so the copy knows its file and both characters count as
                // unsaved work.
                QCOMPARE(d.save(file), FontDocument::SaveResult::Written);
                inkCode(d, 'B');
                inkCode(d, 'C');
            }).isEmpty());
    QCOMPARE(recovery::findUnclaimed(recovery::defaultFolder()).copies.size(), size_t(2));

    DialogAnswerer answers;
    // The answer has to be waiting beforehand, since recoverAtStart() returns only once its
    // question is closed.
    if (!withoutAsking)
        answers.pressButton(answer);
    std::vector<std::unique_ptr<MainWindow>> windows =
        recoverystart::recoverAtStart(recovery::defaultFolder(), withoutAsking);
    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(int(windows.size()), windowsOpened);
    if (!withoutAsking) {
        QCOMPARE(answers.messages().size(), 1);
        const DialogAnswerer::MessageInfo &asked = answers.messages().first();
        QCOMPARE(asked.title, QStringLiteral("Recover Unsaved Work"));
        QCOMPARE(asked.buttons, recoverystart::RecoverButton | recoverystart::DiscardButton
                                    | recoverystart::LaterButton);
        QCOMPARE(asked.defaultButton, recoverystart::RecoverButton);
        QCOMPARE(asked.text, QStringLiteral("The editor ended without saving these fonts:"));
        const QStringList lines = asked.informativeText.split(QLatin1Char('\n'));
        QVERIFY2(lines.size() >= 2, qPrintable(asked.informativeText));
        // The first two lines name the copies, in either order; each pattern must therefore match
        // exactly one of them. Whatever follows is not compared.
        const QStringList named = lines.mid(0, 2);
        // The folder is escaped because a path can hold characters with a meaning in a pattern,
        // such as dots or Windows backslashes.
        const QRegularExpression ofFile(
            QStringLiteral("^mine\\.vkf \\(in %1\\), as of .+, 2 custom characters$")
                .arg(QRegularExpression::escape(QDir::toNativeSeparators(dir.path()))));
        const QRegularExpression ofNew(QStringLiteral("^the new font, as of .+, 1 custom character$"));
        QCOMPARE(named.filter(ofFile).size(), 1);
        QCOMPARE(named.filter(ofNew).size(), 1);
        const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
        QVERIFY2(asked.informativeText.contains(today), qPrintable(asked.informativeText));
    } else {
        QCOMPARE(answers.seen(), QStringList());
    }
    // Recovered copies are held by their windows: no other editor is offered them.
    QCOMPARE(int(recovery::findUnclaimed(recovery::defaultFolder()).copies.size()), copiesLeft);
    // Opened copies stay on disk while their windows live: Recover gives 0 + 2 = 2 files, Later 2
    // + 0 = 2, Discard 0. The windows vector must still be alive here.
    QCOMPARE(folderFiles().filter(QRegularExpression(QStringLiteral("\\.vkfcopy$"))).size(),
             copiesLeft + windowsOpened);
    for (const std::unique_ptr<MainWindow> &window : windows)
        QVERIFY(window->isModified());
}

// A recovered window is the lost state, modified, its file at hand; Ctrl+S
// writes that file without a dialog and the copy goes.
void RecoveryWindowTest::recoveredWindow()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mine.vkf"));
    QByteArray lostSave;
    CharStore lostChars;
    FontSettings lostSettings;
    // The file gets the proportional setting and 'A'; 'g', the space below and the left-out 'x'
    // come after the save and exist only in the copy. The state is taken inside the callback
    // because the document does not outlive leaveCopy().
    QVERIFY(!leaveCopy(QStringLiteral("lost"), [&](FontDocument &d) {
                d.setField(FontDocument::Field::Proportional, 1);
                inkCode(d, 'A');
                QCOMPARE(d.save(file), FontDocument::SaveResult::Written);
                inkCode(d, 'g');
                d.setField(FontDocument::Field::SpaceBelow, 2);
                d.setLeftOut({'x'}, true);
                lostChars = d.chars();
                lostSettings = d.settings();
            }).isEmpty());
    {
        // What the lost window's save would have written.
        FontDocument lost;
        // Saved under another name with no file name set, so the file at hand stays as it was
        // until Ctrl+S; the bytes are compared afterwards.
        lost.restoreRecovered(lostSettings, lostChars, QString());
        const QString other = dir.filePath(QStringLiteral("lost.vkf"));
        QCOMPARE(lost.save(other), FontDocument::SaveResult::Written);
        lostSave = readFile(other);
    }

    recovery::FolderScan scan = recovery::findUnclaimed(recovery::defaultFolder());
    QStringList problems;
    // The copies are moved in, so openCopies() takes them over and scan is not used for them
    // again.
    std::vector<std::unique_ptr<MainWindow>> windows = recoverystart::openCopies(std::move(scan.copies), &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(windows.size(), size_t(1));
    MainWindow &window = *windows.front();
    MainWindowAccess in(window);
    QCOMPARE(in.document().settings(), lostSettings);
    for (int code : lostChars.customCodes())
        QVERIFY(in.document().charAt(code) == lostChars[code]);
    // The loop above checks only the characters that were custom; the count catches any extra one.
    QCOMPARE(in.document().chars().customCount(), lostChars.customCount());
    QVERIFY(window.isModified());
    QCOMPARE(in.document().fileName(), file);
    // Recovery is the starting point of the window, not a step that can be undone.
    QVERIFY(!in.document().canUndo());
    // The controls are checked as well as the document, since the window has to show the recovered
    // settings.
    QCOMPARE(in.ui().spaceBelowSB->value(), 2);
    QVERIFY(in.ui().proportionalCB->isChecked());
    showActive(window);
    // windowTitle() returns Qt's "[*]" placeholder as it was set. Whether an asterisk is shown in
    // its place depends on isWindowModified(), hence the second check.
    QCOMPARE(window.windowTitle(), QStringLiteral("mine.vkf[*] - ") + FormTitle);
    QVERIFY(window.isWindowModified());

    DialogAnswerer answers;
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    // No dialog of any kind may appear: the recovered file name is enough to save.
    QCOMPARE(answers.seen(), QStringList());
    QVERIFY(!window.isModified());
    QCOMPARE(readFile(file), lostSave);
    window.autosaver()->waitForWriting();
    QVERIFY(window.close());
    // Destroys the window, so the reference above ends here and the folder can be checked for
    // leftovers.
    windows.clear();
    QCOMPARE(folderFiles(), QStringList());
}

// A copy that cannot be read is named, kept aside, and never offered.
void RecoveryWindowTest::unreadableAtStart()
{
    const QString path = leaveCopy(QStringLiteral("torn"), [](FontDocument &d) { inkCode(d, 'A'); });
    QVERIFY(!path.isEmpty());
    QByteArray bytes = readFile(path);
    // Cutting off the last 7 bytes leaves a file with a copy's name but an incomplete content.
    bytes.chop(7);
    QVERIFY(writeFile(path, bytes));

    DialogAnswerer answers;
    answers.pressButton(QMessageBox::Ok);
    std::vector<std::unique_ptr<MainWindow>> windows =
        recoverystart::recoverAtStart(recovery::defaultFolder(), false);
    QCOMPARE(answers.unexpected(), QStringList());
    QVERIFY(windows.empty());
    // Exactly one message, the report: with no readable copy left there is nothing to ask about.
    QCOMPARE(answers.messages().size(), 1);
    const QString aside = path + QStringLiteral(".unreadable");
    QCOMPARE(answers.messages().first().text, QStringLiteral("Not every recovery copy could be read."));
    QVERIFY2(answers.messages().first().informativeText.contains(aside),
             qPrintable(answers.messages().first().informativeText));
    // The same bytes under the new name show that the file was set aside whole, not rewritten.
    QCOMPARE(readFile(aside), bytes);
    // The folder holds just that file, so neither the original name nor a lock remains. Its name
    // no longer ends in the copy suffix.
    QCOMPARE(folderFiles(), QStringList{QFileInfo(aside).fileName()});
}

QTEST_MAIN(RecoveryWindowTest)
#include "tst_recoverywindow.moc"
