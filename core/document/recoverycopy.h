#pragma once

#include "core/document/charstore.h"
#include "core/document/fontsettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class FontDocument;
class QLockFile;

// The recovery copy of a document: what a save would write and what it does
// not (the file at hand, whether the state was modified, where placed glyphs
// came from, every custom picture as the store holds it). Only the custom
// characters are kept; the rest is drawn again from the font.
//
// One file, all integers little-endian:
//   "VKFRCOPY", u32 version, u32 length of the description, the description
//   (QDataStream: the time, the file at hand, modified, the font and every
//   setting, the codes left out, the number of custom characters and of
//   blocks), then the blocks, each a u32 length and a qCompress()ed run of
//   characters (code, width, image format, size and resolution, the
//   rectangle that is not white and its pixels, the glyph's source), then
//   "VKFREND!", the u64 length of the file and the SHA-256 of all before it.
// A copy that is cut short or changed anywhere fails the last check.
namespace recovery {

constexpr char CopySuffix[] = ".vkfcopy";
constexpr char LockSuffix[] = ".lock";
// What a copy that cannot be read is renamed to, after its own name.
constexpr char UnreadableSuffix[] = ".unreadable";

// What a copy holds, read back.
struct RecoveredState
{
    FontSettings settings;
    CharStore chars;
    QString fileName; // the file at hand; empty for a new font
    bool modified = true;
    QDateTime written; // when the copy was made
};

// What the question at start names of a copy.
struct CopySummary
{
    QString fileName;
    QDateTime written;
    int customCount = 0;
};

// The state of a document, taken on its thread in a moment: the pictures
// are shared with its store, the settings already in bytes.
struct Snapshot
{
    QByteArray description;
    std::vector<std::pair<int, CharEntry>> customs;
};

Snapshot snapshotOf(const FontDocument &document, const QDateTime &time = QDateTime::currentDateTimeUtc());

// Writes the copy through a file that replaces the old one only once
// complete and on disk. Any thread; false with the reason when it fails.
bool writeCopy(const QString &path, const Snapshot &snapshot, QString *failure = nullptr);

// Reading: a copy that fails any check is refused with the reason.
struct ReadResult
{
    bool ok = false;
    QString refusal; // why not, in words
    CopySummary summary;
    RecoveredState state; // when asked for the characters
};
ReadResult readCopy(const QString &path, bool withCharacters = true);

// Renames a copy that cannot be read to a name that says so, beside it,
// and gives that name; empty when even that fails.
QString keepAside(const QString &path);

// A copy of a window that no running editor holds, locked for whoever found
// it until released: dropped, it can be found again.
struct FoundCopy
{
    QString path;
    CopySummary summary;
    std::shared_ptr<QLockFile> lock;
};

struct FolderScan
{
    std::vector<FoundCopy> copies; // oldest first
    // One sentence for each copy that could not be read and was kept aside.
    QStringList keptAside;
};

// The copies of the folder that belong to no running editor. Locks left by
// editors that ended without a copy are removed.
FolderScan findUnclaimed(const QString &folder);

// Removes a found copy and its lock: its work is discarded.
void removeCopy(FoundCopy &copy);

// The lock file of a copy.
QString lockPathOf(const QString &copyPath);

// Where the editor keeps its copies: "recovery" in the application's data
// folder.
QString defaultFolder();

} // namespace recovery
