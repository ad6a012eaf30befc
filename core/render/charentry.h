#pragma once

#include <QImage>

// One record of the character store. image is set exactly while custom is.
struct CharEntry
{
    bool custom;
    QImage *image;
    int width; // proportional width of a custom character; -1 when cleared
};

// Codes 0..65534: every code a range can hold.
constexpr int CharStoreSize = 65535;
