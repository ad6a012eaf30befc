#pragma once

#include "core/document/characterset.h"

#include <QFont>
#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>

class FontDocument;
class GlyphMeasurer;
class GlyphPresence;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;

// The characters a device shows, given as text: what the font has of them,
// what the file costs now and with only them, and the step that keeps only
// them. Also the glyphs placed at codes of the range, and the placing of one
// from this font, another installed font or an image file.
class CharacterSetWindow : public QWidget
{
    Q_OBJECT

public:
    // previewText gives the screen preview's text, for "From Screen Preview".
    CharacterSetWindow(FontDocument *document, std::function<QString()> previewText,
                       QWidget *parent = nullptr);
    ~CharacterSetWindow() override;

    // The set's text from a UTF-8 file; a file that cannot be read or is not
    // UTF-8 is refused with a message and changes nothing.
    bool readTextFile(const QString &fileName);

public slots:
    // Shows the figures of the text as it is now.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Cost
    {
        QSize cell{-1, -1};
        int columns = 0;
        int rows = 0;
        qint64 fileLength = 0;
    };

    void scheduleRefresh();
    void documentChanged();
    // The cell of the set's codes alone, from the sizes measured so far.
    QSize cellOfSet(const CharacterSet &set);
    Cost costFor(const FontSettings &settings, QSize cell) const;
    void showCost(const Cost &cost, QLabel *cell, QLabel *grid, QLabel *length);
    void showPlaced();
    void showSlotRange();
    void showSourceControls();
    void chooseTextFile();
    void chooseImage();
    void applySet();
    void placeGlyph();
    void refuse(const QString &title, const QString &text);

    FontDocument *document;
    std::function<QString()> previewText;
    CharacterSet set;
    QTimer *refreshTimer;

    // Sizes measured for the document's font, size and anti-aliasing.
    QFont measuredFont;
    int measuredPointSize = 0;
    bool measuredAntialias = false;
    std::unique_ptr<GlyphPresence> presence;
    std::unique_ptr<GlyphMeasurer> measurer;
    QHash<int, QSize> sizes;

    QPlainTextEdit *textEdit;
    QLabel *summaryLabel;
    QListWidget *lackingList;
    QLabel *unfitLabel;
    QLabel *rangeLabel;
    QLabel *nowCell, *nowGrid, *nowLength;
    QLabel *setCell, *setGrid, *setLength;
    QPushButton *applyButton;
    QListWidget *placedList;
    QSpinBox *slotBox;
    QComboBox *sourceBox;
    QLineEdit *sourceCharEdit;
    QFontComboBox *familyBox;
    QLineEdit *imageEdit;
    QPushButton *imageButton;
    QPushButton *placeButton;
    // The slot box has had its first free code.
    bool slotChosen = false;
    // The document changed since the placed glyphs were listed.
    bool placedChanged = true;
};
