#pragma once

#include "core/fontfile/exportsettings.h"
#include "core/fontfile/recordmaker.h"
#include "core/lcd/screenfont.h"
#include "core/render/cellmeasure.h"
#include "core/render/charentry.h"

#include <QByteArray>
#include <QHash>

#include <memory>

// The file a save would write now, without writing it: the header from the
// settings and, for each code asked about, the record the save's own code
// makes from the settings and the character store. Records are made once,
// on first use; the store must not change while the font is in use.
// Characters drawn from the font depend on the settings alone: a font made
// with the same settings as an earlier one takes over the earlier one's.
class UnsavedFont : public ScreenFont
{
public:
    // chars is the character store (CharStoreSize entries) or null for none
    // custom. The settings must be savable (vkf::exportProblem of None).
    UnsavedFont(const vkf::ExportSettings &settings, const CharEntry *chars,
                const UnsavedFont *earlier = nullptr);
    ~UnsavedFont() override;

    const vkf::FontFileHeader &header() const override { return fileHeader; }
    bool holdsCharacter(int code) const override;
    int charWidth(int code) const override;
    QImage recordImage(int code) const override;

private:
    // The record's bytes, empty for a code that holds no character.
    const QByteArray &record(int code) const;
    bool isCustom(int code) const;
    // Whether two settings draw the same characters into the same records.
    static bool drawSame(const vkf::ExportSettings &a, const vkf::ExportSettings &b);

    vkf::ExportSettings settings;
    vkf::FontFileHeader fileHeader;
    const CharEntry *chars;
    GlyphPresence presence;
    // Made when the first record is: opening the font costs more than a record.
    mutable std::unique_ptr<vkf::RecordMaker> maker;
    // By code, empty for a code that holds no character.
    mutable QHash<int, QByteArray> drawnRecords;
    mutable QHash<int, QByteArray> customRecords;
};
