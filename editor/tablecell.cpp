#include "tablecell.h"

TableCell::TableCell() : QTableWidgetItem(), code(-1), missing(false) {}

TableCell::TableCell(QFont font, int code, bool custom, bool missing)
    : QTableWidgetItem(), code(code), missing(missing)
{
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    setTextAlignment(Qt::AlignCenter);
    if (custom || missing) {
        setFont(markerCellFont(font));
        setText(custom ? QStringLiteral("CST") : QStringLiteral("NA"));
    } else {
        setFont(presentCellFont(font));
        setText(QString(QChar(char16_t(code))));
    }
}

TableCell::~TableCell() = default;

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
    font.setPointSize(9);
    font.setFamily(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    return font;
}
