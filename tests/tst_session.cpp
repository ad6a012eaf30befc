/*
 * Drives the editor's main window through the life of a font file: modified or not, title, saving,
 * loading, dropping and closing. Most tests build a window with makeDejaVuWindow(), reach inside
 * it through MainWindowAccess, and queue replies in a DialogAnswerer before the action that opens
 * the dialogs. They then check that the queue was used up and what the window, its document and
 * the files on disk became. The stored setting "files/folder" is the state these tests share, so
 * it is wiped before each run. The last few tests instead start the built editor as a process of
 * its own and judge its exit code and output.
 */
#include "ui_mainwindow.h"

#include "app/charbox.h"
#include "app/editorsettings.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/editorstate.h"
#include "tests/support/fontfiles.h"
#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"
#include "tests/support/windowdriving.h"

#include <QAction>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// The part of the title common to a window with and without a file. With a file, its name and "[*]
// - " go in front; without one, "[*]" follows.
const QString FormTitle = QStringLiteral("VKD612 Font Editor (Halvardix)");
// Compared with startsWith(), so the message shown may go on after this text.
const QString Invalid = QStringLiteral("Could not read file. Font file is invalid, or wrong version.");

// Clicks in the top row at a spot picked by x: 0, 1 and 2 give the points (5,5), (15,5) and
// (25,5). One call makes one step of the history, so a single undo takes it back; calls with
// different x make separate changes.
void editPixel(MainWindowAccess &in, int x = 0)
{
    const QPoint at(10 * x + 5, 5);
    QTest::mousePress(in.charBox(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(in.charBox(), Qt::LeftButton, {}, at);
}

// The caller owns the result; dropOn() puts it into a unique_ptr at once.
QMimeData *urlsOf(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// Drags the files onto the window and drops them if it accepts; returns
// whether it accepted.
bool dropOn(MainWindow &window, const QStringList &paths)
{
    // Both events keep only a plain pointer to this data, so it has to live until the drop has
    // been handled.
    std::unique_ptr<QMimeData> data(urlsOf(paths));
    const QPoint at(50, 50);
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    // A drop follows only an accepted drag, as with a real one. Returning here means the window
    // never sees the drop event of a refused file.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    return true;
}

// The kernel's own file system of processes mounted over a folder.
struct KernelFs
{
    // The path is kept as encoded bytes because both the mount here and the unmount in the
    // destructor hand it to the kernel.
    explicit KernelFs(const QString &folder) : path(QFile::encodeName(folder))
    {
        // Mounting takes privileges that the test's user may lack. A failure only leaves mounted
        // false; whoever makes the object has to look at it and skip.
        mounted = ::mount("proc", path.constData(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0;
    }
    ~KernelFs()
    {
        // Undone only if the mount worked, so a failed one leaves the folder alone. MNT_DETACH
        // takes the mount away from the folder even while something still has it open, where a
        // plain unmount would fail as busy.
        if (mounted)
            ::umount2(path.constData(), MNT_DETACH);
    }
    QByteArray path;
    bool mounted = false;
};

// A window with a file at hand, just saved.
std::unique_ptr<MainWindow> windowWithFile(const QString &path)
{
    // Returns null when the save fails, since QVERIFY returns without a value and cannot be used
    // in a function that has a result. Callers therefore check the pointer before they use the
    // window.
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    pressCode(in, 'A');
    if (!in.saveFontFile(path))
        return nullptr;
    return window;
}

} // namespace

// Qt Test runs each private slot as a test, except init(), which it calls before each test
// function and each data row, and the slots ending in _data, which supply the rows for the slot of
// the same name.
class SessionTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void modifiedFollowsChanges();
    void title();
    void question_data();
    void question();
    void failedSaveKeepsWindow();
    void neverAskedWhenUnmodified_data();
    void neverAskedWhenUnmodified();
    void saveKey_data();
    void saveKey();
    void saveDialogSuggests_data();
    void saveDialogSuggests();
    void suffixAdded();
    void loadDialogOpensInLastFolder();
    void fileDialogsEndAfterUse();
    void dialogFolder_data();
    void dialogFolder();
    void drops_data();
    void drops();
    void refusedFileLeavesStartUp();
    void commandLine_data();
    void commandLine();
    void commandLineNameOfOtherBytes();
    void smallScreen();
};

// Without this, a folder remembered by a save or load in one test would decide where the dialogs
// of the next one open. Tests that need a remembered folder store it themselves after this has
// run.
void SessionTest::init()
{
    editorSettings().clear();
}

// Walks one window through edits, undos and a save, checking after the steps whether it counts as
// modified. Before the save the reference is the start-up state; after it, the saved file.
void SessionTest::modifiedFollowsChanges()
{
    QTemporaryDir dir;
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    QVERIFY(!window->isModified());

    // The code pressed decides which character editPixel() changes: question() makes the same two
    // calls and then expects 'A' to be custom.
    pressCode(in, 'A');
    editPixel(in);
    QVERIFY(window->isModified());
    triggerAction(*window, QStringLiteral("undoAction"));
    QVERIFY(!window->isModified());

    // Settings count by what the file records: two steps that cancel out
    // leave the window unmodified.
    in.ui().antialiasCB->setChecked(true);
    QVERIFY(window->isModified());
    in.ui().antialiasCB->setChecked(false);
    QVERIFY(!window->isModified());
    // Both steps are still in the history, so the window is unmodified here because its content
    // matches, not because the history is empty or was taken back.
    QCOMPARE(in.document().history()->count(), 2);
    // Left at 2 on purpose of the next check: the save below then has a changed setting as well as
    // a changed pixel to turn into the new reference.
    in.ui().spaceBelowSB->setValue(2);
    QVERIFY(window->isModified());

    editPixel(in);
    QVERIFY(in.saveFontFile(dir.filePath(QStringLiteral("a.vkf"))));
    QVERIFY(!window->isModified());
    // A setting's step taken back returns to the file.
    in.ui().spaceRightSB->setValue(1);
    QVERIFY(window->isModified());
    triggerAction(*window, QStringLiteral("undoAction"));
    QVERIFY(!window->isModified());
    // Two different pixels give two steps, so exactly two undos lead back to the saved point.
    editPixel(in, 1);
    editPixel(in, 2);
    QVERIFY(window->isModified());
    QVERIFY(window->isWindowModified());
    triggerAction(*window, QStringLiteral("undoAction"));
    triggerAction(*window, QStringLiteral("undoAction"));
    QVERIFY(!window->isModified());
    QVERIFY(!window->isWindowModified());
    // Past the saved point the window differs from the file again.
    triggerAction(*window, QStringLiteral("undoAction"));
    // The undo above took back the pixel edited just before the save. The file has that pixel and
    // the window no longer does, so going back too far counts as a change as well.
    QVERIFY(window->isModified());
}

// "[*]" is Qt's placeholder for the modified mark, and windowTitle() returns it unreplaced. The
// text is therefore the same before and after an edit, and whether the star shows is read from
// isWindowModified().
void SessionTest::title()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Mine.vkf"));
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    // The "*" shows once modified, with or without a file.
    QCOMPARE(window->windowTitle(), FormTitle + QStringLiteral("[*]"));
    QVERIFY(!window->isWindowModified());
    pressCode(in, 'A');
    editPixel(in);
    QCOMPARE(window->windowTitle(), FormTitle + QStringLiteral("[*]"));
    QVERIFY(window->isWindowModified());
    // Undone and then edited again, so that the save below starts from a modified window and has a
    // mark to clear.
    triggerAction(*window, QStringLiteral("undoAction"));
    QVERIFY(!window->isWindowModified());
    editPixel(in);

    QVERIFY(in.saveFontFile(path));
    QCOMPARE(window->windowTitle(), QStringLiteral("Mine.vkf[*] - ") + FormTitle);
    QCOMPARE(window->windowFilePath(), path);
    QVERIFY(!window->isWindowModified());
    editPixel(in, 1);
    QVERIFY(window->isWindowModified());

    const QString other = dir.filePath(QStringLiteral("Other.vkf"));
    // Copies what is on disk, not the pixel edited since in the first window. The second window
    // shows that loading sets the title in the same way as saving does.
    QVERIFY(QFile::copy(path, other));
    auto second = makeDejaVuWindow(8);
    QVERIFY(MainWindowAccess(*second).loadFontFile(other));
    QCOMPARE(second->windowTitle(), QStringLiteral("Other.vkf[*] - ") + FormTitle);
    QVERIFY(!second->isWindowModified());
}

// Five rows for each of three triggers, 15 in all. saveDialogAccepted matters only where the
// answer is Save and there is no file at hand; goesOn tells whether the close, load or drop is
// carried out in the end.
void SessionTest::question_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("saveDialogAccepted");
    QTest::addColumn<bool>("goesOn");

    const auto Save = QMessageBox::Save;
    const auto Discard = QMessageBox::Discard;
    const auto Cancel = QMessageBox::Cancel;
    for (const QString &trigger : {QStringLiteral("close"), QStringLiteral("load"), QStringLiteral("drop")}) {
        const QByteArray t = trigger.toLatin1();
        QTest::newRow(t + ", save to the file at hand") << trigger << true << Save << false << true;
        QTest::newRow(t + ", save through the dialog") << trigger << false << Save << true << true;
        QTest::newRow(t + ", save dialog cancelled") << trigger << false << Save << false << false;
        QTest::newRow(t + ", discard") << trigger << true << Discard << false << true;
        QTest::newRow(t + ", cancel") << trigger << true << Cancel << false << false;
    }
}

// Closing, loading or dropping a file on a modified window asks first;
// the answer decides whether it goes on and what is written.
void SessionTest::question()
{
    QFETCH(QString, trigger);
    QFETCH(bool, withFile);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, saveDialogAccepted);
    QFETCH(bool, goesOn);

    QTemporaryDir dir;
    const QString atHand = dir.filePath(QStringLiteral("at hand.vkf"));
    const QString fresh = dir.filePath(QStringLiteral("fresh.vkf"));
    const QString toLoad = dir.filePath(QStringLiteral("other.vkf"));
    // A valid file, so that a load or drop which goes on can succeed and the outcome depends on
    // the answers alone.
    QVERIFY(writeFile(toLoad, fileAsSaved(dejaVuHeader(32, 126))));

    auto window = withFile ? windowWithFile(atHand) : makeDejaVuWindow(8);
    QVERIFY(window);
    MainWindowAccess in(*window);
    // The bytes as saved before the edit. Comparing them with the file at the end tells whether
    // the answer caused a write.
    const QByteArray saved = withFile ? readFile(atHand) : QByteArray();
    pressCode(in, 'A');
    editPixel(in);
    QVERIFY(window->isModified());
    window->show();

    // Replies are queued ahead because the dialogs open, and are answered, inside the calls to
    // close(), loadFromFile() and dropOn(). They are queued in the order the dialogs are due: the
    // file to load, the question, then the save dialog.
    DialogAnswerer answers;
    // The file is chosen before the question comes up, since the question names it. A drop brings
    // its file along and a close needs none, so neither gets this reply.
    if (trigger == QLatin1String("load"))
        answers.acceptFile(toLoad);
    answers.pressButton(answer);
    // With a file at hand, Save writes there without a dialog. In the row "save dialog cancelled"
    // this is true and saveDialogAccepted is false, so the dialog is cancelled, nothing is written
    // and the trigger does not go on.
    const bool savesThroughDialog = answer == QMessageBox::Save && !withFile;
    if (savesThroughDialog && saveDialogAccepted)
        answers.acceptFile(fresh);
    else if (savesThroughDialog)
        answers.cancelFile();

    bool wentOn = false;
    if (trigger == QLatin1String("close")) {
        wentOn = window->close();
    } else {
        if (trigger == QLatin1String("load"))
            in.loadFromFile();
        else
            QVERIFY(dropOn(*window, {toLoad}));
        // The document takes the name of the loaded file only if the load went through. A drop can
        // be accepted and still stop here, when the question is answered with Cancel.
        wentOn = in.document().fileName() == toLoad;
    }

    QCOMPARE(answers.unexpected(), QStringList());
    // No reply left over means the question was asked, and the save dialog too where one was due;
    // only then does first() below have a message to return.
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.errorTexts(), QStringList());
    const DialogAnswerer::MessageInfo &asked = answers.messages().first();
    const QString name = withFile ? QStringLiteral("at hand.vkf") : QStringLiteral("the new font");
    QCOMPARE(asked.text, trigger == QLatin1String("close")
                             ? QStringLiteral("Save changes to %1 before closing?").arg(name)
                             : QStringLiteral("Save changes to %1 before loading other.vkf?").arg(name));
    QCOMPARE(asked.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(asked.defaultButton, QMessageBox::Save);
    QCOMPARE(asked.parent.data(), static_cast<QWidget *>(window.get()));

    QCOMPARE(wentOn, goesOn);
    // The window disappears only when a close went on. Close with Discard hides it, close with
    // Cancel does not, and after a load or drop it stays visible whatever the answer.
    QCOMPARE(window->isVisible(), !(goesOn && trigger == QLatin1String("close")));
    // Checks both directions: Save must change the file, while Discard and Cancel must leave its
    // bytes as they were.
    if (withFile)
        QCOMPARE(readFile(atHand) != saved, answer == QMessageBox::Save);
    QCOMPARE(QFile::exists(fresh), savesThroughDialog && saveDialogAccepted);
    // Stopping must not cost the user the edit, whether by Cancel in the question or by cancelling
    // the save dialog.
    if (!goesOn)
        QVERIFY(in.document().charAt('A').custom());
}

// Answering Save must not close the window when the write fails, or the edit would be lost. The
// failure is set up after a first good save, so the window has a file at hand and no save dialog
// comes up.
void SessionTest::failedSaveKeepsWindow()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/font.vkf");
    auto window = windowWithFile(path);
    QVERIFY(window);
    MainWindowAccess in(*window);
    editPixel(in);
    window->show();
    // The folder is gone, a file in its place: nothing can be created there.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(writeFile(folder, QByteArrayLiteral("not a folder")));

    DialogAnswerer answers;
    // First the question, then the error the failed save reports; both are handled inside close().
    answers.pressButton(QMessageBox::Save);
    answers.closeError();
    const bool closed = window->close();

    QVERIFY(!closed);
    QVERIFY(window->isVisible());
    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.errorTexts().size(), 1);
    // A failed save must not move the saved point, so that the next close asks again.
    QVERIFY(window->isModified());
}

// The "quit" row presses Ctrl+Q, while "close" calls close() directly; both have to end without a
// question.
void SessionTest::neverAskedWhenUnmodified_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("close") << QStringLiteral("close");
    QTest::newRow("load") << QStringLiteral("load");
    QTest::newRow("drop") << QStringLiteral("drop");
    QTest::newRow("quit key") << QStringLiteral("quit");
}

// The counterpart of question(): the same triggers on a window whose changes cancel out. No reply
// to a message box is queued, so one that appeared would show in messages() or unexpected().
void SessionTest::neverAskedWhenUnmodified()
{
    QFETCH(QString, trigger);
    QTemporaryDir dir;
    const QString toLoad = dir.filePath(QStringLiteral("other.vkf"));
    QVERIFY(writeFile(toLoad, fileAsSaved(dejaVuHeader(32, 126))));
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    // Changed and changed back.
    in.ui().centerCB->setChecked(true);
    in.ui().centerCB->setChecked(false);
    // Qt matches a window's shortcuts only while that window is active, which the quit row relies
    // on.
    showActive(*window);

    DialogAnswerer answers;
    if (trigger == QLatin1String("close")) {
        QVERIFY(window->close());
    } else if (trigger == QLatin1String("quit")) {
        QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!window->isVisible());
    } else if (trigger == QLatin1String("load")) {
        answers.acceptFile(toLoad);
        in.loadFromFile();
        QCOMPARE(in.document().fileName(), toLoad);
    } else {
        QVERIFY(dropOn(*window, {toLoad}));
        QCOMPARE(in.document().fileName(), toLoad);
    }
    QCOMPARE(answers.messages().size(), 0);
    QCOMPARE(answers.unexpected(), QStringList());
}

void SessionTest::saveKey_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<bool>("refused");
    QTest::newRow("file at hand: no dialog") << true << false;
    QTest::newRow("no file: the save dialog") << false << false;
    QTest::newRow("file at hand, refused") << true << true;
}

// Ctrl+S writes to the file at hand without a dialog, through the same
// refusals as Save...; without a file it asks as Save... does.
void SessionTest::saveKey()
{
    QFETCH(bool, withFile);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keyed.vkf"));
    auto window = withFile ? windowWithFile(path) : makeDejaVuWindow(8);
    QVERIFY(window);
    MainWindowAccess in(*window);
    // Read before the edit: a refused save has to leave these bytes, a successful one has to
    // change them.
    const QByteArray before = readFile(path);
    pressCode(in, 'A');
    editPixel(in);
    // The edited 'A' is 0x41, far below this range, so the edit itself does not give the save
    // anything to write.
    if (refused)
        setRange(in.ui(), 0x4E00, 0x4F00); // none of them in the font
    showActive(*window);

    DialogAnswerer answers;
    if (!withFile)
        answers.acceptFile(path);
    if (refused)
        answers.closeError();
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);

    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.pending(), 0);
    // With a file at hand there must be no file dialog even when the save is refused: the refusal
    // ends in the error, not in asking for another name.
    QCOMPARE(answers.fileDialogs().size(), withFile ? 0 : 1);
    if (refused) {
        QCOMPARE(answers.errorTexts(),
                 QStringList(QStringLiteral("The font has no character in the selected range, so there is nothing to save.")));
        QCOMPARE(readFile(path), before);
        // Nothing was written, so the edit still counts as unsaved.
        QVERIFY(window->isModified());
    } else {
        QCOMPARE(answers.errorTexts(), QStringList());
        QVERIFY(readFile(path) != before);
        QVERIFY(!window->isModified());
    }
}

void SessionTest::saveDialogSuggests_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::newRow("a name from the font and size") << false;
    QTest::newRow("the file at hand") << true;
}

// The suggestion, and the folder it lies in, remembered across windows.
void SessionTest::saveDialogSuggests()
{
    QFETCH(bool, withFile);
    QTemporaryDir dir;
    // The temporary folder may be reached through a symbolic link, so paths are compared in
    // canonical form throughout.
    const QString folder = QDir(dir.path()).canonicalPath();
    const QString atHand = folder + QStringLiteral("/hand.vkf");
    QTemporaryDir remembered;
    // Stored before the window is made. Without a file the dialog has to open here; with one,
    // windowWithFile() has since saved into the other folder, and the dialog has to open there.
    editorSettings().setValue(QStringLiteral("files/folder"), remembered.path());

    auto window = withFile ? windowWithFile(atHand) : makeDejaVuWindow(8);
    QVERIFY(window);
    DialogAnswerer answers;
    // Cancelling is enough, since only what the dialog was opened with matters.
    answers.cancelFile();
    MainWindowAccess(*window).exportToFile();
    QCOMPARE(answers.unexpected(), QStringList());
    const DialogAnswerer::FileDialogInfo &info = answers.fileDialogs().first();
    QCOMPARE(info.title, QStringLiteral("Destination File"));
    QCOMPARE(info.nameFilters, QStringList{QStringLiteral("Font Files(*.vkf)")});
    if (withFile) {
        QCOMPARE(info.fileName, QStringLiteral("hand.vkf"));
        QCOMPARE(QDir(info.directory).canonicalPath(), folder);
    } else {
        // Built from the font family and the size 8 that was given to makeDejaVuWindow().
        QCOMPARE(info.fileName, QStringLiteral("DejaVu Sans 8.vkf"));
        QCOMPARE(QDir(info.directory).canonicalPath(), QDir(remembered.path()).canonicalPath());
    }
}

// A name typed without a suffix gets ".vkf"; the question about an
// existing file names the file really written.
void SessionTest::suffixAdded()
{
    QTemporaryDir dir;
    const QString written = dir.filePath(QStringLiteral("plain.vkf"));
    // Only "plain.vkf" exists, not "plain" as typed. A question about overwriting can therefore
    // come up only if the suffix is added before the check for an existing file.
    QVERIFY(writeFile(written, QByteArrayLiteral("older")));
    auto window = makeDejaVuWindow(8);

    DialogAnswerer answers;
    answers.acceptFile(dir.filePath(QStringLiteral("plain")));
    answers.pressButton(QMessageBox::Yes);
    MainWindowAccess(*window).exportToFile();

    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.pending(), 0);
    QVERIFY(answers.messages().first().text.contains(QStringLiteral("plain.vkf")));
    // The old content was "older", so these first bytes show that a font file has taken its place.
    QVERIFY(readFile(written).startsWith("VKFT"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("plain"))));
    // The save also stores the folder for the next dialog, which the two tests around dialogs
    // opening in a folder build on.
    QCOMPARE(editorSettings().value(QStringLiteral("files/folder")).toString(),
             QFileInfo(written).absolutePath());
}

void SessionTest::loadDialogOpensInLastFolder()
{
    QTemporaryDir dir;
    editorSettings().setValue(QStringLiteral("files/folder"), dir.path());
    auto window = makeDejaVuWindow(8);
    DialogAnswerer answers;
    answers.cancelFile();
    MainWindowAccess(*window).loadFromFile();
    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(QDir(answers.fileDialogs().first().directory).canonicalPath(),
             QDir(dir.path()).canonicalPath());
}

// The file dialogs end soon after the save or load they asked for; none
// stays with the window, nor a listing of its folder.
void SessionTest::fileDialogsEndAfterUse()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("used.vkf"));
    auto window = makeDejaVuWindow(8);
    // The second round saves over the file of the first, hence the last argument, which is true
    // once the file exists. Two rounds would also show dialogs piling up.
    for (int round = 0; round < 2; ++round) {
        saveThroughDialog(*window, path, round > 0);
        loadThroughDialog(*window, path);
    }
    // Tried again for a while with events running, as a dialog may be deleted only after control
    // returns to the event loop. findChildren() searches at every depth, so the check below also
    // finds a model held by a dialog.
    QTRY_VERIFY(window->findChildren<QFileDialog *>().isEmpty());
    QVERIFY(window->findChildren<QFileSystemModel *>().isEmpty());
    QVERIFY(window->windowTitle().contains(QStringLiteral("used.vkf")));
}

void SessionTest::dialogFolder_data()
{
    QTest::addColumn<QString>("remembered"); // the folder stored beforehand, if any
    QTest::addColumn<QString>("success");    // "save" or "load" in a folder of the test's, or none
    QTest::addColumn<QString>("failedSave"); // then a save that fails: a path, or "over a folder"
    QTest::addColumn<bool>("home");          // the dialog opens at home, else where the success was

    // An empty text tells dialogFolder() to leave out that step.
    const QString none;
    QTest::newRow("after a save") << none << QStringLiteral("save") << none << false;
    QTest::newRow("after a load") << none << QStringLiteral("load") << none << false;
    // Only a save that succeeded names the folder.
    QTest::newRow("a failed save into /proc after it")
        << none << QStringLiteral("save") << QStringLiteral("/proc/nope") << false;
    QTest::newRow("a failed save in a plain folder after it")
        << none << QStringLiteral("load") << QStringLiteral("over a folder") << false;
    // Folders of the system's own would hang the dialog's listing.
    for (const char *folder : {"/proc/self", "/sys/kernel", "/dev/shm"})
        QTest::addRow("%s remembered", folder) << QString::fromLatin1(folder) << none << none << true;
    // "removed" and "proc mounted" are not paths but words for dialogFolder(), which prepares such
    // a folder itself because its path is known only while the test runs.
    QTest::newRow("a folder since removed") << QStringLiteral("removed") << none << none << true;
    QTest::newRow("the kernel's file system elsewhere") << QStringLiteral("proc mounted") << none
                                                        << none << true;
}

// The file dialogs open in the last folder where a save or a load
// succeeded, while it is a plain folder the user can write to; else at home.
void SessionTest::dialogFolder()
{
    QFETCH(QString, remembered);
    QFETCH(QString, success);
    QFETCH(QString, failedSave);
    QFETCH(bool, home);

    QTemporaryDir dir;
    QTemporaryDir other;
    // Declared after the temporary folder so that it is destroyed first: the mount has to be gone
    // before QTemporaryDir deletes what lies there. This also holds when a check fails and returns
    // early.
    std::unique_ptr<KernelFs> kernelFs;
    if (remembered == QLatin1String("proc mounted")) {
        kernelFs = std::make_unique<KernelFs>(other.path());
        // Skips only this row; the others need no privileges.
        if (!kernelFs->mounted)
            QSKIP("mounting a file system is not allowed here");
        remembered = other.path();
        editorSettings().setValue(QStringLiteral("files/folder"), remembered);
    } else if (remembered == QLatin1String("removed")) {
        remembered = other.filePath(QStringLiteral("gone"));
        // The folder exists when it is stored and is gone by the time the dialog opens, so the
        // check has to happen when the folder is used.
        QVERIFY(QDir().mkdir(remembered));
        editorSettings().setValue(QStringLiteral("files/folder"), remembered);
        QVERIFY(QDir(remembered).removeRecursively());
    } else if (!remembered.isEmpty()) {
        editorSettings().setValue(QStringLiteral("files/folder"), remembered);
    }
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    const QString file = dir.filePath(QStringLiteral("font.vkf"));
    // Saves and loads without any dialog, so the folder must be remembered by the save or load
    // itself and not by the dialog that chose the file.
    if (success == QLatin1String("save")) {
        QVERIFY(in.saveFontFile(file));
    } else if (success == QLatin1String("load")) {
        QVERIFY(writeFile(file, fileAsSaved(dejaVuHeader(32, 126))));
        QVERIFY(in.loadFontFile(file));
    }
    if (!failedSave.isEmpty()) {
        QString target = failedSave;
        if (failedSave == QLatin1String("over a folder")) {
            // A folder with the name of the font file blocks the write, for root as well. It lies
            // in the second temporary folder, which is plain and writable, so if the failed save
            // were remembered the dialog would open there and the last check would notice.
            target = other.filePath(QStringLiteral("folder.vkf"));
            QVERIFY(QDir().mkdir(target));
        }
        // Lives only in this block, so its error is not mixed up with what the dialog below
        // reports.
        DialogAnswerer failing;
        failing.closeError();
        QVERIFY(!in.saveFontFile(target));
        QCOMPARE(failing.errorTexts().size(), 1);
    }

    DialogAnswerer answers;
    answers.cancelFile();
    in.loadFromFile();
    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.fileDialogs().size(), 1);
    const QString opened = QDir(answers.fileDialogs().first().directory).canonicalPath();
    // With home false, the expected folder is the one of the successful save or load, even if a
    // failed save came later.
    QCOMPARE(opened, QDir(home ? QDir::homePath() : dir.path()).canonicalPath());
}

// Acceptance goes by the suffix in either case and by there being exactly one file.
void SessionTest::drops_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a font file") << QStringList{QStringLiteral("f.vkf")} << true;
    QTest::newRow("upper-case suffix") << QStringList{QStringLiteral("F.VKF")} << true;
    QTest::newRow("another file") << QStringList{QStringLiteral("f.txt")} << false;
    QTest::newRow("two font files") << QStringList{QStringLiteral("f.vkf"), QStringLiteral("g.vkf")}
                                    << false;
}

void SessionTest::drops()
{
    QFETCH(QStringList, names);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    QStringList paths;
    for (const QString &name : names) {
        paths << dir.filePath(name);
        // Every file gets valid font content, even "f.txt", so a refusal can come only from the
        // names or their number. The range starts at 40 where a new window has 32, which shows
        // below whether the file was loaded.
        QVERIFY(writeFile(paths.last(), fileAsSaved(dejaVuHeader(40, 140))));
    }
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);

    DialogAnswerer answers;
    QCOMPARE(dropOn(*window, paths), accepted);
    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(in.ui().startSB->value(), accepted ? 40 : 32);
    // A refused drop leaves the document without a file name.
    QCOMPARE(in.document().fileName(), accepted ? paths.first() : QString());
}

// A file that cannot be read, as from the command line, shows the load's
// error and leaves the start-up state.
void SessionTest::refusedFileLeavesStartUp()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.vkf"));
    // Starts with the same four bytes as a saved font but ends soon after, so those bytes alone
    // are not enough to accept a file.
    QVERIFY(writeFile(path, QByteArrayLiteral("VKFT and nothing more")));
    auto window = makeDejaVuWindow(8);
    // Taken before the attempt and compared as a whole afterwards, so that a load failing halfway
    // cannot leave some of its values behind. An empty difference means equal.
    const EditorState before = stateOf(*window);

    DialogAnswerer answers;
    answers.closeError();
    window->openFile(path);
    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.errorTexts().size(), 1);
    QVERIFY(answers.errorTexts().first().startsWith(Invalid));
    QCOMPARE(differenceOf(stateOf(*window), before), QString());
    QCOMPARE(window->windowTitle(), FormTitle + QStringLiteral("[*]"));
    QVERIFY(!window->isWindowModified());
}

void SessionTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display"); // else neither a display nor a platform named
    QTest::addColumn<int>("status");
    // A part of what the program prints; the text around it may differ.
    QTest::addColumn<QString>("output");
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << true << 0
                               << QStringLiteral("vkd612-font-editor 1.0");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << true << 0
                            << QStringLiteral("[FILE.vkf]");
    QTest::newRow("two files") << QStringList{QStringLiteral("a.vkf"), QStringLiteral("b.vkf")}
                               << true << 2 << QStringLiteral("Give at most one file.");
    // Answered before any window is made, so also over ssh or in a build.
    QTest::newRow("--version, no display") << QStringList{QStringLiteral("--version")} << false
                                           << 0 << QStringLiteral("vkd612-font-editor 1.0");
    QTest::newRow("--help, no display") << QStringList{QStringLiteral("--help")} << false << 0
                                        << QStringLiteral("[FILE.vkf]");
}

void SessionTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(int, status);
    QFETCH(QString, output);
    QProcess editor;
    // Output and errors are read as one stream, so a row need not say which of the two its text
    // goes to.
    editor.setProcessChannelMode(QProcess::MergedChannels);
    if (!display) {
        // The child would otherwise inherit the display or platform the tests themselves run on,
        // and the row would prove nothing.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        editor.setProcessEnvironment(environment);
    }
    editor.start(QStringLiteral(EDITOR_PATH), arguments);
    QVERIFY(editor.waitForFinished(20000));
    // Checked before the exit code, which means something only if the process did not crash.
    QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor.exitCode(), status);
    QVERIFY2(QString::fromLocal8Bit(editor.readAll()).contains(output), qPrintable(output));
}

// Taken as UTF-8 text, "\xff.vkf" would name the file "\ufffd.vkf", which
// the editor would load and later save over.
void SessionTest::commandLineNameOfOtherBytes()
{
    QTemporaryDir dir;
    // The file a careless decoding would reach does exist, so a wrong name would load instead of
    // failing for want of a file.
    const QString other = dir.filePath(QStringLiteral("\ufffd.vkf"));
    const QByteArray kept = emptyFile(dejaVuHeader(32, 126));
    QVERIFY(writeFile(other, kept));
    QByteArray program(EDITOR_PATH);
    // The byte 0xff occurs in no valid UTF-8 text. The dot ends the escape, which would otherwise
    // take in any hex digits that follow.
    QByteArray name = QFile::encodeName(dir.path()) + "/\xff.vkf";
    // execv() wants writable strings and a null at the end. The two byte arrays own the text and
    // have to outlive the start of the child.
    char *argv[] = {program.data(), name.data(), nullptr};

    // Given as bytes: QProcess would pass the name as UTF-8 text.
    QProcess editor;
    editor.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child after its channels are set up, so the merged output still arrives here.
    // execv() then replaces the child before QProcess can run its own command. Only calls allowed
    // between fork and exec may stand here; _exit() skips the parent's exit handlers, and 127
    // cannot be taken for the 2 expected below.
    editor.setChildProcessModifier([&argv] {
        ::execv(argv[0], argv);
        ::_exit(127);
    });
    editor.start(QStringLiteral(EDITOR_PATH), {});
    QVERIFY(editor.waitForFinished(20000));
    QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor.exitCode(), 2);
    const QByteArray output = editor.readAll();
    // The message has to show the byte as the four characters \xff, so the doubled backslash here
    // stands for a printed one.
    QVERIFY2(output.contains("\"" + QFile::encodeName(dir.path()) + "/\\xff.vkf\" is not UTF-8"),
             output.constData());
    QCOMPARE(readFile(other), kept);
}

// On a screen too small for the form (the offscreen screen of 800 x 800
// pixels at a scale of 2 is 400 x 400) the form scrolls in a window that
// fits the screen.
void SessionTest::smallScreen()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    // The accessibility cache names each widget, with its place, as it
    // first reports it: the only account of its window the program gives.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.accessibility.cache=true"));
    QProcess editor;
    editor.setProcessEnvironment(environment);
    editor.setProcessChannelMode(QProcess::MergedChannels);
    editor.start(QStringLiteral(EDITOR_PATH), {});
    QVERIFY(editor.waitForStarted());

    // Finds the place of the main window in the log: 'name = "MainWindow")rect=QRect(0,0 400x390)'
    // yields 0, 0, 400 and 390. The position may be negative, the size not.
    const QRegularExpression windowPlace(
        QStringLiteral(R"(name = "MainWindow"\)rect=QRect\((-?\d+),(-?\d+) (\d+)x(\d+)\))"));
    const QString scroller = QStringLiteral("name = \"formSA\"");
    QString output;
    QRegularExpressionMatch place;
    // Output arrives in pieces that can split a line, so it is collected and searched again as a
    // whole each time. The loop ends once both the window and the scroll area have been named, or
    // when nothing more comes within 20 seconds or the process ends.
    while (!(place.hasMatch() && output.contains(scroller)) && editor.waitForReadyRead(20000)) {
        output += QString::fromLocal8Bit(editor.readAll());
        place = windowPlace.match(output);
    }
    // The editor would run until its window is closed, so it is stopped by force and its exit
    // status is not looked at.
    editor.kill();
    editor.waitForFinished();

    QVERIFY2(output.contains(scroller), "the form does not scroll");
    QVERIFY2(place.hasMatch(), "the window was never shown");
    const QRect window(place.captured(1).toInt(), place.captured(2).toInt(),
                       place.captured(3).toInt(), place.captured(4).toInt());
    // The rectangle covers the pixels 0 to 399 both ways and may be filled completely: 400 x 400
    // at (0,0) passes, while 401 wide, or 400 wide at x 1, does not.
    QVERIFY2(QRect(0, 0, 400, 400).contains(window),
             qPrintable(QStringLiteral("%1 x %2").arg(window.width()).arg(window.height())));
}

// Supplies main() with the application object that widgets need. The class is declared in a source
// file, so its generated code has to be included below it.
QTEST_MAIN(SessionTest)
#include "tst_session.moc"
