#pragma once

#include "core/document/fontsettings.h"

#include <QBitArray>
#include <QList>
#include <QSize>
#include <QString>

// The characters a device will show, as a set of codes, and what a font
// made of only them would be.
struct CharacterSet
{
    QList<int> codes;   // each once, ascending; line breaks and tabs are not characters
    QList<uint> unfit;  // characters a file cannot hold: controls, or above U+FFFE
    bool empty() const { return codes.isEmpty(); }
};

// The set of the characters of a text.
CharacterSet characterSetOf(const QString &text);

// What the set costs with the settings: the range that covers it, the codes
// the font lacks, the cell, how many cells fit on the screen, the file's
// length.
struct CharacterSetCost
{
    int startChar = 0;
    int endChar = 0;
    QList<int> lacking;
    QSize cell{-1, -1};
    int columns = 0;
    int rows = 0;
    qint64 fileLength = 0;
};

// The settings with the set applied: the smallest range that covers it
// (within the range's limits) and every other code of it left out.
FontSettings withCharacterSet(FontSettings settings, const CharacterSet &set);

// The cost of settings, measured as a save would measure them.
CharacterSetCost costOf(const FontSettings &settings, const CharacterSet &set);
