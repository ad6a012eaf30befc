#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

// Whether the file at hand was changed or deleted on disk by another
// program since the window last read or wrote it.
class FileWatch : public QObject
{
    Q_OBJECT

public:
    enum class State { Unchanged, Changed, Deleted };

    explicit FileWatch(QObject *parent = nullptr);

    // The window has just read or written the file: it is as the window
    // knows it. An empty name watches nothing.
    void track(const QString &fileName);
    const QString &fileName() const { return file; }
    // As the disk has it now.
    State state() const;

signals:
    void stateChanged(FileWatch::State state);

private:
    // What tells one version of a file from another.
    struct Identity
    {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const Identity &other) const;
    };
    static Identity identityOf(const QString &fileName);
    void check();
    void watch();

    QFileSystemWatcher watcher;
    QString file;
    Identity known;
    State last = State::Unchanged;
};
