// Failing disks, damaged files and the ownership of the custom images.

#include "ui_mainwindow.h"

#include "dialoganswerer.h"
#include "editor/tablecell.h"
#include "fontfile/vkfformat.h"
#include "windowaccess.h"
#include "testutil.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QtTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

const QString CannotCreate = QStringLiteral("Could not create the specified file for writing.");
const QString CannotWrite = QStringLiteral("Could not write the font file. The file is left as it was.");
const QString Invalid = QStringLiteral("Could not read file. Font file is invalid, or wrong version.");

QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden
                                       | QDir::System,
                               QDir::Name);
}

// A tmpfs mounted over a directory, for faults that permissions cannot show
// to root: a read-only directory, a full disk. Needs CAP_SYS_ADMIN; where
// that is missing, mounted() is false and the test skips.
class ScratchFs
{
public:
    ScratchFs(const QString &dir, const QByteArray &options) : path(QFile::encodeName(dir))
    {
        isMounted = ::mount("vkf-test", path.constData(), "tmpfs", Flags, options.constData()) == 0;
        if (isMounted)
            mountOptions = options;
    }
    ~ScratchFs()
    {
        // Lazily: a file dialog's watcher may still hold the directory.
        if (isMounted)
            ::umount2(path.constData(), MNT_DETACH);
    }
    ScratchFs(const ScratchFs &) = delete;
    ScratchFs &operator=(const ScratchFs &) = delete;

    bool mounted() const { return isMounted; }
    bool remountReadOnly()
    {
        return ::mount("vkf-test", path.constData(), "tmpfs", Flags | MS_REMOUNT | MS_RDONLY,
                       mountOptions.constData())
               == 0;
    }

private:
    static constexpr unsigned long Flags = MS_NOSUID | MS_NODEV | MS_NOEXEC;
    QByteArray path;
    QByteArray mountOptions;
    bool isMounted = false;
};

// Whether a new file can be made in dir, by this user.
bool canCreateIn(const QString &dir)
{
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
    QByteArray path;
    ~WritableAgain()
    {
        if (!path.isEmpty())
            ::chmod(path.constData(), 0755);
    }
};

// One line per control of the window, with everything the user can see of it.
QStringList controlsOf(MainWindow &window)
{
    QStringList lines;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        const QString name = w->objectName();
        // Qt's own inner widgets mirror their owners; dialogs are not the window.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || w->window() != &window)
            continue;
        QString line = name + QLatin1Char(' ') + QString::fromLatin1(w->metaObject()->className())
                       + (w->isEnabled() ? QStringLiteral(" enabled") : QStringLiteral(" disabled"))
                       + (w->isHidden() ? QStringLiteral(" hidden") : QString());
        if (auto *box = qobject_cast<QSpinBox *>(w)) {
            line += QStringLiteral(" value %1 in %2..%3")
                            .arg(box->value())
                            .arg(box->minimum())
                            .arg(box->maximum());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            line += QStringLiteral(" '%1'").arg(button->text());
            if (button->isCheckable())
                line += button->isChecked() ? QStringLiteral(" checked") : QStringLiteral(" unchecked");
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            line += QStringLiteral(" '%1'").arg(label->text());
        }
        lines << line;
    }
    return lines;
}

// Every cell of the table, with its code and marker.
QStringList tableOf(const QTableWidget *table)
{
    QStringList cells;
    cells << QStringLiteral("%1 x %2, current %3 %4")
                     .arg(table->rowCount())
                     .arg(table->columnCount())
                     .arg(table->currentRow())
                     .arg(table->currentColumn());
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            const QTableWidgetItem *item = table->item(r, c);
            if (!item) {
                cells << QStringLiteral("<none>");
                continue;
            }
            QString text = item->text();
            if (auto *cell = dynamic_cast<const TableCell *>(item))
                text += QStringLiteral(" [%1%2]").arg(cell->code).arg(cell->missing ? " missing" : "");
            cells << text;
        }
    }
    return cells;
}

struct StoredChar
{
    bool custom = false;
    int width = 0;
    bool hasImage = false;
    QImage image;
};

// Everything of the editor a refused load must leave as it was.
struct EditorState
{
    QStringList window; // fields of the window's own state
    QStringList controls;
    QStringList table;
    QImage preview;
    std::vector<StoredChar> store;
};

EditorState stateOf(MainWindow &window)
{
    MainWindowAccess in(window);
    EditorState s;
    s.window << QStringLiteral("font ") + in.currentFont().toString()
             << QStringLiteral("selected %1").arg(in.selectedChar())
             << QStringLiteral("cell %1 x %2").arg(in.maxCharWidth()).arg(in.maxCharHeight())
             << QStringLiteral("borders %1 %2").arg(in.borderLeft()).arg(in.borderTop())
             << QStringLiteral("cursor %1").arg(int(window.cursor().shape()));
    s.controls = controlsOf(window);
    s.table = tableOf(in.ui().charListTW);
    s.preview = in.charBox()->pixmap().toImage();
    s.store.resize(CharStoreSize);
    for (int c = 0; c < CharStoreSize; ++c) {
        const CharEntry &e = in.entry(c);
        StoredChar &s1 = s.store[size_t(c)];
        s1.custom = e.custom;
        s1.width = e.width;
        s1.hasImage = e.image != nullptr;
        if (e.image)
            s1.image = *e.image; // shared: a later change in place detaches
    }
    return s;
}

// The first difference of two states, or an empty text.
QString differenceOf(const EditorState &a, const EditorState &b)
{
    const auto firstOf = [](const QStringList &x, const QStringList &y, const char *what) {
        for (int i = 0; i < qMax(x.size(), y.size()); ++i) {
            const QString left = i < x.size() ? x[i] : QStringLiteral("<end>");
            const QString right = i < y.size() ? y[i] : QStringLiteral("<end>");
            if (left != right)
                return QStringLiteral("%1: '%2' became '%3'").arg(QLatin1String(what), left, right);
        }
        return QString();
    };
    for (const QString &d : {firstOf(a.window, b.window, "window"),
                             firstOf(a.controls, b.controls, "control"),
                             firstOf(a.table, b.table, "table")}) {
        if (!d.isEmpty())
            return d;
    }
    if (a.preview != b.preview)
        return QStringLiteral("the pixel editor's picture changed");
    for (int c = 0; c < CharStoreSize; ++c) {
        const StoredChar &x = a.store[size_t(c)];
        const StoredChar &y = b.store[size_t(c)];
        if (x.custom != y.custom || x.width != y.width || x.hasImage != y.hasImage
            || x.image != y.image)
            return QStringLiteral("store entry %1 changed").arg(c);
    }
    return QString();
}

// Saves through the dialog.
void save(MainWindow &window, const QString &path)
{
    DialogAnswerer answers;
    answers.acceptFile(path);
    MainWindowAccess(window).exportToFile();
    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.errorTexts(), QStringList());
}

enum class LoadOutcome { Loaded, Refused, Other };

// Loads through the dialog, ready for an error window that may not come.
LoadOutcome load(MainWindow &window, const QString &path, QString *detail)
{
    DialogAnswerer answers;
    answers.acceptFile(path);
    answers.closeError();
    MainWindowAccess(window).loadFromFile();
    if (!answers.unexpected().isEmpty()) {
        *detail = QStringLiteral("unexpected ") + answers.unexpected().join(QLatin1Char(' '));
        return LoadOutcome::Other;
    }
    if (answers.pending() == 1 && answers.errorTexts().isEmpty())
        return LoadOutcome::Loaded;
    if (answers.pending() == 0 && answers.errorTexts() == QStringList(Invalid))
        return LoadOutcome::Refused;
    *detail = QStringLiteral("errors: ") + answers.errorTexts().join(QStringLiteral(" | "));
    return LoadOutcome::Other;
}

// The small file the cut files come from, saved by the editor: a few
// codes of DejaVu Sans, three of them custom, options and trims set.
QByteArray smallSavedFile(const QString &path)
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    Ui_MainWindow &ui = in.ui();
    setRange(ui, 122, 126);
    ui.antialiasCB->setChecked(true);
    ui.proportionalCB->setChecked(true);
    ui.centerCB->setChecked(true);
    ui.TrimTopSB->setValue(1);
    ui.TrimRightSB->setValue(1);
    ui.spaceRightSB->setValue(1);
    for (int code : {122, 124, 125})
        in.makeCustom(code, patternImage(in.maxCharWidth(), in.maxCharHeight(), code), code % 7);
    in.updateTable();
    save(*window, path);
    return readFile(path);
}

// The window the files are loaded into: different in every respect the
// file restores, so that any partial load shows.
std::unique_ptr<MainWindow> loadTarget()
{
    auto window = makeDejaVuWindow(10);
    MainWindowAccess in(*window);
    Ui_MainWindow &ui = in.ui();
    setRange(ui, 40, 200);
    ui.darkenCB->setChecked(false);
    ui.antialiasCB->setChecked(false);
    ui.TrimLeftSB->setValue(1);
    ui.TrimBottomSB->setValue(2);
    ui.spaceBelowSB->setValue(3);
    in.makeCustom(65, patternImage(in.maxCharWidth(), in.maxCharHeight(), 1), 3);
    in.makeCustom(122, patternImage(in.maxCharWidth(), in.maxCharHeight(), 2), 4);
    in.makeCustom(150, patternImage(in.maxCharWidth(), in.maxCharHeight(), 3), 5);
    in.updateTable();
    in.charSelected(1, 3);
    return window;
}

// Counts how often each external pixel buffer is released.
void countRelease(void *counter)
{
    ++*static_cast<int *>(counter);
}

} // namespace

class FaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void cannotCreate_data();
    void cannotCreate();
    void diskFull_data();
    void diskFull();
    void deviceDestination();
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

    QTest::newRow("folder is a file") << QStringLiteral("file") << false;
    QTest::newRow("read-only folder, new file") << QStringLiteral("readonly") << false;
    QTest::newRow("read-only folder, existing file") << QStringLiteral("readonly") << true;
}

void FaultsTest::cannotCreate()
{
    QFETCH(QString, kind);
    QFETCH(bool, replace);

    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    in.currentFont().setPointSize(11);
    const QByteArray old("an earlier file the user keeps");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("folder"));
    const QString oldPath = kind == QLatin1String("file") ? folder : dir.filePath(QStringLiteral("folder/old.vkf"));
    QString path;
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
        if (canCreateIn(folder)) {
            // Root writes through permissions: a read-only mount then.
            QCOMPARE(::chmod(native.constData(), 0755), 0);
            QVERIFY(QFile::remove(oldPath));
            fs = std::make_unique<ScratchFs>(folder, QByteArray("size=64k,mode=0755"));
            if (!fs->mounted())
                QSKIP("no read-only folder here: writes pass permissions and mounting is not allowed");
            QVERIFY(writeFile(oldPath, old));
            QVERIFY(fs->remountReadOnly());
            QVERIFY(!canCreateIn(folder));
        }
    }
    const QString listed = kind == QLatin1String("file") ? dir.path() : folder;
    const QStringList before = entriesOf(listed);

    DialogAnswerer answers;
    answers.acceptFile(path);
    if (replace)
        answers.pressButton(QMessageBox::Yes);
    answers.closeError();
    in.exportToFile();

    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.errorTexts(), QStringList(CannotCreate));
    QCOMPARE(readFile(oldPath), old);
    QCOMPARE(entriesOf(listed), before);
    // Nothing of the window changes when the file cannot be opened.
    QCOMPARE(in.currentFont().pointSize(), 11);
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
}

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
    save(*window, complete);
    const qint64 size = QFileInfo(complete).size();

    // A small filesystem of its own, not /dev/full: as root the save's
    // temporary file would be made in /dev and then renamed over the device.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ScratchFs fs(dir.path(), "size=16k,mode=0755");
    if (!fs.mounted())
        QSKIP("mounting a small filesystem is not allowed here");
    const QString path = dir.filePath(QStringLiteral("font.vkf"));
    const QByteArray old("an earlier file the user keeps");
    if (existing)
        QVERIFY(writeFile(path, old));
    if (filler > 0)
        QVERIFY(writeFile(dir.filePath(QStringLiteral("filler")), QByteArray(filler, 'f')));
    struct statvfs space{};
    QCOMPARE(::statvfs(QFile::encodeName(dir.path()).constData(), &space), 0);
    QVERIFY(qint64(space.f_bavail) * qint64(space.f_frsize) < size);
    const QStringList before = entriesOf(dir.path());

    DialogAnswerer answers;
    answers.acceptFile(path);
    if (existing)
        answers.pressButton(QMessageBox::Yes);
    answers.closeError();
    in.exportToFile();

    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.errorTexts(), QStringList(CannotWrite));
    QCOMPARE(QFile::exists(path), existing);
    if (existing)
        QCOMPARE(readFile(path), old);
    // No partial file is left beside it.
    QCOMPARE(entriesOf(dir.path()), before);
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
}

void FaultsTest::deviceDestination()
{
    // A device like /dev/full, made in a folder of the test's own so that a
    // fault could never replace a real one.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("full"));
    const QByteArray node = QFile::encodeName(path);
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
    QCOMPARE(answers.errorTexts(), QStringList(CannotWrite));
    struct stat info{};
    QCOMPARE(::stat(node.constData(), &info), 0);
    QVERIFY(S_ISCHR(info.st_mode));
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("full")});
}

void FaultsTest::cutFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fullPath = dir.filePath(QStringLiteral("full.vkf"));
    const QByteArray full = smallSavedFile(fullPath);
    QVERIFY(full.size() > vkf::HeaderSize);

    QString detail;
    auto reference = loadTarget();
    QCOMPARE(load(*reference, fullPath, &detail), LoadOutcome::Loaded);
    const EditorState whole = stateOf(*reference);
    QCOMPARE(MainWindowAccess(*reference).customCount(), 3);
    reference.reset();

    const QString path = dir.filePath(QStringLiteral("cut.vkf"));
    auto window = loadTarget();
    EditorState before = stateOf(*window);
    QVERIFY(!differenceOf(before, whole).isEmpty());
    for (int length = 0; length < full.size(); ++length) {
        QVERIFY(writeFile(path, full.left(length)));
        const LoadOutcome outcome = load(*window, path, &detail);
        const QByteArray where = QByteArray("cut at ") + QByteArray::number(length) + ": ";
        QVERIFY2(outcome != LoadOutcome::Other, (where + detail.toUtf8()).constData());
        const EditorState after = stateOf(*window);
        if (outcome == LoadOutcome::Refused) {
            const QString change = differenceOf(before, after);
            QVERIFY2(change.isEmpty(), (where + "refused, but " + change.toUtf8()).constData());
        } else {
            const QString change = differenceOf(whole, after);
            QVERIFY2(change.isEmpty(), (where + "loaded in part: " + change.toUtf8()).constData());
            window = loadTarget();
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

void FaultsTest::longerFile()
{
    QFETCH(QString, kind);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fullPath = dir.filePath(QStringLiteral("full.vkf"));
    const QByteArray full = smallSavedFile(fullPath);
    QVERIFY(full.size() > vkf::HeaderSize);
    QString detail;
    auto reference = loadTarget();
    QCOMPARE(load(*reference, fullPath, &detail), LoadOutcome::Loaded);
    const EditorState whole = stateOf(*reference);
    reference.reset();

    QByteArray extra;
    if (kind == QLatin1String("zero")) {
        extra = QByteArray(1, '\0');
    } else if (kind == QLatin1String("record")) {
        // What would read as the custom record of the code after the range.
        vkf::FontFileHeader header;
        QVERIFY(vkf::decodeHeader(full.constData(), full.size(), &header));
        extra = QByteArray::fromHex("0302") + QByteArray(header.recordSize() - 2, char(0x77));
    } else if (kind == QLatin1String("page")) {
        extra = QByteArray(4096, char(0xff));
    }
    const QString path = dir.filePath(QStringLiteral("longer.vkf"));
    QVERIFY(writeFile(path, full + extra));
    auto window = loadTarget();
    const EditorState before = stateOf(*window);
    const LoadOutcome outcome = load(*window, path, &detail);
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

void FaultsTest::closingFreesImages()
{
    QFETCH(QString, before);

    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    const int start = 32;
    const int end = 0x2000;
    setRange(in.ui(), start, end);
    const int w = in.maxCharWidth();
    const int h = in.maxCharHeight();
    QVERIFY(w > 0 && h > 0);

    const QRawFont raw = QRawFont::fromFont(in.currentFont(), QFontDatabase::Any);
    std::vector<int> codes;
    for (int c = start; c < end; ++c) {
        if (raw.supportsCharacter(uint(c)))
            codes.push_back(c);
    }
    QVERIFY(codes.size() >= 2000);

    // Each custom image on a buffer of the test's own, whose release is
    // counted: the store's copy is the only one left once made custom.
    const size_t pixelsPerImage = size_t(w) * size_t(h);
    std::vector<quint32> buffers(codes.size() * pixelsPerImage, 0xffffffffu);
    std::vector<int> released(codes.size(), 0);
    for (size_t i = 0; i < codes.size(); ++i) {
        QImage image(reinterpret_cast<uchar *>(&buffers[i * pixelsPerImage]), w, h, w * 4,
                     QImage::Format_RGB32, countRelease, &released[i]);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        in.makeCustom(codes[i], image, 3);
    }
    in.updateTable();
    QCOMPARE(in.customCount(), int(codes.size()));
    QCOMPARE(std::count(released.begin(), released.end(), 0), qint64(codes.size()));

    QTemporaryDir dir;
    if (before == QLatin1String("narrow")) {
        setRange(in.ui(), 32, 126);
        QCOMPARE(in.customCount(), int(codes.size()));
    } else if (before == QLatin1String("load")) {
        vkf::FontFileHeader header;
        header.cellWidth = 5;
        header.cellHeight = 7;
        header.startChar = 32;
        header.endChar = 126;
        header.fontDescription = vkf::descriptionField(dejaVuSans(8).toString());
        QByteArray file = vkf::encodeHeader(header);
        for (int i = 0; i < header.codeCount(); ++i)
            vkf::appendEmptyRecord(file, 5, 7);
        const QString path = dir.filePath(QStringLiteral("empty.vkf"));
        QVERIFY(writeFile(path, file));
        QString detail;
        QCOMPARE(load(*window, path, &detail), LoadOutcome::Loaded);
        QCOMPARE(in.customCount(), 0);
        QCOMPARE(std::count(released.begin(), released.end(), 1), qint64(codes.size()));
    } else if (before == QLatin1String("size")) {
        in.ui().fontSizeSB->setValue(9);
        QVERIFY(in.maxCharWidth() != w || in.maxCharHeight() != h);
        QCOMPARE(in.customCount(), int(codes.size()));
        // The fitted copies replace the originals.
        QCOMPARE(std::count(released.begin(), released.end(), 1), qint64(codes.size()));
    }

    window->show();
    window->close();
    window.reset();
    for (size_t i = 0; i < codes.size(); ++i)
        QVERIFY2(released[i] == 1, qPrintable(QStringLiteral("image of %1 released %2 times")
                                                      .arg(codes[i])
                                                      .arg(released[i])));
}

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
