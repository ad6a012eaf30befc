// Where a save goes: replacing a file, what crashes left beside it, and the
// reason a save gives when it fails.

#include "core/fontfile/filedestination.h"
#include "core/fontfile/filestream.h"
#include "tests/support/scratchfs.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System,
                               QDir::Name);
}

// Sets the time a file, or a link itself, was last changed to seconds ago.
bool changedAgo(const QString &path, int seconds)
{
    const timespec when[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), when, AT_SYMLINK_NOFOLLOW) == 0;
}

bool save(const QString &path, const QByteArray &bytes, QString *sentence = nullptr)
{
    vkf::FileDestination destination(path);
    const bool saved = destination.open() && destination.write(bytes);
    if (!saved && sentence)
        *sentence = destination.failureSentence(QStringLiteral("font.vkf"));
    return saved;
}

} // namespace

class DestinationTest : public QObject
{
    Q_OBJECT

private slots:
    void replaces_data();
    void replaces();
    void staleTempsRemoved();
    void failureNamesTheCause_data();
    void failureNamesTheCause();
    void makerGivesUp();
};

void DestinationTest::replaces_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("new file") << QStringLiteral("new");
    QTest::newRow("existing file keeps its permissions") << QStringLiteral("existing");
    QTest::newRow("through a link, the file it names") << QStringLiteral("link");
}

void DestinationTest::replaces()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("font.vkf"));
    QString path = real;
    if (kind != QLatin1String("new")) {
        QVERIFY(writeFile(real, "an older and longer file"));
        QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    }
    if (kind == QLatin1String("link")) {
        path = dir.filePath(QStringLiteral("link.vkf"));
        QVERIFY(QFile::link(real, path));
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);

    QVERIFY(save(path, "new"));
    QCOMPARE(readFile(real), QByteArray("new"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(real).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, kind == QLatin1String("new") ? 0666 & ~mask : 0640u);
    if (kind == QLatin1String("link"))
        QCOMPARE(QFileInfo(path).symLinkTarget(), real);
    QCOMPARE(entriesOf(dir.path()).size(), kind == QLatin1String("link") ? 2 : 1);
}

// A crash between naming the new bytes and the rename leaves them; the next
// save of the same file removes them, and nothing else.
void DestinationTest::staleTempsRemoved()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("font.vkf"));
    QVERIFY(writeFile(path, "old"));
    const int old = vkf::FileDestination::StaleTempSeconds + 60;
    const struct
    {
        const char *name;
        int age;
        bool removed;
    } entries[] = {
        {"font.vkf.vkfsave-Ab12Cd", old, true},
        {"font.vkf.vkfsave-Fresh1", 5, false},        // a save may be writing it
        {"font.vkf.vkfsave-Ab12C", old, false},       // not a name of ours
        {"font.vkf.vkfsave-Ab12C-", old, false},
        {"font.vkf.backup", old, false},
        {"other.vkf.vkfsave-Ab12Cd", old, false},     // beside another file
    };
    for (const auto &entry : entries) {
        const QString at = dir.filePath(QLatin1String(entry.name));
        QVERIFY(writeFile(at, "left by a crash"));
        QVERIFY(changedAgo(at, entry.age));
    }
    // Never through a link, nor a folder.
    const QString link = dir.filePath(QStringLiteral("font.vkf.vkfsave-Link12"));
    QVERIFY(QFile::link(path, link));
    QVERIFY(changedAgo(link, old));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("font.vkf.vkfsave-Dir123")));
    QVERIFY(changedAgo(dir.filePath(QStringLiteral("font.vkf.vkfsave-Dir123")), old));

    QStringList expected = entriesOf(dir.path());
    for (const auto &entry : entries) {
        if (entry.removed)
            expected.removeOne(QLatin1String(entry.name));
    }
    QVERIFY(save(path, "new"));
    QCOMPARE(entriesOf(dir.path()), expected);
    QCOMPARE(readFile(path), QByteArray("new"));
}

void DestinationTest::failureNamesTheCause_data()
{
    QTest::addColumn<QByteArray>("options"); // of the file system mounted, or none
    QTest::addColumn<int>("filler");         // bytes written to it first
    QTest::addColumn<int>("size");           // of the file saved
    QTest::addColumn<QString>("sentence");

    const QString full = QStringLiteral("Could not write font.vkf: the disk is full.");
    // The system takes part of a large write, then none of the rest.
    QTest::newRow("disk full part way through a write") << QByteArray("size=64k") << 0 << 300000 << full;
    QTest::newRow("disk full at the first write") << QByteArray("size=64k") << 65536 << 300000 << full;
    // Small enough to wait in Qt's buffer until the last flush.
    QTest::newRow("disk full at the last flush") << QByteArray("size=16k") << 12288 << 6000 << full;
    QTest::newRow("read-only file system")
        << QByteArray("size=64k,ro") << 0 << 100
        << QStringLiteral("Could not create font.vkf: the file system is read-only.");
    QTest::newRow("missing folder") << QByteArray() << 0 << 100
                                    << QStringLiteral("Could not create font.vkf: no such file or directory.");
}

void DestinationTest::failureNamesTheCause()
{
    QFETCH(QByteArray, options);
    QFETCH(int, filler);
    QFETCH(int, size);
    QFETCH(QString, sentence);

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("missing/font.vkf"));
    std::unique_ptr<ScratchFs> fs;
    const QByteArray old("an earlier file the user keeps");
    if (!options.isEmpty()) {
        const bool readOnly = options.endsWith(",ro");
        fs = std::make_unique<ScratchFs>(dir.path(), readOnly ? options.chopped(3) : options);
        if (!fs->mounted())
            QSKIP("mounting a small file system is not allowed here");
        path = dir.filePath(QStringLiteral("font.vkf"));
        QVERIFY(writeFile(path, old));
        if (filler > 0) {
            // As much as fits.
            QFile fill(dir.filePath(QStringLiteral("filler")));
            QVERIFY(fill.open(QIODevice::WriteOnly));
            fill.write(QByteArray(filler, 'f'));
            fill.close();
        }
        if (readOnly)
            QVERIFY(fs->remountReadOnly());
    }
    const QStringList before = entriesOf(dir.path());

    QString got;
    // Bytes of ink, no zeros to skip as holes.
    QVERIFY(!save(path, QByteArray(size, 'x'), &got));
    QCOMPARE(got, sentence);
    if (fs)
        QCOMPARE(readFile(path), old);
    QCOMPARE(entriesOf(dir.path()), before);
}

// Out of memory while the bytes are made: the file is not to blame.
void DestinationTest::makerGivesUp()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("font.vkf"));
    QVERIFY(writeFile(path, "old"));
    vkf::FileDestination destination(path);
    QVERIFY(destination.open());
    QVERIFY(!destination.write([](vkf::FileStream &out) { return out.append("half", 4) && false; }));
    QCOMPARE(destination.failureSentence(QStringLiteral("font.vkf")), QStringLiteral("Could not write font.vkf."));
    QCOMPARE(readFile(path), QByteArray("old"));
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("font.vkf")});
}

QTEST_MAIN(DestinationTest)
#include "tst_destination.moc"
