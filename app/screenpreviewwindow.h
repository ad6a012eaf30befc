#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QSpinBox;
class ScreenFont;

// The module's 244 x 68 screen showing a text the user types, drawn from the
// font a save would write now. Characters the font lacks show as empty cells
// and are named below the screen. The text and the scale are kept across
// runs.
class ScreenPreviewWindow : public QWidget
{
    Q_OBJECT

public:
    // The font as a save would write it now, or null (with why) when the
    // editor's state cannot be saved.
    using FontSource = std::function<std::unique_ptr<ScreenFont>(QString *why)>;

    explicit ScreenPreviewWindow(FontSource source, QWidget *parent = nullptr);

    // The screen as last drawn, one pixel per screen pixel.
    QImage screen() const { return shownScreen; }

public slots:
    // Something a save writes may have changed: redrawn once the events in
    // hand are handled, so that a chain of changes draws once.
    void fontChanged();
    // Redraws now.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void storeText();
    void storeScale();
    void showNotes(const QStringList &notes);

    FontSource source;
    QPlainTextEdit *textEdit;
    QSpinBox *scaleBox;
    QLabel *screenLabel;
    QLabel *notesLabel;
    bool refreshPending = false;
    QImage shownScreen;
};
