#pragma once


#include <QImage>
#include <QWidget>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QSpinBox;
class ScreenView;
class FontDocument;
class UnsavedFont;

// The module's 244 x 68 screen showing a text the user types, drawn from the
// font a save would write now. Characters the font lacks show as empty cells
// and are named below the screen. The text and the scale are kept across
// runs.
class ScreenPreviewWindow : public QWidget
{
    Q_OBJECT

public:
    ScreenPreviewWindow(const FontDocument *document, QWidget *parent = nullptr);
    ~ScreenPreviewWindow() override;

    // Where it was last, or beside the window rather than over it.
    void placeBeside(const QWidget *window);

    // The screen as last drawn, one pixel per screen pixel.
    QImage screenImage() const { return shownScreen; }
    // As shown: enlarged, in a frame of the screen's edge.
    QImage picture() const;

public slots:
    // Something a save writes may have changed.
    void editorChanged();
    // Redraws now.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void storeText();
    void storeScale();
    void showNotes(const QStringList &notes);

    const FontDocument *document;
    // The latest font drawn, whose characters from the font the next one
    // takes over while the settings stay.
    std::unique_ptr<UnsavedFont> font;
    QPlainTextEdit *textEdit;
    QSpinBox *scaleBox;
    ScreenView *screenView;
    QLabel *notesLabel;
    QImage shownScreen;
};
