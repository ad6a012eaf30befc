#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QString>

// The tests' fonts: always named, never the machine's default.

// The regular face of the family. Without the style name the font dialog
// picks some other face of it.
inline QFont bookFont(const QString &family, int pointSize)
{
    QFont font(family, pointSize);
    font.setStyleName(QStringLiteral("Book"));
    return font;
}

inline QFont dejaVuSans(int pointSize = 8)
{
    return bookFont(QStringLiteral("DejaVu Sans"), pointSize);
}

// Whether the font itself has a glyph for code, no other font standing in.
inline bool fontHas(const QFont &font, int code)
{
    return QRawFont::fromFont(font, QFontDatabase::Any).supportsCharacter(uint(code));
}
