/*
 * Holds one entry per code in a vector sized at construction, so a code is also an index, and
 * codes are not checked here. Assigning and clearing pass over entries that are already cleared,
 * and the queries go through the vector in code order.
 */
#include "core/document/charstore.h"

namespace {

bool cleared(const CharEntry &entry)
{
    return entry.image.isNull() && entry.width == -1 && entry.source.isNull();
}

} // namespace

CharStore::CharStore() : entries(std::size_t(CharStoreSize)) {}

CharStore::CharStore(const CharStore &other) = default;

CharStore &CharStore::operator=(const CharStore &other)
{
    if (this == &other)
        return *this;
    // A store that was moved from has an empty vector, so there is nothing to assign entry by
    // entry.
    if (entries.size() != other.entries.size()) {
        entries = other.entries;
        return *this;
    }
    // Nearly every entry of both is cleared: copying those would cost more
    // than comparing them.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // A cleared entry on the other side must still overwrite a filled one here.
        if (!(cleared(entries[i]) && cleared(other.entries[i])))
            entries[i] = other.entries[i];
    }
    return *this;
}

void CharStore::set(int code, CharEntry entry)
{
    entries[std::size_t(code)] = std::move(entry);
}

void CharStore::clear()
{
    for (CharEntry &entry : entries) {
        if (!cleared(entry))
            entry = CharEntry();
    }
}

bool CharStore::hasCustom() const
{
    for (const CharEntry &entry : entries) {
        if (entry.custom())
            return true;
    }
    return false;
}

int CharStore::customCount() const
{
    int count = 0;
    for (const CharEntry &entry : entries)
        count += entry.custom() ? 1 : 0;
    return count;
}

std::vector<int> CharStore::customCodes() const
{
    std::vector<int> codes;
    for (int code = 0; code < CharStoreSize; ++code) {
        if (entries[std::size_t(code)].custom())
            codes.push_back(code);
    }
    return codes;
}

std::vector<std::pair<int, CharEntry>> CharStore::keptEntries() const
{
    std::vector<std::pair<int, CharEntry>> kept;
    for (int code = 0; code < CharStoreSize; ++code) {
        const CharEntry &entry = entries[std::size_t(code)];
        // A reverted character has no image but may keep its width, so the width counts too.
        if (entry.custom() || entry.width != -1)
            kept.emplace_back(code, entry);
    }
    return kept;
}

qint64 CharStore::imageBytes() const
{
    qint64 bytes = 0;
    // An image shared by two entries is counted twice.
    for (const CharEntry &entry : entries)
        bytes += entry.image.sizeInBytes();
    return bytes;
}
