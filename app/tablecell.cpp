#include "app/tablecell.h"

#include <QCoreApplication>

namespace {

struct CellFonts
{
    QFont source;
    QFont present;
    QFont marker;
};

// The cells of a table all get the same font: made once and shared, since a
// font of its own for each cell costs more than the rest of the table.
CellFonts &sharedCellFonts()
{
    static CellFonts fonts;
    return fonts;
}

const CellFonts &cellFontsFor(const QFont &font)
{
    static bool made = false;
    CellFonts &fonts = sharedCellFonts();
    if (!made || !(fonts.source == font)) {
        fonts = {font, presentCellFont(font), markerCellFont(font)};
        made = true;
    }
    return fonts;
}

} // namespace

TableCell::TableCell() : QTableWidgetItem(), code(-1), missing(false) {}

TableCell::TableCell(QFont font, int code, bool custom, bool missing)
    : QTableWidgetItem(), code(code), missing(missing)
{
    const CellFonts &fonts = cellFontsFor(font);
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    setTextAlignment(Qt::AlignCenter);
    if (custom || missing) {
        setFont(fonts.marker);
        setText(custom ? QStringLiteral("CST") : QStringLiteral("NA"));
    } else {
        setFont(fonts.present);
        setText(QString(QChar(char16_t(code))));
    }
}

TableCell *TableCell::leftOut(const QFont &font, int code)
{
    cellFontsFor(font);
    auto *cell = new TableCell();
    cell->code = code;
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    cell->setTextAlignment(Qt::AlignCenter);
    cell->markLeftOut();
    return cell;
}

TableCell::~TableCell() = default;

void TableCell::markLeftOut()
{
    // The marker font of the table the cell was just made for: most cells
    // of a set's table are left out.
    setFont(sharedCellFonts().marker);
    setText(QStringLiteral("OUT"));
    setToolTip(QCoreApplication::translate("MainWindow", "Left out of the file: saved as an empty record"));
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
    font.setPointSize(9);
    font.setFamily(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    return font;
}
