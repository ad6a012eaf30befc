/*
 * Sets up windows and custom characters through FontDocument's own calls, and works out a cell
 * size independently of the document for tests to compare with.
 */
#include "tests/support/windowaccess.h"

#include "core/render/glyph.h"

std::unique_ptr<MainWindow> makeDejaVuWindow(int pointSize)
{
    auto window = std::make_unique<MainWindow>();
    FontDocument &document = MainWindowAccess(*window).document();
    document.chooseFont(dejaVuSans(pointSize), false);
    document.markUnmodified();
    return window;
}

void makeCustom(FontDocument &document, int code, const QImage &image, int width)
{
    document.changeChar(code, QStringLiteral("Test picture"), [&image](QImage &picture) {
        picture = image;
    });
    document.setCharWidth(code, width);
}

QSize expectedCell(const QFont &font, int pointSize, int start, int end, bool aa)
{
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Any);
    // Starting from -1 by -1 lets the first glyph measured set the cell; a range with no supported
    // code returns this invalid size.
    QSize cell(-1, -1);
    for (int code = start; code < end; ++code) {
        if (raw.supportsCharacter(uint(code)))
            cell = cell.expandedTo(measureGlyph(font, pointSize, code, aa));
    }
    return cell;
}
