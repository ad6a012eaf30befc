// Recovery copies without any window: the copy's format read back exactly,
// torn and changed copies refused and kept aside, the locks that keep a
// running editor's copy its own, and when the autosaver writes and removes
// its copy, on a clock the test moves.

#include "core/document/autosaver.h"
#include "core/document/fontdocument.h"
#include "core/document/recoverycopy.h"
#include "core/fontfile/vkfformat.h"
#include "tests/support/scratchfs.h"
#include "tests/support/testfonts.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>

using DocumentScript = std::function<void(FontDocument &)>;
Q_DECLARE_METATYPE(DocumentScript)

namespace {

constexpr int NotInDejaVu = 0xE000;

void inkPattern(QImage &image, int seed)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int gray = vkf::grayForInk((x + 3 * y + seed) % 8);
            image.setPixel(x, y, qRgb(gray, gray, gray));
        }
    }
}

void ink(FontDocument &d, int code, int seed)
{
    d.changeChar(code, QStringLiteral("Draw"), [seed](QImage &image) { inkPattern(image, seed); });
}

std::unique_ptr<FontDocument> dejaVuDocument(int pointSize = 8)
{
    auto d = std::make_unique<FontDocument>();
    d->chooseFont(dejaVuSans(pointSize), false);
    d->markUnmodified();
    return d;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString differenceOfChars(const CharStore &a, const CharStore &b)
{
    for (int code = 0; code < CharStoreSize; ++code) {
        if (a[code].custom() != b[code].custom())
            return QStringLiteral("code %1: custom %2, not %3").arg(code).arg(a[code].custom()).arg(b[code].custom());
        if (!a[code].custom())
            continue;
        if (a[code].image != b[code].image || a[code].image.format() != b[code].image.format())
            return QStringLiteral("code %1: another picture").arg(code);
        if (a[code].width != b[code].width || a[code].source != b[code].source)
            return QStringLiteral("code %1: width %2 \"%3\", not %4 \"%5\"")
                .arg(code).arg(a[code].width).arg(a[code].source).arg(b[code].width).arg(b[code].source);
        if (a[code].image.dotsPerMeterX() != b[code].image.dotsPerMeterX())
            return QStringLiteral("code %1: another resolution").arg(code);
    }
    return QString();
}

// A clock that moves only when told: alarms ring as their time is passed.
class HandClock : public AutosaveClock
{
public:
    qint64 now() const override { return time; }
    void setAlarm(qint64 at, std::function<void()> ring) override
    {
        alarmAt = at;
        alarm = std::move(ring);
    }
    void clearAlarm() override { alarm = nullptr; }

    // Moves to the time, ringing each alarm at its own time on the way.
    void moveTo(qint64 target)
    {
        while (alarm && alarmAt <= target) {
            time = std::max(time, alarmAt);
            auto ring = std::move(alarm);
            alarm = nullptr;
            ring();
        }
        time = std::max(time, target);
    }

    qint64 time = 0;
    qint64 alarmAt = 0;
    std::function<void()> alarm;
};

// An autosaver on a hand clock, with what it has written counted.
struct Saving
{
    Saving(FontDocument &document, const QString &folder)
    {
        auto owned = std::make_unique<HandClock>();
        clock = owned.get();
        saver = std::make_unique<Autosaver>(&document, folder, std::move(owned));
        written = std::make_unique<QSignalSpy>(saver.get(), &Autosaver::copyWritten);
    }
    // Lets the queued signals and the copy's thread finish.
    void settle()
    {
        QCoreApplication::processEvents();
        saver->waitForWriting();
        QCoreApplication::processEvents();
    }
    void moveTo(qint64 time)
    {
        settle();
        clock->moveTo(time);
        settle();
    }

    HandClock *clock = nullptr;
    std::unique_ptr<Autosaver> saver;
    std::unique_ptr<QSignalSpy> written;
};

// A lock left by a process that is gone.
bool leaveDeadLock(const QString &lockPath)
{
    const pid_t child = ::fork();
    if (child == 0) {
        QLockFile lock(lockPath);
        ::_exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
           && WEXITSTATUS(status) == 0 && QFile::exists(lockPath);
}

} // namespace

class RecoveryTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void restoredDocument();
    void tornAtEveryLength();
    void changedAnywhere();
    void locks();
    void deadLocks();
    void timing_data();
    void timing();
    void changesWhileWriting();
    void copyGoes_data();
    void copyGoes();
    void adoptedCopy();
    void failedWriteKeepsOldCopy();
};

void RecoveryTest::roundTrip_data()
{
    QTest::addColumn<DocumentScript>("script");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("the new font, no custom character")
        << DocumentScript([](FontDocument &d) { d.setField(FontDocument::Field::SpaceRight, 1); })
        << QString();
    QTest::newRow("every setting, custom characters of every kind")
        << DocumentScript([](FontDocument &d) {
               using F = FontDocument::Field;
               d.setField(F::Antialias, 1);
               d.setField(F::Merge, 1);
               d.setField(F::Sharpen, 1);
               d.setField(F::Proportional, 1);
               d.setField(F::Center, 1);
               d.setField(F::End, 400);
               d.setField(F::TrimTop, 1);
               d.setField(F::TrimBottom, 2);
               d.setField(F::TrimLeft, 1);
               d.setField(F::SpaceBelow, 3);
               d.setLeftOut({'Q', 'q', 0x150}, true);
               ink(d, 'A', 1);
               ink(d, 0x100, 5);
               d.setCharWidth('A', 3);
               d.createBlankChar(NotInDejaVu);
               QImage placed(d.cell(), QImage::Format_Grayscale8);
               placed.fill(0x40);
               d.placeGlyph('B', placed, 4, QStringLiteral("€ U+20AC from DejaVu Sans"));
               // A picture of colours stays 32-bit, black one fills its cell.
               d.changeChar('C', QStringLiteral("Colour"), [](QImage &image) {
                   image = image.convertToFormat(QImage::Format_RGB32);
                   image.setPixel(1, 2, qRgb(200, 10, 10));
               });
               d.changeChar('D', QStringLiteral("Black"), [](QImage &image) { image.fill(Qt::black); });
           })
        << QStringLiteral("/some/where/font ü.vkf");
    QTest::newRow("another font and size")
        << DocumentScript([](FontDocument &d) {
               d.chooseFont(bookFont(QStringLiteral("DejaVu Sans Mono"), 20), false);
               ink(d, 'x', 2);
           })
        << QStringLiteral("/x.vkf");
}

// What the copy holds comes back exactly: every setting, every custom
// picture with its format, width and source, the file at hand, modified.
void RecoveryTest::roundTrip()
{
    QFETCH(DocumentScript, script);
    QFETCH(QString, fileName);
    QTemporaryDir dir;
    auto d = dejaVuDocument();
    script(*d);
    QVERIFY(d->isModified());
    const QDateTime time = QDateTime::fromString(QStringLiteral("2024-05-06T07:08:09Z"), Qt::ISODate);
    recovery::Snapshot snapshot = recovery::snapshotOf(*d, time);
    // The file at hand is part of the description, taken as the document has it.
    if (!fileName.isEmpty()) {
        const FontSettings s = d->settings();
        FontDocument other;
        other.restoreRecovered(s, d->chars(), fileName);
        snapshot = recovery::snapshotOf(other, time);
    }
    const QString path = dir.filePath(QStringLiteral("a.vkfcopy"));
    QString failure;
    QVERIFY2(recovery::writeCopy(path, snapshot, &failure), qPrintable(failure));

    const recovery::ReadResult read = recovery::readCopy(path);
    QVERIFY2(read.ok, qPrintable(read.refusal));
    QCOMPARE(read.state.settings, d->settings());
    QCOMPARE(read.state.settings.leftOut, d->settings().leftOut);
    QCOMPARE(differenceOfChars(read.state.chars, d->chars()), QString());
    QCOMPARE(read.state.fileName, fileName);
    QVERIFY(read.state.modified);
    QCOMPARE(read.state.written, time);
    QCOMPARE(read.summary.customCount, d->chars().customCount());
    QCOMPARE(read.summary.fileName, fileName);

    const recovery::ReadResult summary = recovery::readCopy(path, false);
    QVERIFY(summary.ok);
    QCOMPARE(summary.summary.customCount, d->chars().customCount());
    QVERIFY(!summary.state.chars.hasCustom());
}

// A restored document is the state it was, modified, with the file at
// hand and no history; a save writes what the lost window would have.
void RecoveryTest::restoredDocument()
{
    QTemporaryDir dir;
    auto d = dejaVuDocument(12);
    d->setField(FontDocument::Field::Antialias, 1);
    d->setLeftOut({'z'}, true);
    ink(*d, 'A', 3);
    ink(*d, 'y', 6);
    const QString original = dir.filePath(QStringLiteral("original.vkf"));
    QCOMPARE(d->save(original), FontDocument::SaveResult::Written);
    ink(*d, 'B', 2);
    const QString path = dir.filePath(QStringLiteral("r.vkfcopy"));
    QVERIFY(recovery::writeCopy(path, recovery::snapshotOf(*d)));
    const recovery::ReadResult read = recovery::readCopy(path);
    QVERIFY(read.ok);

    FontDocument restored;
    QSignalSpy modified(&restored, &FontDocument::modifiedChanged);
    restored.restoreRecovered(read.state.settings, read.state.chars, read.state.fileName);
    QCOMPARE(restored.settings(), d->settings());
    QCOMPARE(restored.cell(), d->cell());
    QCOMPARE(differenceOfChars(restored.chars(), d->chars()), QString());
    QCOMPARE(restored.fileName(), original);
    QVERIFY(restored.isModified());
    QCOMPARE(modified.count(), 1);
    QCOMPARE(restored.history()->count(), 0);
    QVERIFY(!restored.canUndo());
    // Setting a field and back leaves it modified: the file may differ.
    restored.setField(FontDocument::Field::SpaceRight, 1);
    restored.undo();
    QVERIFY(restored.isModified());

    const QString fromLost = dir.filePath(QStringLiteral("lost.vkf"));
    QCOMPARE(d->save(fromLost), FontDocument::SaveResult::Written);
    QCOMPARE(restored.save(original), FontDocument::SaveResult::Written);
    QVERIFY(!restored.isModified());
    QCOMPARE(readAll(original), readAll(fromLost));
}

// A copy cut at any length is refused, renamed to say so and kept whole
// as it was, and never offered again.
void RecoveryTest::tornAtEveryLength()
{
    QTemporaryDir dir;
    auto d = dejaVuDocument();
    ink(*d, 'A', 1);
    ink(*d, 'b', 2);
    const QString whole = dir.filePath(QStringLiteral("whole"));
    QVERIFY(recovery::writeCopy(whole, recovery::snapshotOf(*d)));
    const QByteArray bytes = readAll(whole);
    QVERIFY(bytes.size() > 100);
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/torn.vkfcopy");

    for (qsizetype length = 0; length < bytes.size(); ++length) {
        QVERIFY(writeAll(path, bytes.left(length)));
        const recovery::FolderScan scan = recovery::findUnclaimed(folder);
        QVERIFY2(scan.copies.empty(), qPrintable(QString::number(length)));
        QCOMPARE(scan.keptAside.size(), 1);
        const QString aside = path + QStringLiteral(".unreadable");
        QVERIFY(scan.keptAside.first().contains(aside));
        QVERIFY(scan.keptAside.first().startsWith(QStringLiteral("A recovery copy cannot be read: ")));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(readAll(aside), bytes.left(length));
        const recovery::FolderScan again = recovery::findUnclaimed(folder);
        QVERIFY(again.copies.empty() && again.keptAside.isEmpty());
        QVERIFY(QFile::remove(aside));
    }
    QVERIFY(writeAll(path, bytes));
    QCOMPARE(recovery::findUnclaimed(folder).copies.size(), size_t(1));
}

// Any byte changed makes the copy refused, with the reason.
void RecoveryTest::changedAnywhere()
{
    QTemporaryDir dir;
    auto d = dejaVuDocument();
    ink(*d, 'A', 1);
    const QString path = dir.filePath(QStringLiteral("c.vkfcopy"));
    QVERIFY(recovery::writeCopy(path, recovery::snapshotOf(*d)));
    const QByteArray bytes = readAll(path);
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        QByteArray changed = bytes;
        changed[at] = char(changed[at] ^ 0x10);
        QVERIFY(writeAll(path, changed));
        const recovery::ReadResult read = recovery::readCopy(path);
        QVERIFY2(!read.ok, qPrintable(QString::number(at)));
        QVERIFY(!read.refusal.isEmpty());
    }
    QVERIFY(writeAll(path, bytes + "x"));
    QVERIFY(!recovery::readCopy(path).ok);
}

// A copy held by a running editor is never offered; one whose editor is
// gone is, to one finder at a time.
void RecoveryTest::locks()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    auto d = dejaVuDocument();
    auto saving = std::make_unique<Saving>(*d, folder);
    ink(*d, 'A', 1);
    saving->moveTo(Autosaver::QuietMs);
    QCOMPARE(saving->written->count(), 1);
    QVERIFY(QFile::exists(saving->saver->copyPath()));
    QVERIFY(recovery::findUnclaimed(folder).copies.empty());

    // The editor goes without its copy being saved or discarded.
    const QString path = saving->saver->copyPath();
    saving.reset();
    QVERIFY(QFile::exists(path));
    recovery::FolderScan first = recovery::findUnclaimed(folder);
    QCOMPARE(first.copies.size(), size_t(1));
    QCOMPARE(first.copies[0].path, path);
    QCOMPARE(first.copies[0].summary.customCount, 1);
    QVERIFY(first.copies[0].summary.fileName.isEmpty());
    // A second editor starting while the first asks is not offered it.
    QVERIFY(recovery::findUnclaimed(folder).copies.empty());
    first = recovery::FolderScan();
    QCOMPARE(recovery::findUnclaimed(folder).copies.size(), size_t(1));

    recovery::FolderScan found = recovery::findUnclaimed(folder);
    recovery::removeCopy(found.copies[0]);
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
}

// Locks of processes that are gone are taken; one without a copy is removed.
void RecoveryTest::deadLocks()
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    auto d = dejaVuDocument();
    ink(*d, 'A', 1);
    const QString path = folder + QStringLiteral("/dead.vkfcopy");
    QVERIFY(recovery::writeCopy(path, recovery::snapshotOf(*d)));
    QVERIFY(leaveDeadLock(recovery::lockPathOf(path)));
    const QString orphan = recovery::lockPathOf(folder + QStringLiteral("/never.vkfcopy"));
    QVERIFY(leaveDeadLock(orphan));

    recovery::FolderScan scan = recovery::findUnclaimed(folder);
    QCOMPARE(scan.copies.size(), size_t(1));
    QCOMPARE(scan.copies[0].path, path);
    QVERIFY(!QFile::exists(orphan));
}

void RecoveryTest::timing_data()
{
    QTest::addColumn<QList<int>>("changes"); // times of a change each
    QTest::addColumn<QList<int>>("checks");  // time, copies written by then, ...

    QTest::newRow("written once quiet") << QList<int>{0} << QList<int>{1999, 0, 2000, 1, 90000, 1};
    QTest::newRow("a run of changes waits for its end")
        << QList<int>{0, 1500, 3000} << QList<int>{4999, 0, 5000, 1, 90000, 1};
    QList<int> steady;
    for (int t = 0; t <= 40000; t += 1000)
        steady << t;
    // The change at 30 s is the first one the next copy has to hold.
    QTest::newRow("at the latest 30 s after the first change")
        << steady << QList<int>{29999, 0, 30000, 1, 41999, 1, 42000, 2, 90000, 2};
    QList<int> long_run;
    for (int t = 0; t <= 95000; t += 500)
        long_run << t;
    QTest::newRow("every 30 s while the changes go on")
        << long_run << QList<int>{29999, 0, 30000, 1, 60000, 2, 90000, 3, 96999, 3, 97000, 4};
}

void RecoveryTest::timing()
{
    QFETCH(QList<int>, changes);
    QFETCH(QList<int>, checks);
    QTemporaryDir dir;
    auto d = dejaVuDocument();
    Saving saving(*d, dir.path());
    int nextChange = 0;
    int seed = 0;
    for (int c = 0; c < checks.size(); c += 2) {
        const int checkAt = checks[c];
        while (nextChange < changes.size() && changes[nextChange] <= checkAt) {
            saving.moveTo(changes[nextChange]);
            ++seed;
            ink(*d, 'A' + seed % 20, seed);
            ++nextChange;
        }
        saving.moveTo(checkAt);
        QVERIFY2(saving.written->count() == checks[c + 1],
                 qPrintable(QStringLiteral("at %1 ms: %2 copies").arg(checkAt).arg(saving.written->count())));
    }
    // The last copy holds the last change.
    const recovery::ReadResult read = recovery::readCopy(saving.saver->copyPath());
    QVERIFY(read.ok);
    QCOMPARE(differenceOfChars(read.state.chars, d->chars()), QString());
}

// A copy due while the one before is still being written follows it, and
// holds everything.
void RecoveryTest::changesWhileWriting()
{
    QTemporaryDir dir;
    auto d = dejaVuDocument();
    Saving saving(*d, dir.path());
    ink(*d, 'A', 1);
    QCoreApplication::processEvents();
    saving.clock->moveTo(Autosaver::QuietMs);
    // Its result not yet taken: still writing, as far as the window knows.
    ink(*d, 'B', 2);
    saving.clock->moveTo(2 * Autosaver::QuietMs);
    saving.settle();
    saving.settle();
    QCOMPARE(saving.written->count(), 2);
    const recovery::ReadResult read = recovery::readCopy(saving.saver->copyPath());
    QVERIFY(read.ok);
    QVERIFY(read.state.chars['B'].custom());
}

void RecoveryTest::copyGoes_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("kept");
    QTest::newRow("saved") << QStringLiteral("save") << false;
    QTest::newRow("loaded") << QStringLiteral("load") << false;
    QTest::newRow("undone back to the start") << QStringLiteral("undo") << false;
    QTest::newRow("changed again") << QStringLiteral("change") << true;
}

// Back at the file's state, the copy goes; the autosaver then goes
// without leaving anything. A modified document's copy outlives it.
void RecoveryTest::copyGoes()
{
    QFETCH(QString, then);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    const QString file = dir.filePath(QStringLiteral("f.vkf"));
    auto d = dejaVuDocument();
    auto saving = std::make_unique<Saving>(*d, folder);
    ink(*d, 'A', 1);
    saving->moveTo(Autosaver::QuietMs);
    const QString path = saving->saver->copyPath();
    QVERIFY(QFile::exists(path));
    QVERIFY(QFile::exists(recovery::lockPathOf(path)));

    if (then == QLatin1String("save")) {
        QCOMPARE(d->save(file), FontDocument::SaveResult::Written);
    } else if (then == QLatin1String("load")) {
        QCOMPARE(dejaVuDocument()->save(file), FontDocument::SaveResult::Written);
        QCOMPARE(d->load(file).outcome, FontDocument::LoadResult::Loaded);
    } else if (then == QLatin1String("undo")) {
        d->undo();
    } else {
        ink(*d, 'B', 2);
    }
    saving->moveTo(10 * Autosaver::QuietMs);
    QCOMPARE(QFile::exists(path), kept);
    saving.reset();
    QCOMPARE(QDir(folder).entryList(QDir::Files), kept ? QStringList{QFileInfo(path).fileName()} : QStringList());
}

// The window restored from a copy keeps that copy until it writes anew or
// is discarded.
void RecoveryTest::adoptedCopy()
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    auto lost = dejaVuDocument();
    ink(*lost, 'A', 1);
    const QString path = folder + QStringLiteral("/lost.vkfcopy");
    QVERIFY(recovery::writeCopy(path, recovery::snapshotOf(*lost)));
    recovery::FolderScan scan = recovery::findUnclaimed(folder);
    QCOMPARE(scan.copies.size(), size_t(1));

    FontDocument d;
    Saving saving(d, folder);
    const recovery::ReadResult read = recovery::readCopy(path);
    d.restoreRecovered(read.state.settings, read.state.chars, read.state.fileName);
    saving.saver->adopt(std::move(scan.copies[0]));
    QCOMPARE(saving.saver->copyPath(), path);
    // Held: no other editor is offered it.
    QVERIFY(recovery::findUnclaimed(folder).copies.empty());
    ink(d, 'B', 2);
    saving.moveTo(Autosaver::QuietMs * 5);
    QVERIFY(recovery::readCopy(path).state.chars['B'].custom());
    saving.saver->discard();
    saving.settle();
    QVERIFY(!QFile::exists(path));
}

// A copy that cannot be written is told, and the one before stays whole.
void RecoveryTest::failedWriteKeepsOldCopy()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(folder));
    ScratchFs small(folder, "size=256k");
    if (!small.mounted())
        QSKIP("needs a tmpfs of its own (CAP_SYS_ADMIN)");
    auto d = dejaVuDocument(40);
    Saving saving(*d, folder);
    QSignalSpy failed(saving.saver.get(), &Autosaver::copyFailed);
    ink(*d, 'A', 1);
    saving.moveTo(Autosaver::QuietMs);
    QCOMPARE(saving.written->count(), 1);
    const QByteArray before = readAll(saving.saver->copyPath());
    // Far more than the disk holds: noise does not compress.
    d->setField(FontDocument::Field::End, 2000);
    for (int code = 0x100; code < 0x300; ++code) {
        d->changeChar(code, QStringLiteral("Noise"), [code](QImage &image) {
            QRandomGenerator random{quint32(code)};
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    image.setPixel(x, y, qRgb(random.bounded(256), 0, random.bounded(256)));
        });
    }
    saving.moveTo(Autosaver::QuietMs * 3);
    QCOMPARE(saving.written->count(), 1);
    QVERIFY(failed.count() >= 1);
    QVERIFY2(failed.first().first().toString().contains(QStringLiteral("the disk is full")),
             qPrintable(failed.first().first().toString()));
    QCOMPARE(readAll(saving.saver->copyPath()), before);
}

QTEST_MAIN(RecoveryTest)
#include "tst_recovery.moc"
