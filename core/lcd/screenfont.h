#pragma once

#include "core/fontfile/vkfformat.h"

#include <QImage>

// What the screen's layout and drawing read of a font: the header's fields,
// which codes hold a character, their stored widths and their records as
// images at the gray levels the stored ink levels read back as. A font file
// gives it, and so does the editor's unsaved state.
class ScreenFont
{
public:
    virtual ~ScreenFont() = default;

    virtual const vkf::FontFileHeader &header() const = 0;
    // From the font or custom: anything but an empty record (or a code
    // outside the range).
    virtual bool holdsCharacter(int code) const = 0;
    // The record's width byte.
    virtual int charWidth(int code) const = 0;
    // (cellWidth + trimLeft) x (cellHeight + trimTop), white where the left
    // and top trims were, as vkf::FontFileData::recordImage.
    virtual QImage recordImage(int code) const = 0;
};

// A font file as the screen reads it.
class FileScreenFont : public ScreenFont
{
public:
    explicit FileScreenFont(const vkf::FontFileData &file) : file(file) {}

    const vkf::FontFileHeader &header() const override { return file.header(); }
    bool holdsCharacter(int code) const override
    {
        return file.status(code) & (vkf::StatusPresentBit | vkf::StatusCustomBit);
    }
    int charWidth(int code) const override { return file.charWidth(code); }
    QImage recordImage(int code) const override { return file.recordImage(code); }

private:
    const vkf::FontFileData &file;
};
