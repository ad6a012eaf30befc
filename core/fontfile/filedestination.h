#pragma once

#include "core/fontfile/exportsettings.h"
#include "core/fontfile/filepath.h"
#include "core/fontfile/savepipeline.h"
#include "core/render/charentry.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QFileDevice;
class QThreadPool;

namespace vkf {

class FileStream;

// Where a save goes. A file, new or existing, is written beside the old one
// and replaces it only once the new bytes are complete and on disk, and the
// folder is synced after, so that a save that succeeded survives a power
// cut. A device or a pipe cannot be replaced by a file, so it is written to
// directly.
//
// The new bytes go to a file without a name where the system has them, and
// are given the name NAME.vkfsave-XXXXXX only for the moment before it
// replaces NAME; elsewhere that is their name while written. What a crash
// leaves of such files, older than StaleTempSeconds and the user's own, is
// removed beside NAME when NAME is next saved.
class FileDestination
{
public:
    explicit FileDestination(const FilePath &path);
    ~FileDestination();
    FileDestination(const FileDestination &) = delete;
    FileDestination &operator=(const FileDestination &) = delete;

    // False when the destination cannot be created.
    bool open();
    // False when not every byte arrived; a replaced file is then left as it was.
    bool write(const QByteArray &bytes);
    // The same for bytes that produce streams; false when it returns false.
    bool write(const std::function<bool(FileStream &)> &produce);
    // A font file streamed as it is made, to the same guarantees.
    SaveOutcome writeFontFile(const ExportSettings &settings, const CharEntry *chars,
                              QThreadPool *helpers = nullptr);

    // Why the latest open() or write() failed, in words: "the disk is full",
    // "permission denied", or the system's own.
    QString failureReason() const;
    // The same as one sentence that calls the file name: "Could not create
    // font.vkf: permission denied." or "Could not write font.vkf: the disk
    // is full."; "Could not write font.vkf." where the file refused nothing
    // and what produced the bytes gave up.
    QString failureSentence(const QString &name) const;

    static constexpr int StaleTempSeconds = 10 * 60;

private:
    enum class Stage { None, Create, Write };
    bool failAt(Stage stage, int error);
    void writeFailed(const FileStream &stream);
    bool commit();
    void drop();

    FilePath path;
    std::unique_ptr<QFileDevice> file;
    bool direct = false;
    Stage failedAt = Stage::None;
    int failure = 0; // what the system said, or 0 for Qt's own words
    QString failureText;
#ifdef Q_OS_UNIX
    int folder = -1;
    QByteArray name; // the last part of the file's path, its links followed
    QByteArray tempName; // of the new bytes in folder, while they have one
    bool keepMode = false;
    unsigned int mode = 0;
#endif
};

} // namespace vkf
