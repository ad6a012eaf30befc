#pragma once

#include <QFont>
#include <QTableWidgetItem>

// The fonts the cells of one table show, made once for the whole table so
// that its cells share them instead of each holding a font of its own.
struct TableCellFonts
{
    explicit TableCellFonts(const QFont &font);

    QFont label;
    QFont present;
    QFont marker;
};

// A cell of the character table: a row label (code -1) or one character.
class TableCell : public QTableWidgetItem
{
public:
    TableCell();
    TableCell(QFont font, int code, bool custom, bool missing);
    TableCell(const TableCellFonts &fonts, int code, bool custom, bool missing);
    ~TableCell() override;

    int code;
    bool missing;

private:
    void show(const QFont &presentFont, const QFont &markerFont, bool custom);
};

QFont rowLabelFont();
QFont presentCellFont(QFont font);
QFont markerCellFont(QFont font);
