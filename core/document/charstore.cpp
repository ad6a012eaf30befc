#include "core/document/charstore.h"

CharStore::CharStore() : entries(std::size_t(CharStoreSize)) {}

void CharStore::set(int code, CharEntry entry)
{
    entries[std::size_t(code)] = std::move(entry);
}

void CharStore::clear()
{
    for (CharEntry &entry : entries)
        entry = CharEntry();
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
        if (entry.custom() || entry.width != -1)
            kept.emplace_back(code, entry);
    }
    return kept;
}

qint64 CharStore::imageBytes() const
{
    qint64 bytes = 0;
    for (const CharEntry &entry : entries)
        bytes += entry.image.sizeInBytes();
    return bytes;
}
