#pragma once

#include <QFont>
#include <QImage>

#include <utility>
#include <vector>

// Everything of one entry of the character store, by value: what an undo
// step needs to put the entry back. Images are shared until written.
struct CharState
{
    bool custom = false;
    QImage image; // null unless custom
    int width = -1;

    bool operator==(const CharState &other) const
    {
        return custom == other.custom && width == other.width && image == other.image;
    }
    bool operator!=(const CharState &other) const { return !(*this == other); }
};

// The font, its point size and every custom character: what a font choice
// or a change of the point size may change all at once.
struct StoreState
{
    QFont font;
    int pointSize = 0;
    std::vector<std::pair<int, CharState>> customs; // in code order
    // The widths other entries keep (-1 for all the rest), which a later
    // edit or a load does not read but a save of the state would show.
    std::vector<std::pair<int, int>> widths;

    bool operator==(const StoreState &other) const
    {
        return pointSize == other.pointSize && font == other.font && customs == other.customs
               && widths == other.widths;
    }
    bool operator!=(const StoreState &other) const { return !(*this == other); }
};
