#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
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

// Draws small text at a fractional position, as a window draws its own text:
// from Qt's glyph cache, each glyph at a subpixel offset. Qt 6.4 leaves that
// offset in the transform of the thread's FreeType face, which every engine
// of the face in the thread shares. The glyphs come from an engine of their
// own, so that none is cached yet and every one is loaded.
inline void drawSmallTextAtFraction(const QFont &font = dejaVuSans(9))
{
    QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Any);
    raw.setPixelSize(raw.pixelSize() + 0.5);
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(raw.glyphIndexesForString(QStringLiteral("DejaVu Sans 8.vkf")));
    QList<QPointF> positions;
    for (qsizetype i = 0; i < run.glyphIndexes().size(); ++i)
        positions.append(QPointF(0.3 + 12 * i, 12)); // each at Qt's offset of 16/64 px
    run.setPositions(positions);
    QImage image(12 * int(positions.size()) + 12, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.drawGlyphRun(QPointF(0, 0), run);
}
