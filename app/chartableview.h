#pragma once

#include "core/document/fontdocument.h"

#include <QFont>
#include <QObject>

#include <vector>

class CharSelection;
class QCheckBox;
class QTableWidget;
class TableCell;

// Asks whether to make a custom character for a code the font lacks.
bool askCreateCustomChar(QWidget *parent);

// The table of the range, ten codes to a row, and the selection made in it:
// a press selects, a press on a code the font lacks offers a blank custom
// character, the arrow keys move the selection over present codes.
class CharTableView : public QObject
{
    Q_OBJECT

public:
    CharTableView(FontDocument *document, CharSelection *selection, QTableWidget *table,
                  QCheckBox *showAll, QWidget *dialogParent);

    void updateTable();
    // A press or a double click of the cell, Enter or Space on it.
    void charSelected(int row, int column);
    // After an undo or a redo: the code becomes the selection without a
    // question, where the table shows it.
    void showRestoredChar(int code);
    // Moves the selection by whole cells over the codes the table shows.
    void stepSelection(int columns, int rows);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void documentChanged(FontDocument::Changes what);
    void selectWithoutQuestion(int row, int column);
    void selectFirstShownChar();
    void followCurrentCell(int row, int column);
    TableCell *cellOfCode(int code) const;

    FontDocument *document;
    CharSelection *selection;
    QTableWidget *table;
    QCheckBox *showAll;
    QWidget *dialogParent;
    // The cell of the last successful selection, the fallback for presses
    // that select nothing.
    int lastRow = 0;
    int lastColumn = 1;
    // Between the press and the release of a key in the table.
    bool tableKeyHeld = false;
    // What the table was last built for.
    QFont builtFont;
    int builtStart = -1;
    int builtEnd = -1;
    QBitArray builtLeftOut;
    std::vector<int> builtCustoms;
};
