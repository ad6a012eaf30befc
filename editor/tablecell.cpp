/*
 * Builds the cells of the character table and their fonts. Both filling constructors set code and
 * missing first, then call show, which reads them to choose text and font. With TableCellFonts the
 * fonts are made once and passed to many cells; the other constructor derives them for each cell.
 */
#include "tablecell.h"

TableCellFonts::TableCellFonts(const QFont &font)
    : label(rowLabelFont()), present(presentCellFont(font)), marker(markerCellFont(font))
{
}

// Leaves text, font and flags to the caller.
TableCell::TableCell() : QTableWidgetItem(), code(-1), missing(false) {}

TableCell::TableCell(QFont font, int code, bool custom, bool missing)
    : QTableWidgetItem(), code(code), missing(missing)
{
    show(presentCellFont(font), markerCellFont(font), custom);
}

TableCell::TableCell(const TableCellFonts &fonts, int code, bool custom, bool missing)
    : QTableWidgetItem(), code(code), missing(missing)
{
    show(fonts.present, fonts.marker, custom);
}

TableCell::~TableCell() = default;

void TableCell::show(const QFont &presentFont, const QFont &markerFont, bool custom)
{
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    setTextAlignment(Qt::AlignCenter);
    // Custom wins when a code is both custom and missing. Otherwise the code itself is shown: 65
    // gives "A".
    if (custom || missing) {
        setFont(markerFont);
        setText(custom ? QStringLiteral("CST") : QStringLiteral("NA"));
    } else {
        setFont(presentFont);
        setText(QString(QChar(char16_t(code))));
    }
}

QFont rowLabelFont()
{
    QFont font;
    font.setFamily(QStringLiteral("Monospace"));
    font.setPointSize(9);
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    return font;
}

QFont presentCellFont(QFont font)
{
    font.setPointSize(9);
    // The chosen font's own glyph, never one borrowed from another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QFont markerCellFont(QFont font)
{
    // Starting from the chosen font keeps its other attributes, such as weight.
    font.setPointSize(9);
    font.setFamily(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    return font;
}
