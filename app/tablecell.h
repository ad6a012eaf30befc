#pragma once

#include <QFont>
#include <QTableWidgetItem>

// A cell of the character table: a row label (code -1) or one character.
class TableCell : public QTableWidgetItem
{
public:
    TableCell();
    TableCell(QFont font, int code, bool custom, bool missing);
    // A character's cell for a code the file leaves out (see markLeftOut).
    static TableCell *leftOut(const QFont &font, int code);
    ~TableCell() override;

    // Shows the cell as a code the file leaves out.
    void markLeftOut();

    int code;
    bool missing;
};

QFont rowLabelFont();
QFont presentCellFont(QFont font);
QFont markerCellFont(QFont font);
