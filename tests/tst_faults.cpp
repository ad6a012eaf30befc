// Failing disks, damaged files and the ownership of the custom images.

#include "ui_mainwindow.h"

#include "tests/support/dialoganswerer.h"
#include "tests/support/editorstate.h"
#include "core/fontfile/vkfformat.h"
#include "core/fontfile/vkfmemory.h"
#include "tests/support/fontfiles.h"
#include "tests/support/scratchfs.h"
#include "tests/support/windowaccess.h"
#include "tests/support/testutil.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QtTest>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// The expected texts open with these sentences. For a file that cannot be created or written, the
// tests expect a newline and the reason after the sentence. The two memory messages are compared
// as the whole text, so a reason added there would fail the allocation tests.
const QString CannotCreate = QStringLiteral("Could not create the specified file for writing.");
const QString CannotWrite = QStringLiteral("Could not write the font file. The file is left as it was.");
const QString Invalid = QStringLiteral("Could not read file. Font file is invalid, or wrong version.");
const QString NoMemoryToSave = QStringLiteral("There is not enough memory to save the font file. The file is left as it was.");
const QString NoMemoryToLoad = QStringLiteral("There is not enough memory to load the font file. The file is not loaded.");

// Allocations of the file code that may still succeed; the rest fail.
// Helper threads ask too.
std::atomic<int> allocationsLeft{0};

// Ignores the size and counts requests only. fetch_sub returns the count before the subtraction,
// so with 2 allowed the calls see 2, 1 and 0: two succeed and the third fails. Later calls see
// negative numbers and keep failing.
bool allowAllocation(qint64)
{
    return allocationsLeft.fetch_sub(1) > 0;
}

// Makes allocations fail after the given number while it lives.
struct FailingAllocations
{
    // The count is set before the hook goes in, so no request can be judged by the number an
    // earlier test left behind.
    explicit FailingAllocations(int allowed)
    {
        allocationsLeft = allowed;
        vkf::setAllocationHook(allowAllocation);
    }
    // Runs at the end of the enclosing block, also when a failing check returns early, so the
    // refusals do not reach the next test.
    ~FailingAllocations() { vkf::setAllocationHook(nullptr); }
};

// Holds the limit for images of custom characters down while it lives, and passes 0 on the way out
// even if a check returns early from the test. It must be declared before the load whose limit it
// sets.
struct LoweredMemoryLimit
{
    explicit LoweredMemoryLimit(qint64 bytes) { vkf::setCustomMemoryLimit(bytes); }
    ~LoweredMemoryLimit() { vkf::setCustomMemoryLimit(0); }
};

// Lists hidden entries too, so a leftover temporary file shows even if its name starts with a dot.
// QDir::System is needed for device nodes, which QDir otherwise leaves out. Sorting by name makes
// two listings of an unchanged folder compare equal.
QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden
                                       | QDir::System,
                               QDir::Name);
}

// Whether a new file can be made in dir, by this user.
bool canCreateIn(const QString &dir)
{
    // Tries a real creation instead of reading the mode bits, because the bits say nothing about
    // root, who passes them, or about a read-only mount.
    QFile probe(QDir(dir).filePath(QStringLiteral("probe")));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

// Gives the directory back its write permission, so that it can be removed.
struct WritableAgain
{
    // Stays empty until the permission has really been taken away, which makes the destructor do
    // nothing. An instance has to be declared after the QTemporaryDir, so that it is destroyed
    // first and the folder can be emptied.
    QByteArray path;
    ~WritableAgain()
    {
        if (!path.isEmpty())
            ::chmod(path.constData(), 0755);
    }
};

// Loaded and Refused are both proper ends of a load. Other means a dialog nobody queued, or an
// error other than the one for an invalid file, and fails the tests that use it.
enum class LoadOutcome { Loaded, Refused, Other };
// ThroughDialog goes through the file dialog and, for a modified document, the question about
// saving. Straight hands the path to the window, which leaves the error window as the one dialog
// prepared for.
enum class LoadRoute { ThroughDialog, Straight };

// Loads, ready for an error window that may not come.
LoadOutcome tryLoad(MainWindow &window, const QString &path, LoadRoute route, QString *detail)
{
    // The outcome is read from what is left of the queued answers. The error answer is queued in
    // either case, so after a load without complaint exactly one answer is still pending, and
    // after a refusal none is.
    DialogAnswerer answers;
    if (route == LoadRoute::ThroughDialog)
        answers.acceptFile(path);
    if (route == LoadRoute::ThroughDialog && window.isModified())
        answers.pressButton(QMessageBox::Discard); // "Save changes?"
    answers.closeError();
    if (route == LoadRoute::ThroughDialog)
        MainWindowAccess(window).loadFromFile();
    else
        MainWindowAccess(window).loadFontFile(path);
    // Checked first, because a dialog that was not foreseen makes the counts below meaningless.
    if (!answers.unexpected().isEmpty()) {
        *detail = QStringLiteral("unexpected ") + answers.unexpected().join(QLatin1Char(' '));
        return LoadOutcome::Other;
    }
    if (answers.pending() == 1 && answers.errorTexts().isEmpty())
        return LoadOutcome::Loaded;
    // The newline is part of the test: a refusal has to go on with a reason after the general
    // sentence. The bare sentence counts as Other.
    if (answers.pending() == 0 && answers.errorTexts().size() == 1
        && answers.errorTexts().first().startsWith(Invalid + QLatin1Char('\n')))
        return LoadOutcome::Refused;
    *detail = QStringLiteral("errors: ") + answers.errorTexts().join(QStringLiteral(" | "));
    // The detail is filled only for Other; for the two proper outcomes the caller's string keeps
    // what it had.
    return LoadOutcome::Other;
}

// The small file the cut files come from, saved by the editor: a few
// codes of DejaVu Sans, three of them custom, options and trims set.
QByteArray smallSavedFile(const QString &path)
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    Ui_MainWindow &ui = in.ui();
    // The end of a range is not part of it, so the file holds the codes 122 to 125, and 123 is the
    // one that stays drawn from the font.
    setRange(ui, 122, 126);
    ui.antialiasCB->setChecked(true);
    ui.proportionalCB->setChecked(true);
    ui.centerCB->setChecked(true);
    ui.TrimTopSB->setValue(1);
    ui.TrimRightSB->setValue(1);
    ui.spaceRightSB->setValue(1);
    FontDocument &document = in.document();
    // The widths come out different from each other: 122 % 7 = 3, 124 % 7 = 5 and 125 % 7 = 6. A
    // width that ends up at the wrong character therefore shows. Code 125 is the last of the
    // range, so the file ends in a custom record.
    for (int code : {122, 124, 125})
        makeCustom(document, code, patternImage(document.maxCharWidth(), document.maxCharHeight(), code),
                   code % 7);
    saveThroughDialog(*window, path);
    return readFile(path);
}

// Counts how often each external pixel buffer is released.
void countRelease(void *counter)
{
    // Given to QImage as its cleanup function. Qt calls it when the last image sharing the buffer
    // goes away, so the counter tells whether anyone still holds the image.
    ++*static_cast<int *>(counter);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a partner named _data once for every
// row that the partner adds. The columns are fetched by name, so a column and its QFETCH must
// agree in name and type.
class FaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void cannotCreate_data();
    void cannotCreate();
    void diskFull_data();
    void diskFull();
    void deviceDestination();
    void customCharsOverTheLimit_data();
    void customCharsOverTheLimit();
    void allocationFailsInSave_data();
    void allocationFailsInSave();
    void allocationFailsInLoad_data();
    void allocationFailsInLoad();
    void cutFile();
    void longerFile_data();
    void longerFile();
    void closingFreesImages_data();
    void closingFreesImages();
};

void FaultsTest::cannotCreate_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("name"); // of the file, as the reason names it

    // The path runs through a regular file, as in folder/out.vkf where folder is the file. This
    // fails for root as well, without any mounting.
    QTest::newRow("folder is a file") << QStringLiteral("file") << false << QStringLiteral("out.vkf");
    QTest::newRow("read-only folder, new file") << QStringLiteral("readonly") << false
                                                << QStringLiteral("new.vkf");
    QTest::newRow("read-only folder, existing file") << QStringLiteral("readonly") << true
                                                     << QStringLiteral("old.vkf");
}

// Builds a destination that cannot be opened, exports to it through the dialogs, and checks that
// the old file, the folder listing and the document are as they were.
void FaultsTest::cannotCreate()
{
    QFETCH(QString, kind);
    QFETCH(bool, replace);
    QFETCH(QString, name);

    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    // Changes the document from its starting size of 8, so that the later checks of the settings
    // and of the modified flag have something to lose.
    in.ui().fontSizeSB->setValue(11);
    const FontSettings settingsBefore = in.document().settings();
    const QByteArray old("an earlier file the user keeps");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("folder"));
    const QString oldPath = kind == QLatin1String("file") ? folder : dir.filePath(QStringLiteral("folder/old.vkf"));
    QString path;
    // The order of declaration matters for cleaning up: fs is destroyed first, then the permission
    // is given back, and dir removes the folder last.
    WritableAgain restore;
    std::unique_ptr<ScratchFs> fs;
    if (kind == QLatin1String("file")) {
        QVERIFY(writeFile(folder, old));
        path = folder + QStringLiteral("/out.vkf");
    } else {
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(writeFile(oldPath, old));
        path = replace ? oldPath : dir.filePath(QStringLiteral("folder/new.vkf"));
        const QByteArray native = QFile::encodeName(folder);
        QCOMPARE(::chmod(native.constData(), 0555), 0);
        restore.path = native;
        // For an ordinary user the mode 0555 is enough and this block is skipped. Otherwise the
        // folder is opened again, emptied, and covered by a filesystem of its own.
        if (canCreateIn(folder)) {
            // Root writes through permissions: a read-only mount then.
            QCOMPARE(::chmod(native.constData(), 0755), 0);
            QVERIFY(QFile::remove(oldPath));
            fs = std::make_unique<ScratchFs>(folder, QByteArray("size=64k,mode=0755"));
            if (!fs->mounted())
                QSKIP("no read-only folder here: writes pass permissions and mounting is not allowed");
            // The old file has to be written between mounting and remounting: before, the mount
            // would cover it, and after, the write would be refused.
            QVERIFY(writeFile(oldPath, old));
            QVERIFY(fs->remountReadOnly());
            // Makes sure that the setup really blocks new files, so that an export that goes
            // through cannot be blamed on the test.
            QVERIFY(!canCreateIn(folder));
        }
    }
    // When folder is itself a file it has no entries, so its parent is watched instead.
    const QString listed = kind == QLatin1String("file") ? dir.path() : folder;
    const QStringList before = entriesOf(listed);

    DialogAnswerer answers;
    answers.acceptFile(path);
    if (replace)
        answers.pressButton(QMessageBox::Yes);
    answers.closeError();
    in.exportToFile();

    QCOMPARE(answers.unexpected(), QStringList());
    // Nothing left pending proves that the error window did come, along with the file dialog and,
    // where queued, the question about replacing.
    QCOMPARE(answers.pending(), 0);
    // The sentence, then which file and why in the system's words.
    const QString reason = kind == QLatin1String("file") ? QStringLiteral("not a directory")
                           : fs                          ? QStringLiteral("the file system is read-only")
                                                         : QStringLiteral("permission denied");
    QCOMPARE(answers.errorTexts(),
             QStringList(CannotCreate + QStringLiteral("\nCould not create %1: %2.").arg(name, reason)));
    QCOMPARE(readFile(oldPath), old);
    QCOMPARE(entriesOf(listed), before);
    // Nothing of the window changes when the file cannot be opened.
    QVERIFY(in.document().settings() == settingsBefore);
    QVERIFY(in.document().isModified());
    QCOMPARE(in.document().fileName(), QString());
    // A busy cursor set for the save has to be taken back on the failing path as well.
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
}

void FaultsTest::diskFull_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("filler");

    QTest::newRow("over an existing file") << true << 1000 << 0;
    QTest::newRow("new file") << false << 1000 << 0;
    // A file of a few pages, all of it still in the write buffer when the
    // disk runs out: only the final flush fails.
    QTest::newRow("over an existing file, in the last flush") << true << 200 << 8192;
    // Megabytes of records streamed out when the disk runs out.
    QTest::newRow("widest range, over an existing file, half way") << true << 65535 << 0;
}

// Saves the same document twice: first where there is room, to learn how long the complete file
// is, then on a small filesystem that cannot take it.
void FaultsTest::diskFull()
{
    QFETCH(bool, existing);
    QFETCH(int, end);
    QFETCH(int, filler);

    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    setRange(in.ui(), 32, end);
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString complete = elsewhere.filePath(QStringLiteral("complete.vkf"));
    saveThroughDialog(*window, complete);
    const qint64 size = QFileInfo(complete).size();

    // A small filesystem of its own, not /dev/full: as root the save's
    // temporary file would be made in /dev and then renamed over the device.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The widest range's file takes about 1 MB of disk, holes aside.
    ScratchFs fs(dir.path(), end > 1000 ? "size=512k,mode=0755" : "size=16k,mode=0755");
    if (!fs.mounted())
        QSKIP("mounting a small filesystem is not allowed here");
    const QString path = dir.filePath(QStringLiteral("font.vkf"));
    const QByteArray old("an earlier file the user keeps");
    if (existing)
        QVERIFY(writeFile(path, old));
    // The filler uses up room beforehand. If files take whole blocks of 4096 bytes, 16k holds
    // four: two go to the filler and one to the old file, which leaves one for the save.
    if (filler > 0)
        QVERIFY(writeFile(dir.filePath(QStringLiteral("filler")), QByteArray(filler, 'f')));
    struct statvfs space{};
    QCOMPARE(::statvfs(QFile::encodeName(dir.path()).constData(), &space), 0);
    // f_bavail counts the free blocks for ordinary users in units of f_frsize. Without this check,
    // a change that made the file smaller could let the save succeed and the test would fail for
    // an unclear reason.
    QVERIFY(qint64(space.f_bavail) * qint64(space.f_frsize) < size);
    // Taken after the old file and the filler are in place, so that any further name in the later
    // listing comes from the save.
    const QStringList before = entriesOf(dir.path());

    DialogAnswerer answers;
    answers.acceptFile(path);
    if (existing)
        answers.pressButton(QMessageBox::Yes);
    answers.closeError();
    in.exportToFile();

    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.errorTexts(),
             QStringList(CannotWrite + QStringLiteral("\nCould not write font.vkf: the disk is full.")));
    // For a new file this means that the failed save must not leave even an empty file under the
    // chosen name.
    QCOMPARE(QFile::exists(path), existing);
    if (existing)
        QCOMPARE(readFile(path), old);
    // No partial file is left beside it.
    QCOMPARE(entriesOf(dir.path()), before);
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
}

void FaultsTest::customCharsOverTheLimit_data()
{
    QTest::addColumn<bool>("fontKnown");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("spare"); // the limit less what the characters need
    QTest::addColumn<bool>("refused");

    QTest::newRow("custom, one byte over") << true << int(vkf::StatusCustom) << qint64(-1) << true;
    QTest::newRow("custom, at the limit") << true << int(vkf::StatusCustom) << qint64(0) << false;
    // Without the font every character becomes custom.
    QTest::newRow("font unknown, one byte over") << false << int(vkf::StatusFromFont) << qint64(-1) << true;
    // The limit is again one byte too low, but characters drawn from a known font need no stored
    // image, so nothing is counted against it.
    QTest::newRow("from the font, font known") << true << int(vkf::StatusFromFont) << qint64(-1) << false;
}

// Sets the limit to the exact need plus the row's spare bytes and loads a file of 300 characters.
// The bound is inclusive: a need equal to the limit passes, one byte more is refused.
void FaultsTest::customCharsOverTheLimit()
{
    QFETCH(bool, fontKnown);
    QFETCH(int, status);
    QFETCH(qint64, spare);
    QFETCH(bool, refused);

    // 300 characters of a 20 x 30 cell, trims included.
    vkf::FontFileHeader header = dejaVuHeader(0x100, 0x100 + 300);
    // The stored cell leaves the trims out: 18 + 2 columns give the 20, and 27 + 1 + 2 rows give
    // the 30.
    header.cellWidth = 18;
    header.cellHeight = 27;
    header.trimLeft = 2;
    header.trimTop = 1;
    header.trimBottom = 2;
    if (!fontKnown)
        header.fontDescription = "DejaVu Sans,8,-1"; // three fields: refused
    QByteArray file = emptyFile(header);
    // Only the first byte of each record, the status, is changed. A record of 18 x 27 pixels takes
    // 2 + 243 = 245 bytes, so with a header of 149 bytes the second status lies at 394.
    for (int i = 0; i < header.codeCount(); ++i)
        file[vkf::HeaderSize + i * header.recordSize()] = char(status);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.vkf"));
    QVERIFY(writeFile(path, file));

    // Counted with the full cell of 20 x 30, since the trims are added back to the image kept in
    // memory.
    const qint64 need = 300 * vkf::customImageBytes(20, 30);
    const LoweredMemoryLimit limit(need + spare);
    auto window = editedWindow();
    const EditorState before = stateOf(*window);
    DialogAnswerer answers;
    answers.closeError();
    MainWindowAccess(*window).loadFontFile(path);

    QCOMPARE(answers.unexpected(), QStringList());
    if (!refused) {
        QCOMPARE(answers.errorTexts().size(), fontKnown ? 0 : 1);
        // All 300 are custom in the row at the limit, and none in the row where the font is known
        // and the status says it supplies them.
        QCOMPARE(MainWindowAccess(*window).document().chars().customCount(),
                 status == vkf::StatusCustom || !fontKnown ? 300 : 0);
        return;
    }
    QCOMPARE(answers.errorTexts().size(), 1);
    const QString message = answers.errorTexts().first();
    QVERIFY2(message.contains(QStringLiteral("300 custom characters of 20 x 30 pixels")), qPrintable(message));
    // The refusal must come before anything of the file reaches the window, so the edited document
    // is still complete.
    QCOMPARE(differenceOf(before, stateOf(*window)), QString());
}

void FaultsTest::allocationFailsInSave_data()
{
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("allowed");

    // With 0 allowed even the first request of the save is refused.
    QTest::newRow("at the start") << 126 << 0;
    // In any of the drawing threads, megabytes into the file.
    QTest::newRow("half way through the widest range") << 65535 << 2500;
}

// Saves straight to a path over an existing file while allocations run out, then once more with
// memory available.
void FaultsTest::allocationFailsInSave()
{
    QFETCH(int, end);
    QFETCH(int, allowed);

    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    setRange(in.ui(), 32, end);
    FontDocument &document = in.document();
    // A custom character in the document makes the comparison of states cover an image too, not
    // just settings.
    makeCustom(document, 'B', patternImage(document.maxCharWidth(), document.maxCharHeight(), 3), 2);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.vkf"));
    const QByteArray old("an earlier file the user keeps");
    QVERIFY(writeFile(path, old));
    const EditorState before = stateOf(*window);
    const QStringList entries = entriesOf(dir.path());

    DialogAnswerer answers;
    answers.closeError();
    {
        // The hook is gone at the end of this block, so the checks and the second save below run
        // with normal allocations.
        const FailingAllocations failing(allowed);
        in.saveFontFile(path);
    }

    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.errorTexts(), QStringList(NoMemoryToSave));
    QCOMPARE(readFile(path), old);
    QCOMPARE(entriesOf(dir.path()), entries);
    QCOMPARE(differenceOf(before, stateOf(*window)), QString());
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);

    // Memory back, the same save succeeds.
    in.saveFontFile(path);
    // Different content shows that the failed attempt left neither the document nor the save code
    // in a state that blocks the next try.
    QVERIFY(readFile(path) != old);
}

void FaultsTest::allocationFailsInLoad_data()
{
    QTest::addColumn<int>("allowed");
    QTest::newRow("first character") << 0;
    // With two requests granted the third custom character fails, when part of the file has
    // already been turned into images.
    QTest::newRow("after two characters") << 2;
}

void FaultsTest::allocationFailsInLoad()
{
    QFETCH(int, allowed);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.vkf"));
    smallSavedFile(path); // three custom characters
    // Created outside the block with the failing allocations, like the file itself, so the load is
    // what meets them.
    auto window = editedWindow();
    const EditorState before = stateOf(*window);

    DialogAnswerer answers;
    answers.closeError();
    {
        const FailingAllocations failing(allowed);
        MainWindowAccess(*window).loadFontFile(path);
    }

    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.errorTexts(), QStringList(NoMemoryToLoad));
    // Also holds after two images were made: a load takes effect as a whole or not at all.
    QCOMPARE(differenceOf(before, stateOf(*window)), QString());
}

void FaultsTest::deviceDestination()
{
    // A device like /dev/full, made in a folder of the test's own so that a
    // fault could never replace a real one.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Named as the dialog would complete it.
    const QString path = dir.filePath(QStringLiteral("full.vkf"));
    const QByteArray node = QFile::encodeName(path);
    // Needs privileges that an ordinary user lacks, hence the skip. The two numbers are the
    // device's major and minor number, which on Linux select /dev/full.
    if (::mknod(node.constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        QSKIP("making a device node is not allowed here");

    auto window = makeDejaVuWindow(8);
    DialogAnswerer answers;
    answers.acceptFile(path);
    answers.pressButton(QMessageBox::Yes); // "replace it?"
    answers.closeError();
    MainWindowAccess(*window).exportToFile();

    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.pending(), 0);
    // Written to directly: the device says the disk is full, and is still there.
    QCOMPARE(answers.errorTexts(),
             QStringList(CannotWrite + QStringLiteral("\nCould not write full.vkf: the disk is full.")));
    struct stat info{};
    QCOMPARE(::stat(node.constData(), &info), 0);
    // A save that wrote a temporary file and renamed it over the path would leave a regular file
    // here.
    QVERIFY(S_ISCHR(info.st_mode));
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("full.vkf")});
}

// Tries every length from 0 to one byte less than the full file. A cut file may be refused or
// loaded, but a refusal must change nothing and a load must give exactly what the whole file
// gives.
void FaultsTest::cutFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fullPath = dir.filePath(QStringLiteral("full.vkf"));
    const QByteArray full = smallSavedFile(fullPath);
    QVERIFY(full.size() > vkf::HeaderSize);

    auto reference = editedWindow();
    loadThroughDialog(*reference, fullPath);
    const EditorState whole = stateOf(*reference);
    QCOMPARE(MainWindowAccess(*reference).document().chars().customCount(), 3);
    reference.reset();

    const QString path = dir.filePath(QStringLiteral("cut.vkf"));
    auto window = editedWindow();
    EditorState before = stateOf(*window);
    // If the edited window looked like the loaded file, the two outcomes could not be told apart
    // by comparing states.
    QVERIFY(!differenceOf(before, whole).isEmpty());
    QString detail;
    // Straight from the path: the file dialog would only slow the many loads.
    for (int length = 0; length < full.size(); ++length) {
        QVERIFY(writeFile(path, full.left(length)));
        const LoadOutcome outcome = tryLoad(*window, path, LoadRoute::Straight, &detail);
        const QByteArray where = QByteArray("cut at ") + QByteArray::number(length) + ": ";
        QVERIFY2(outcome != LoadOutcome::Other, (where + detail.toUtf8()).constData());
        const EditorState after = stateOf(*window);
        if (outcome == LoadOutcome::Refused) {
            const QString change = differenceOf(before, after);
            QVERIFY2(change.isEmpty(), (where + "refused, but " + change.toUtf8()).constData());
        } else {
            const QString change = differenceOf(whole, after);
            QVERIFY2(change.isEmpty(), (where + "loaded in part: " + change.toUtf8()).constData());
            // An accepted load has replaced the edited document, so the next length starts from a
            // fresh window and a new state to compare with. After a refusal the window is proven
            // unchanged and is used again.
            window = editedWindow();
            before = stateOf(*window);
        }
    }
}

void FaultsTest::longerFile_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("one zero byte") << QStringLiteral("zero");
    QTest::newRow("one more custom record") << QStringLiteral("record");
    QTest::newRow("a page of 0xff") << QStringLiteral("page");
}

// Appends bytes to a complete file. Both taking and refusing it are accepted; what fails is a
// window that matches neither the complete file nor its state before.
void FaultsTest::longerFile()
{
    QFETCH(QString, kind);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fullPath = dir.filePath(QStringLiteral("full.vkf"));
    const QByteArray full = smallSavedFile(fullPath);
    QVERIFY(full.size() > vkf::HeaderSize);
    auto reference = editedWindow();
    loadThroughDialog(*reference, fullPath);
    const EditorState whole = stateOf(*reference);
    reference.reset();

    QByteArray extra;
    if (kind == QLatin1String("zero")) {
        extra = QByteArray(1, '\0');
    } else if (kind == QLatin1String("record")) {
        // What would read as the custom record of the code after the range.
        vkf::FontFileHeader header;
        // The header is decoded for its record size, so that the appended record has exactly the
        // length of the real ones.
        QVERIFY(vkf::decodeHeader(full.constData(), full.size(), &header));
        // Status 3 and width 2 take the first two bytes, the pixels fill the rest. A reader that
        // goes by the length of the file instead of the header's range would find a further custom
        // character here.
        extra = QByteArray::fromHex("0302") + QByteArray(header.recordSize() - 2, char(0x77));
    } else if (kind == QLatin1String("page")) {
        extra = QByteArray(4096, char(0xff));
    }
    const QString path = dir.filePath(QStringLiteral("longer.vkf"));
    QVERIFY(writeFile(path, full + extra));
    auto window = editedWindow();
    const EditorState before = stateOf(*window);
    QString detail;
    const LoadOutcome outcome = tryLoad(*window, path, LoadRoute::ThroughDialog, &detail);
    QVERIFY2(outcome != LoadOutcome::Other, detail.toUtf8().constData());
    const QString change = differenceOf(outcome == LoadOutcome::Loaded ? whole : before, stateOf(*window));
    QVERIFY2(change.isEmpty(), change.toUtf8().constData());
}

void FaultsTest::closingFreesImages_data()
{
    QTest::addColumn<QString>("before");

    QTest::newRow("closed as edited") << QString();
    QTest::newRow("range narrowed first") << QStringLiteral("narrow");
    QTest::newRow("dropped by a load first") << QStringLiteral("load");
    QTest::newRow("refitted by a size change first") << QStringLiteral("size");
}

// Gives the document thousands of images whose release can be counted, takes one of four paths,
// closes the window and expects each buffer to have been released exactly once.
void FaultsTest::closingFreesImages()
{
    QFETCH(QString, before);

    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    const int start = 32;
    const int end = 0x2000;
    setRange(in.ui(), start, end);
    const int w = in.document().maxCharWidth();
    const int h = in.document().maxCharHeight();
    QVERIFY(w > 0 && h > 0);

    const QRawFont raw = QRawFont::fromFont(in.document().currentFont(), QFontDatabase::Any);
    std::vector<int> codes;
    for (int c = start; c < end; ++c) {
        // Only codes that the font has are used. The range ends before 0x2000, and the check below
        // asks for at least 2000 of them.
        if (raw.supportsCharacter(uint(c)))
            codes.push_back(c);
    }
    QVERIFY(codes.size() >= 2000);

    // Each custom image on a buffer of the test's own, whose release is
    // counted: the store's copy is the only one left once made custom. In
    // 8-bit gray, which the store keeps as given.
    const size_t pixelsPerImage = size_t(w) * size_t(h);
    std::vector<uchar> buffers(codes.size() * pixelsPerImage, 0xff);
    std::vector<int> released(codes.size(), 0);
    for (size_t i = 0; i < codes.size(); ++i) {
        // The fourth argument is the length of a row in bytes. It has to be given because the rows
        // are packed at w bytes, while QImage otherwise expects them aligned to four.
        QImage image(&buffers[i * pixelsPerImage], w, h, w, QImage::Format_Grayscale8,
                     countRelease, &released[i]);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        makeCustom(in.document(), codes[i], image, 3);
    }
    const CharStore &store = in.document().chars();
    QCOMPARE(store.customCount(), int(codes.size()));
    // The local images are gone by now, so a count of zero for every buffer shows that the
    // document shares them and did not copy the pixels.
    QCOMPARE(std::count(released.begin(), released.end(), 0), qint64(codes.size()));

    QTemporaryDir dir;
    if (before == QLatin1String("narrow")) {
        setRange(in.ui(), 32, 126);
        // Narrowing the range hides characters but drops none, so all images are still there to be
        // released at closing.
        QCOMPARE(store.customCount(), int(codes.size()));
    } else if (before == QLatin1String("load")) {
        const QString path = dir.filePath(QStringLiteral("empty.vkf"));
        QVERIFY(writeFile(path, fileAsSaved(dejaVuHeader(32, 126))));
        loadThroughDialog(*window, path);
        QCOMPARE(store.customCount(), 0);
        // A recovery copy being written holds them until it is written.
        QTRY_COMPARE_WITH_TIMEOUT(std::count(released.begin(), released.end(), 1),
                                  qint64(codes.size()), 60000);
    } else if (before == QLatin1String("size")) {
        in.ui().fontSizeSB->setValue(9);
        // The test needs a size at which the cell really changes, otherwise no image would be
        // refitted.
        QVERIFY(in.document().maxCharWidth() != w || in.document().maxCharHeight() != h);
        QCOMPARE(store.customCount(), int(codes.size()));
        // The fitted copies replace the originals in the store; the history
        // keeps the originals for undoing the change.
        QCOMPARE(std::count(released.begin(), released.end(), 0), qint64(codes.size()));
    }

    window->show();
    DialogAnswerer answers;
    answers.pressButton(QMessageBox::Discard); // "Save changes?"
    window->close();
    // Pending answers are not checked, since a document that was just loaded need not ask about
    // saving.
    QCOMPARE(answers.unexpected(), QStringList());
    // Destroys the window before the counters are read. A count of 0 below means that an image is
    // still held, 2 that it was released twice.
    window.reset();
    for (size_t i = 0; i < codes.size(); ++i)
        QVERIFY2(released[i] == 1, qPrintable(QStringLiteral("image of %1 released %2 times")
                                                      .arg(codes[i])
                                                      .arg(released[i])));
}

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
