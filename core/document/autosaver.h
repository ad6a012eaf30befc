#pragma once

#include "core/document/recoverycopy.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

class FontDocument;
class QLockFile;

// The time and the one alarm an autosaver sets; a test gives one it moves
// by hand.
class AutosaveClock
{
public:
    virtual ~AutosaveClock() = default;
    // Milliseconds from any fixed moment.
    virtual qint64 now() const = 0;
    // Calls alarm once now() has reached at, on this thread's event loop;
    // replaces the alarm set before.
    virtual void setAlarm(qint64 at, std::function<void()> alarm) = 0;
    virtual void clearAlarm() = 0;
};

// The system's monotonic clock and a single-shot timer.
std::unique_ptr<AutosaveClock> systemAutosaveClock();

// Keeps the recovery copy of one document in a folder: once the document
// has been quiet for QuietMs after a change, and at the latest LatestMs
// after the first change that no copy holds yet. The window's thread only
// takes a snapshot, in which the pictures are shared with the store; a
// thread of the autosaver's own writes the copy, and removes it, in the
// order asked. While it has a copy it holds the copy's lock, so that no
// other running editor offers it.
//
// A save, a load, or any way back to the state of the file at hand removes
// the copy; so does discard(). The copy of a document still modified when
// the autosaver goes is kept, for the next start.
class Autosaver : public QObject
{
    Q_OBJECT

public:
    static constexpr int QuietMs = 2000;
    static constexpr int LatestMs = 30000;

    Autosaver(FontDocument *document, const QString &folder, QObject *parent = nullptr);
    Autosaver(FontDocument *document, const QString &folder, std::unique_ptr<AutosaveClock> clock,
              QObject *parent = nullptr);
    ~Autosaver() override;

    // Where this document's copy is written.
    QString copyPath() const { return path; }
    // Takes over a copy found at start, and its lock, for the document that
    // was restored from it: the copy stays until this one replaces or
    // removes it.
    void adopt(recovery::FoundCopy copy);
    // The document's changes are given up: the copy goes, and none is
    // written for it again.
    void discard();
    // Until the copies and removals asked for so far are done.
    void waitForWriting();

signals:
    // On the document's thread, after each copy written or failed.
    void copyWritten(const QString &path);
    void copyFailed(const QString &reason);

private:
    void follow();
    void noteChange();
    void noteModified(bool modified);
    void wake();
    void writeNow();
    void written(bool ok, const QString &failure);
    void removeNow();

    QPointer<FontDocument> doc;
    QString folder;
    QString path;
    std::unique_ptr<AutosaveClock> clock;
    // Made here, taken and used by the copies' thread.
    std::shared_ptr<QLockFile> lock;
    // One thread: copies and removals go in the order asked.
    QThreadPool worker;
    bool modified = false;
    qint64 firstUnsaved = -1; // when the first change that no copy holds was made
    qint64 lastChange = -1;
    bool writing = false;
    bool writeAgain = false; // due while the copy before was still being written
};
