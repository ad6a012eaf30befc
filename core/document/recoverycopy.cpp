/*
 * Writes a document's recovery copy, reads it back, and finds copies left by editors that no
 * longer run. snapshotOf gathers the state, and writeCopy turns it into a head, compressed blocks
 * of characters and a trailer with length and hash. readCopy checks the trailer before it
 * interprets the contents. findUnclaimed takes a copy's lock before reading its description, and
 * the lock travels with the result until removeCopy or the last holder releases it. The append and
 * read functions mirror each other field by field, so a change to one side needs the same change
 * on the other.
 */
#include "core/document/recoverycopy.h"

#include "core/document/fontdocument.h"
#include "core/fontfile/filedestination.h"
#include "core/fontfile/filestream.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QLockFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>

namespace recovery {

namespace {

constexpr char Magic[8] = {'V', 'K', 'F', 'R', 'C', 'O', 'P', 'Y'};
constexpr char EndMagic[8] = {'V', 'K', 'F', 'R', 'E', 'N', 'D', '!'};
// readCopy refuses any other number, so a change to the layout needs a new one here.
constexpr quint32 Version = 1;
constexpr int HashSize = 32;
// Magic, version and description length: 16 bytes. With the 48 of the trailer, nothing shorter
// than 64 bytes can be a copy.
constexpr int HeadSize = 8 + 4 + 4;
constexpr int TrailerSize = 8 + 8 + HashSize;
// Pins the encoding of the description, which would otherwise follow the Qt version the editor
// runs with.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_4;
// Characters to a compressed block: small enough to keep the writing's
// memory low, large enough for the compression to find the white.
constexpr int BlockChars = 64;
// No cell is this large; a larger size is a damaged copy.
constexpr int MaxSide = 4096;
// A lock without a readable owner that is this old was left half-written.
constexpr int UnreadableLockSeconds = 60;

// The lowest byte goes first whatever the machine's own order: 0x1234 is stored as 34 12. The two
// wider functions below do the same.
void appendU16(QByteArray &out, quint16 value)
{
    const char bytes[2] = {char(value & 0xff), char(value >> 8)};
    out.append(bytes, 2);
}

void appendU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xff);
    out.append(bytes, 4);
}

void appendU64(QByteArray &out, quint64 value)
{
    char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xff);
    out.append(bytes, 8);
}

// Reads little-endian numbers and bytes, never past its end.
struct Reader
{
    const char *at;
    const char *end;
    // Once false it stays false, and later reads give 0 or null without moving. A caller can
    // therefore read a run of fields and check once at the end.
    bool ok = true;

    bool has(qint64 size)
    {
        // Compares the size with what is left instead of advancing the pointer first, so a huge
        // size from the file cannot carry it past the end.
        if (!ok || size < 0 || end - at < size)
            ok = false;
        return ok;
    }
    quint64 number(int size)
    {
        if (!has(size))
            return 0;
        quint64 value = 0;
        // The cast to uchar matters where char is signed: a byte of 0x80 or more would otherwise
        // set all the higher bits too.
        for (int i = 0; i < size; ++i)
            value |= quint64(uchar(at[i])) << (8 * i);
        at += size;
        return value;
    }
    quint16 u16() { return quint16(number(2)); }
    quint32 u32() { return quint32(number(4)); }
    qint32 i32() { return qint32(quint32(number(4))); }
    quint64 u64() { return number(8); }
    // Gives a pointer into the buffer, not a copy: it is valid only as long as the buffer is. A
    // size of 0 succeeds.
    const char *bytes(qint64 size)
    {
        if (!has(size))
            return nullptr;
        const char *start = at;
        at += size;
        return start;
    }
};

// Names the formats that are stored as they are. 0 means any other: appendChar converts such a
// picture, and readChar refuses such a format.
int bytesPerPixel(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Grayscale8:
        return 1;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return 4;
    default:
        return 0;
    }
}

// The smallest rectangle outside which every pixel is white (every byte 0xff).
QRect inkedRect(const QImage &image, int size)
{
    // Starts inside out, so that the first row with ink sets both sides; a right still at -1 at
    // the end means a wholly white picture.
    int left = image.width(), right = -1, top = -1, bottom = -1;
    const int bytes = image.width() * size;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        int first = 0;
        while (first < bytes && line[first] == 0xff)
            ++first;
        // A white row must be left here: the backward search below relies on finding a byte that
        // is not 0xff and has no bound of its own.
        if (first == bytes)
            continue;
        int last = bytes - 1;
        while (line[last] == 0xff)
            --last;
        // Byte offsets become pixels by division: at 4 bytes a pixel, a first byte of 22 lies in
        // pixel 5. Any byte below 0xff counts, alpha included, so a transparent pixel is kept as
        // ink.
        left = std::min(left, first / size);
        right = std::max(right, last / size);
        if (top < 0)
            top = y;
        bottom = y;
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

void appendChar(QByteArray &out, int code, const CharEntry &entry)
{
    QImage image = entry.image;
    // Done before the rectangle is sought, so that the format byte, the pixel size and the pixels
    // written all belong to the same image.
    if (bytesPerPixel(image.format()) == 0)
        image = image.convertToFormat(QImage::Format_ARGB32);
    const int size = bytesPerPixel(image.format());
    const QRect inked = inkedRect(image, size);
    appendU16(out, quint16(code));
    appendU32(out, quint32(entry.width));
    out.append(char(image.format()));
    appendU16(out, quint16(image.width()));
    appendU16(out, quint16(image.height()));
    appendU32(out, quint32(image.dotsPerMeterX()));
    appendU32(out, quint32(image.dotsPerMeterY()));
    appendU16(out, quint16(inked.x()));
    appendU16(out, quint16(inked.y()));
    appendU16(out, quint16(inked.width()));
    appendU16(out, quint16(inked.height()));
    const QByteArray source = entry.source.toUtf8();
    appendU32(out, quint32(source.size()));
    out.append(source);
    // Only the rectangle's own pixels are written, row by row, without the padding a scan line may
    // have. A white picture writes none, and readChar restores it from its size alone.
    for (int y = inked.top(); y <= inked.bottom() && !inked.isEmpty(); ++y)
        out.append(reinterpret_cast<const char *>(image.constScanLine(y)) + inked.x() * size,
                   inked.width() * size);
}

bool readChar(Reader &in, int *code, CharEntry *entry, QString *refusal)
{
    *code = in.u16();
    const qint32 width = in.i32();
    const char *formatByte = in.bytes(1);
    const int w = in.u16();
    const int h = in.u16();
    const qint32 dpmX = in.i32();
    const qint32 dpmY = in.i32();
    // One at a time: the order of a call's arguments is the compiler's.
    const int inkedX = in.u16();
    const int inkedY = in.u16();
    const int inkedWidth = in.u16();
    const int inkedHeight = in.u16();
    const QRect inked(inkedX, inkedY, inkedWidth, inkedHeight);
    const quint32 sourceSize = in.u32();
    const char *source = in.bytes(sourceSize);
    // One check covers all the fields above, because a failed Reader stays failed. It has to come
    // before formatByte is followed, which is null after a failure.
    if (!in.ok) {
        *refusal = QStringLiteral("a character is cut short");
        return false;
    }
    const auto format = QImage::Format(uchar(*formatByte));
    const int size = bytesPerPixel(format);
    // The size is checked before the image is allocated: at MaxSide a picture of 4 bytes a pixel
    // already takes 64 MiB. The rectangle must lie inside the picture, as the rows below are
    // copied to its place unchecked. An empty one is allowed and means all white.
    if (!validCode(*code) || size == 0 || w < 1 || h < 1 || w > MaxSide || h > MaxSide
        || (!inked.isEmpty() && !QRect(0, 0, w, h).contains(inked))) {
        *refusal = QStringLiteral("a character's picture is not one the editor makes");
        return false;
    }
    QImage image(w, h, format);
    if (image.isNull()) {
        *refusal = QStringLiteral("there is not enough memory for its pictures");
        return false;
    }
    image.setDotsPerMeterX(dpmX);
    image.setDotsPerMeterY(dpmY);
    // A new QImage holds undefined pixels, and the file has none for the area outside the
    // rectangle. This sets the raw value that inkedRect treats as white, all bytes 0xff.
    image.fill(size == 1 ? 0xffu : 0xffffffffu);
    for (int y = inked.top(); y <= inked.bottom() && !inked.isEmpty(); ++y) {
        const char *line = in.bytes(qint64(inked.width()) * size);
        if (!line) {
            *refusal = QStringLiteral("a character is cut short");
            return false;
        }
        std::memcpy(image.scanLine(y) + inked.x() * size, line, size_t(inked.width()) * size);
    }
    *entry = CharEntry(std::move(image), width, QString::fromUtf8(source, sourceSize));
    return true;
}

// What readDescription gets from the head of a copy: enough to name the copy and restore its
// settings, before a block is unpacked.
struct Description
{
    CopySummary summary;
    FontSettings settings;
    bool modified = true;
    qint32 blocks = 0;
};

QByteArray describe(const FontDocument &document, const QDateTime &time, int customCount)
{
    const FontSettings &s = document.settings();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    // The integers are cast to qint32 to fix their width in the file. The last number is the count
    // of blocks, rounded up: 64 characters make 1 block, 65 make 2, none make 0.
    out << time.toUTC() << document.fileName() << document.isModified() << s.font
        << qint32(s.pointSize) << qint32(s.startChar) << qint32(s.endChar) << s.antialias << s.merge
        << s.sharpen << s.proportional << s.center << qint32(s.trims.top) << qint32(s.trims.bottom)
        << qint32(s.trims.left) << qint32(s.trims.right) << qint32(s.spaceRight)
        << qint32(s.spaceBelow) << s.leftOut << qint32(customCount)
        << qint32((customCount + BlockChars - 1) / BlockChars);
    return bytes;
}

bool readDescription(const QByteArray &bytes, Description *d)
{
    QDataStream in(bytes);
    in.setVersion(StreamVersion);
    FontSettings &s = d->settings;
    qint32 pointSize = 0, start = 0, end = 0, top = 0, bottom = 0, left = 0, right = 0,
           spaceRight = 0, spaceBelow = 0, count = 0;
    in >> d->summary.written >> d->summary.fileName >> d->modified >> s.font >> pointSize >> start
        >> end >> s.antialias >> s.merge >> s.sharpen >> s.proportional >> s.center >> top
        >> bottom >> left >> right >> spaceRight >> spaceBelow >> s.leftOut >> count >> d->blocks;
    // Bytes left over are refused as well as missing ones. The count is bounded before it is used,
    // and the blocks must be exactly those that describe would work out from it.
    if (in.status() != QDataStream::Ok || !in.atEnd() || count < 0 || count > CharStoreSize
        || d->blocks != (count + BlockChars - 1) / BlockChars)
        return false;
    s.pointSize = pointSize;
    s.startChar = start;
    s.endChar = end;
    s.trims = LcdTrims{top, bottom, left, right};
    s.spaceRight = spaceRight;
    s.spaceBelow = spaceBelow;
    d->summary.customCount = count;
    return true;
}

QString copyName(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

Snapshot snapshotOf(const FontDocument &document, const QDateTime &time)
{
    Snapshot snapshot;
    const CharStore &chars = document.chars();
    const std::vector<int> codes = chars.customCodes();
    snapshot.customs.reserve(codes.size());
    // The entries go into the file in the order customCodes gives them, and readCopy accepts only
    // rising codes.
    for (int code : codes)
        snapshot.customs.emplace_back(code, chars[code]);
    snapshot.description = describe(document, time, int(codes.size()));
    return snapshot;
}

bool writeCopy(const QString &path, const Snapshot &snapshot, QString *failure)
{
    vkf::FileDestination destination{vkf::FilePath(path)};
    const QString name = QFileInfo(path).fileName();
    if (!destination.open()) {
        if (failure)
            *failure = destination.failureSentence(name);
        return false;
    }
    const bool written = destination.write([&snapshot](vkf::FileStream &out) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 length = 0;
        // Whatever goes through put is written, hashed and counted together, so the hash and the
        // length cannot drift from the bytes in the file. Only the trailer is appended without it.
        const auto put = [&](const QByteArray &bytes) {
            hash.addData(bytes);
            length += bytes.size();
            return out.append(bytes.constData(), bytes.size());
        };
        QByteArray head(Magic, sizeof Magic);
        appendU32(head, Version);
        appendU32(head, quint32(snapshot.description.size()));
        head.append(snapshot.description);
        if (!put(head))
            return false;
        QByteArray block;
        for (std::size_t first = 0; first < snapshot.customs.size(); first += BlockChars) {
            block.clear();
            const std::size_t last = std::min(snapshot.customs.size(), first + BlockChars);
            for (std::size_t i = first; i < last; ++i)
                appendChar(block, snapshot.customs[i].first, snapshot.customs[i].second);
            // Level 1 is zlib's fastest, which suits a copy made while the editor is in use.
            const QByteArray packed = qCompress(block, 1);
            QByteArray sized;
            appendU32(sized, quint32(packed.size()));
            if (packed.isEmpty() || !put(sized) || !put(packed))
                return false;
        }
        QByteArray trailer(EndMagic, sizeof EndMagic);
        // The length includes the trailer that is still to come: after 1000 bytes it says 1048.
        // The hash takes in the end mark and this length, but not itself, so it is appended last.
        appendU64(trailer, quint64(length + TrailerSize));
        hash.addData(trailer);
        trailer.append(hash.result());
        return out.append(trailer.constData(), trailer.size());
    });
    if (!written && failure)
        *failure = destination.failureSentence(name);
    return written;
}

ReadResult readCopy(const QString &path, bool withCharacters)
{
    ReadResult result;
    // Leaves ok false and hands back what was gathered so far. A late refusal can carry a summary
    // and some of the characters, so a caller has to look at ok first.
    const auto refuse = [&result](const QString &why) {
        result.refusal = why;
        return result;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    // Asked before readAll, so that a file of more than 2 GiB is not loaded into memory.
    if (file.size() > (qint64(1) << 31))
        return refuse(QStringLiteral("it is longer than any copy the editor writes"));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return refuse(file.errorString());
    // Below this size the trailer's start, counted back from the end, would overlap the head or
    // lie before the buffer.
    if (bytes.size() < HeadSize + TrailerSize)
        return refuse(QStringLiteral("it is cut short (%1 bytes)").arg(bytes.size()));
    if (std::memcmp(bytes.constData(), Magic, sizeof Magic) != 0)
        return refuse(QStringLiteral("it is not a recovery copy"));
    const char *trailer = bytes.constData() + bytes.size() - TrailerSize;
    Reader tail{trailer + sizeof EndMagic, trailer + TrailerSize};
    // The end mark is compared first, and the length is read only when it matches. A file that
    // lost its tail fails here, before the work of hashing it.
    if (std::memcmp(trailer, EndMagic, sizeof EndMagic) != 0 || tail.u64() != quint64(bytes.size()))
        return refuse(QStringLiteral("it is cut short or was changed (%1 bytes)").arg(bytes.size()));
    // Covers all but the last 32 bytes, just what writeCopy had hashed when it asked for the
    // result.
    const QByteArray hash = QCryptographicHash::hash(
        QByteArrayView(bytes.constData(), bytes.size() - HashSize), QCryptographicHash::Sha256);
    if (hash != QByteArrayView(trailer + TrailerSize - HashSize, HashSize))
        return refuse(QStringLiteral("its bytes were changed"));

    // Ends at the trailer, so a wrong block size cannot make the trailer be read as characters.
    Reader in{bytes.constData() + sizeof Magic, trailer};
    const quint32 version = in.u32();
    if (version != Version)
        return refuse(QStringLiteral("it is of another version (%1)").arg(version));
    const quint32 descriptionSize = in.u32();
    const char *description = in.bytes(descriptionSize);
    Description d;
    if (!description || !readDescription(QByteArray(description, descriptionSize), &d))
        return refuse(QStringLiteral("its settings cannot be read"));
    result.summary = d.summary;
    result.state.settings = d.settings;
    result.state.fileName = d.summary.fileName;
    result.state.modified = d.modified;
    result.state.written = d.summary.written;
    // The whole file has been read and hashed by now; only unpacking the pictures is spared. The
    // state then has its settings but no characters.
    if (!withCharacters) {
        result.ok = true;
        return result;
    }

    int read = 0;
    // Kept across the blocks, so codes must rise through the whole file and not just within a
    // block.
    int previous = -1;
    for (qint32 b = 0; b < d.blocks; ++b) {
        const quint32 packedSize = in.u32();
        const char *packed = in.bytes(packedSize);
        if (!packed)
            return refuse(QStringLiteral("a block of characters is cut short"));
        const QByteArray block = qUncompress(reinterpret_cast<const uchar *>(packed), packedSize);
        // qUncompress gives an empty array on failure. A real block is never empty, since
        // writeCopy starts one only for characters it still has.
        if (block.isEmpty())
            return refuse(QStringLiteral("a block of characters cannot be unpacked"));
        Reader chars{block.constData(), block.constData() + block.size()};
        // A block does not say how many characters it holds: they follow each other until its
        // bytes run out. Each turn either moves the reader on or returns with a refusal.
        while (chars.at < chars.end) {
            int code = 0;
            CharEntry entry;
            QString why;
            if (!readChar(chars, &code, &entry, &why))
                return refuse(why);
            // Equal codes are refused too, so no character can overwrite one set before it.
            if (code <= previous)
                return refuse(QStringLiteral("its characters are out of order"));
            previous = code;
            result.state.chars.set(code, std::move(entry));
            ++read;
        }
    }
    // Nothing may lie between the last block and the trailer, and the characters read must match
    // the number in the description.
    if (in.at != in.end || read != d.summary.customCount)
        return refuse(QStringLiteral("it holds %1 custom characters, not the %2 it announces")
                          .arg(read)
                          .arg(d.summary.customCount));
    result.ok = true;
    return result;
}

QString keepAside(const QString &path)
{
    QString aside = path + QLatin1String(UnreadableSuffix);
    // Tries the plain name, then -2, -3 and so on, so that an earlier copy kept aside is not
    // replaced. The new name no longer ends in CopySuffix, so findUnclaimed does not pick it up
    // again.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QLatin1String(UnreadableSuffix) + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, aside) ? aside : QString();
}

QString defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/recovery");
}

// The suffix is added to the full name, a.vkfcopy giving a.vkfcopy.lock; findUnclaimed cuts it off
// again to get from a lock to its copy.
QString lockPathOf(const QString &copyPath)
{
    return copyPath + QLatin1String(LockSuffix);
}

namespace {

// Takes the lock unless a running editor holds it. A lock whose owner
// cannot be read is taken once it is old: its writer died while making it.
bool takeLock(QLockFile &lock, const QString &lockPath)
{
    // Held for as long as the editor runs: only a dead owner makes it stale.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0))
        return true;
    qint64 pid = 0;
    QString host, application;
    const QFileInfo info(lockPath);
    // Goes on only if the lock exists and its owner cannot be read; other errors, such as a
    // missing permission, end in false. The age keeps a lock that another editor is just writing
    // from being taken away.
    if (lock.error() == QLockFile::LockFailedError && !lock.getLockInfo(&pid, &host, &application)
        && info.exists() && info.lastModified().secsTo(QDateTime::currentDateTime()) > UnreadableLockSeconds) {
        lock.removeStaleLockFile();
        // Tried again and not assumed: another editor may have taken the lock since the old file
        // went.
        return lock.tryLock(0);
    }
    return false;
}

} // namespace

FolderScan findUnclaimed(const QString &folder)
{
    FolderScan scan;
    const QDir dir(folder);
    const QString copyPattern = QLatin1Char('*') + QLatin1String(CopySuffix);
    for (const QString &name : dir.entryList({copyPattern}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        // Shared, because the lock has to outlive this loop inside FoundCopy, which can be copied.
        // QLockFile unlocks when the last holder lets go.
        auto lock = std::make_shared<QLockFile>(lockPathOf(path));
        // Held by a running editor, or not to be had: the copy is passed over without a message.
        if (!takeLock(*lock, lockPathOf(path)))
            continue;
        const ReadResult read = readCopy(path, false);
        if (!read.ok) {
            // Renamed while the lock is still held, so that no other editor can take up the same
            // copy in between. When the rename fails, the file stays in place and the message
            // names its old path.
            const QString aside = keepAside(path);
            lock->unlock();
            scan.keptAside << (aside.isEmpty()
                                   ? QStringLiteral("A recovery copy cannot be read: %1. It is left as %2.")
                                         .arg(read.refusal, copyName(path))
                                   : QStringLiteral("A recovery copy cannot be read: %1. It is kept as %2.")
                                         .arg(read.refusal, copyName(aside)));
            continue;
        }
        scan.copies.push_back({path, read.summary, std::move(lock)});
    }
    // Locks of editors that died before their first copy.
    for (const QString &name : dir.entryList({copyPattern + QLatin1String(LockSuffix)}, QDir::Files)) {
        const QString lockPath = dir.filePath(name);
        const QString copyPath = lockPath.chopped(int(std::strlen(LockSuffix)));
        // A lock with its copy beside it was dealt with above, and may be held by this very scan.
        if (QFileInfo::exists(copyPath))
            continue;
        QLockFile lock(lockPath);
        // Taking the lock shows that its owner is gone, and unlocking then deletes the lock file.
        // A running editor that has not yet made a copy keeps its lock.
        if (takeLock(lock, lockPath))
            lock.unlock();
    }
    // Copies with the same time stay in the order of their names, which is how the folder was
    // listed.
    std::stable_sort(scan.copies.begin(), scan.copies.end(), [](const FoundCopy &a, const FoundCopy &b) {
        return a.summary.written < b.summary.written;
    });
    return scan;
}

void removeCopy(FoundCopy &copy)
{
    // The file goes before the lock: released first, the copy could be found and claimed by
    // another editor just before it is deleted.
    QFile::remove(copy.path);
    if (copy.lock)
        copy.lock->unlock();
    // Other FoundCopy values may still share the lock object, but it was unlocked above and no
    // longer protects anything.
    copy.lock.reset();
}

} // namespace recovery
