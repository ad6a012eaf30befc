/*
 * Keeps one table of known characters per font face for the whole process. Raw fonts of the same
 * face get the same table from of(), whichever thread asks. has() reads it without a lock and
 * calls learn() for a block not yet filled.
 */
#include "core/render/facecoverage.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>

namespace {

struct Registry
{
    std::mutex mutex;
    // By what the answers depend on: the face's names and a digest of its
    // character map.
    QHash<QByteArray, std::shared_ptr<FaceCoverage>> faces;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

std::shared_ptr<FaceCoverage> FaceCoverage::of(const QRawFont &raw)
{
    if (!raw.isValid())
        return nullptr;
    const QByteArray map = raw.fontTable("cmap");
    if (map.isEmpty())
        return nullptr;
    QByteArray key = raw.familyName().toUtf8();
    // The zero byte keeps names apart: "AB" with "C" and "A" with "BC" would otherwise make one
    // key.
    key += '\0';
    key += raw.styleName().toUtf8();
    key += '\0';
    key += QCryptographicHash::hash(map, QCryptographicHash::Sha1);
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::shared_ptr<FaceCoverage> &coverage = r.faces[key];
    if (!coverage)
        coverage = std::make_shared<FaceCoverage>();
    return coverage;
}

void FaceCoverage::learn(const QRawFont &raw, int block)
{
    std::lock_guard<std::mutex> lock(learning);
    // Another thread may have filled the block while this one waited for the lock; the lock
    // already orders the two, so relaxed is enough.
    if (learnt[std::size_t(block)].load(std::memory_order_relaxed))
        return;
    // Code 300 lies in block 1, codes 256 to 511, and sets bit 44 of word 4.
    for (int code = block * BlockCodes; code < (block + 1) * BlockCodes; ++code) {
        if (raw.supportsCharacter(uint(code)))
            bits[std::size_t(code / 64)] |= quint64(1) << (code % 64);
    }
    // Set after the bits, with release order: a reader in has() that sees true also sees them.
    learnt[std::size_t(block)].store(true, std::memory_order_release);
}
