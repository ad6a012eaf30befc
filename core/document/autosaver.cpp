#include "core/document/autosaver.h"

#include "core/document/fontdocument.h"
#include "core/fontfile/threadhandover.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QTimer>
#include <QUuid>

#include <algorithm>

namespace {

class SystemClock : public AutosaveClock
{
public:
    SystemClock()
    {
        started.start();
        timer.setSingleShot(true);
        timer.setTimerType(Qt::CoarseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // The alarm may set the next one.
            const std::function<void()> ring = std::move(alarm);
            alarm = nullptr;
            if (ring)
                ring();
        });
    }
    qint64 now() const override { return started.elapsed(); }
    void setAlarm(qint64 at, std::function<void()> ring) override
    {
        alarm = std::move(ring);
        timer.start(int(std::max<qint64>(0, at - now())));
    }
    void clearAlarm() override
    {
        timer.stop();
        alarm = nullptr;
    }

private:
    QElapsedTimer started;
    QTimer timer;
    std::function<void()> alarm;
};

// What a copy's thread did is seen by the window's thread that takes its result.
const char resultHandOver = 0;

} // namespace

std::unique_ptr<AutosaveClock> systemAutosaveClock()
{
    return std::make_unique<SystemClock>();
}

Autosaver::Autosaver(FontDocument *document, const QString &folder, QObject *parent)
    : Autosaver(document, folder, systemAutosaveClock(), parent)
{
}

Autosaver::Autosaver(FontDocument *document, const QString &folder,
                     std::unique_ptr<AutosaveClock> clock, QObject *parent)
    : QObject(parent), doc(document), folder(folder), clock(std::move(clock))
{
    // A name no other window, running or gone, has used.
    path = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)
                                 + QLatin1String(recovery::CopySuffix));
    worker.setMaxThreadCount(1);
    follow();
}

Autosaver::~Autosaver()
{
    clock->clearAlarm();
    if (!modified)
        removeNow();
    waitForWriting();
    // The copy of a modified document stays, free for the next start.
    if (lock && lock->isLocked())
        lock->unlock();
}

void Autosaver::follow()
{
    if (!doc)
        return;
    connect(doc, &FontDocument::changed, this, &Autosaver::noteChange);
    connect(doc, &FontDocument::saveContentChanged, this, &Autosaver::noteChange);
    connect(doc, &FontDocument::modifiedChanged, this, &Autosaver::noteModified);
    modified = doc->isModified();
    noteChange();
}

void Autosaver::noteChange()
{
    if (!doc || !doc->isModified())
        return;
    modified = true;
    lastChange = clock->now();
    if (firstUnsaved < 0)
        firstUnsaved = lastChange;
    clock->setAlarm(std::min(lastChange + QuietMs, firstUnsaved + LatestMs), [this] { wake(); });
}

void Autosaver::noteModified(bool now)
{
    modified = now;
    if (now) {
        noteChange();
        return;
    }
    // As the file at hand has it: nothing to recover.
    clock->clearAlarm();
    firstUnsaved = lastChange = -1;
    writeAgain = false;
    removeNow();
}

void Autosaver::wake()
{
    if (writing) {
        writeAgain = true;
        return;
    }
    writeNow();
}

void Autosaver::writeNow()
{
    writeAgain = false;
    if (!doc || !doc->isModified())
        return;
    clock->clearAlarm();
    firstUnsaved = lastChange = -1;
    if (!lock) {
        lock = std::make_shared<QLockFile>(recovery::lockPathOf(path));
        // Held for as long as the editor runs: only a dead owner makes it stale.
        lock->setStaleLockTime(0);
    }
    // All the window's thread does: the pictures are shared, not copied.
    recovery::Snapshot snapshot = recovery::snapshotOf(*doc);
    writing = true;
    vkf::startInPool(worker, [this, snapshot = std::move(snapshot), target = path, held = lock,
                              place = folder]() mutable {
        QString failure;
        bool ok = true;
        // The lock is taken before the first copy, by this thread as the
        // rest of the files' work.
        if (!held->isLocked()) {
            QDir().mkpath(place);
            ok = held->tryLock(0);
            if (!ok)
                failure = QStringLiteral("Could not lock %1 for the recovery copy.")
                              .arg(QDir::toNativeSeparators(target));
        }
        if (ok)
            ok = recovery::writeCopy(target, snapshot, &failure);
        // The pictures go now, not whenever the pool drops this job: a
        // closed window's are freed once its writing has been waited for.
        snapshot = recovery::Snapshot();
        vkf::handOver(&resultHandOver);
        QMetaObject::invokeMethod(
            this,
            [this, ok, failure] {
                vkf::tookOver(&resultHandOver);
                written(ok, failure);
            },
            Qt::QueuedConnection);
    });
}

void Autosaver::written(bool ok, const QString &failure)
{
    writing = false;
    if (ok)
        emit copyWritten(path);
    else
        emit copyFailed(failure);
    if (writeAgain)
        writeNow();
    else if (!ok)
        noteChange(); // tried again once quiet
}

void Autosaver::removeNow()
{
    if (!lock)
        return; // nothing was ever written
    vkf::startInPool(worker, [target = path] {
        QFile::remove(target);
        vkf::handOver(&resultHandOver);
    });
}

void Autosaver::adopt(recovery::FoundCopy copy)
{
    if (lock) {
        removeNow();
        waitForWriting();
        if (lock->isLocked())
            lock->unlock();
    }
    path = copy.path;
    lock = std::move(copy.lock);
    // The copy holds the state as restored.
    clock->clearAlarm();
    firstUnsaved = lastChange = -1;
    writeAgain = false;
    modified = doc && doc->isModified();
}

void Autosaver::discard()
{
    if (doc)
        doc->disconnect(this);
    modified = false;
    clock->clearAlarm();
    firstUnsaved = lastChange = -1;
    writeAgain = false;
    removeNow();
}

void Autosaver::waitForWriting()
{
    worker.waitForDone();
    vkf::tookOver(&resultHandOver);
}
