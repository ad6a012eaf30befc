#pragma once

#include "core/fontfile/exportsettings.h"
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
// and replaces it only once the new bytes are complete and on disk; a device
// or a pipe cannot be replaced by a file, so it is written to directly.
class FileDestination
{
public:
    explicit FileDestination(const QString &path);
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
    QString errorString() const;

private:
    bool direct;
    QString path;
    std::unique_ptr<QFileDevice> file;
};

} // namespace vkf
