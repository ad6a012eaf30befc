#pragma once

#include <QImage>

// One record of the character store, by value: the image is shared until
// written, and a null image means the character is not custom.
struct CharEntry
{
    QImage image;
    int width = -1; // proportional width of a custom character; -1 when cleared

    bool custom() const { return !image.isNull(); }
    bool operator==(const CharEntry &other) const
    {
        return width == other.width && image == other.image;
    }
    bool operator!=(const CharEntry &other) const { return !(*this == other); }
};

// Codes 0..65534: every code a range can hold.
constexpr int CharStoreSize = 65535;
