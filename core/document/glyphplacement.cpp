/*
 * Makes cell pictures from images or font characters, and the texts that name their source. A font
 * character is rendered first and then takes the same path as an image: flattened onto white,
 * fitted to the cell, reduced to the grays of the ink levels and compacted. A null picture or an
 * empty cell gives a null image.
 */
#include "core/document/glyphplacement.h"

#include "core/fontfile/vkfformat.h"
#include "core/render/glyph.h"
#include "core/render/glyphedit.h"
#include "core/render/gray.h"

#include <QPainter>

QImage cellPictureOf(const QImage &picture, QSize cell)
{
    if (picture.isNull() || cell.width() <= 0 || cell.height() <= 0)
        return QImage();
    QImage opaque = picture;
    // Painted over white first, since RGB32 has no alpha and a plain conversion would show the
    // colour hidden in transparent pixels.
    if (picture.hasAlphaChannel()) {
        opaque = QImage(picture.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, picture);
    }
    QImage fitted = fittedGlyph(opaque.convertToFormat(QImage::Format_RGB32), cell.width(),
                                cell.height());
    for (int y = 0; y < fitted.height(); ++y)
        for (int x = 0; x < fitted.width(); ++x)
            setGrayPixel(fitted, x, y, vkf::grayForInk(vkf::inkLevel(fitted.pixel(x, y))));
    // All grays now: stored as compactly as the editor's other pictures.
    return compactGlyph(fitted);
}

QImage cellPictureOf(const QFont &font, int code, const FontSettings &s, QSize cell)
{
    const QImage drawn = renderGlyph(recordedFont(font, s.pointSize), s.pointSize, code,
                                     cell.width(), cell.height(), s.antialias, s.merge, s.sharpen);
    return cellPictureOf(drawn, cell);
}

int inkedWidth(const QImage &picture)
{
    int width = SettingLimits::MinCharWidth;
    for (int y = 0; y < picture.height(); ++y) {
        // Looks only to the right of the widest ink so far. If one row's last ink is at x = 6, the
        // width is 7 and later rows stop at x = 7.
        for (int x = picture.width() - 1; x >= width; --x) {
            if (qGray(picture.pixel(x, y)) != 255) {
                width = x + 1;
                break;
            }
        }
    }
    return width;
}

QString fontSourceName(const QFont &font, int code)
{
    // The code is read in place as one UTF-32 character; its number is padded to four digits, so
    // 0x41 gives U+0041.
    return QStringLiteral("%1 U+%2 from %3")
        .arg(QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1))
        .arg(QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')))
        .arg(font.family());
}

QString placementNote(int code, const QString &source)
{
    return QStringLiteral("0x%1 \u2190 %2").arg(code, 2, 16, QLatin1Char('0')).arg(source);
}
