#pragma once

#include <QImage>
#include <QString>

#include <utility>

// One record of the character store, by value: the image is shared until
// written, and a null image means the character is not custom.
struct CharEntry
{
    CharEntry() = default;
    CharEntry(QImage image, int width, QString source = QString())
        : image(std::move(image)), width(width), source(std::move(source))
    {
    }

    QImage image;
    int width = -1; // proportional width of a custom character; -1 when cleared
    // Where a glyph placed at this code came from ("€ U+20AC from DejaVu
    // Sans"); empty for a character drawn or edited here.
    QString source;

    bool custom() const { return !image.isNull(); }
    bool operator==(const CharEntry &other) const
    {
        return width == other.width && image == other.image && source == other.source;
    }
    bool operator!=(const CharEntry &other) const { return !(*this == other); }
};

// Codes 0..65534: every code a range can hold.
constexpr int CharStoreSize = 65535;
