#pragma once

#include "core/render/charentry.h"

#include <QtGlobal>

#include <utility>
#include <vector>

// Every code's entry, 0 to CharStoreSize - 1, held by value: images are
// shared with whoever copies them until one side writes.
class CharStore
{
public:
    CharStore();
    CharStore(const CharStore &other);
    CharStore(CharStore &&other) noexcept = default;
    CharStore &operator=(const CharStore &other);
    CharStore &operator=(CharStore &&other) noexcept = default;

    const CharEntry &operator[](int code) const { return entries[std::size_t(code)]; }
    // For the code that takes the store as an array of CharStoreSize entries.
    const CharEntry *data() const { return entries.data(); }

    void set(int code, CharEntry entry);
    // Every entry back to not custom, with no width.
    void clear();

    bool hasCustom() const;
    int customCount() const;
    std::vector<int> customCodes() const;
    // Every entry that is not as clear() leaves it, in code order.
    std::vector<std::pair<int, CharEntry>> keptEntries() const;
    // The bytes of every custom image.
    qint64 imageBytes() const;

private:
    std::vector<CharEntry> entries;
};

inline bool validCode(int code)
{
    return code >= 0 && code < CharStoreSize;
}
