#pragma once

#include "core/render/charentry.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QSpinBox;
class ScreenView;
class UnsavedFont;

namespace vkf {
struct ExportSettings;
}

// The module's 244 x 68 screen showing a text the user types, drawn from the
// font a save would write now. Characters the font lacks show as empty cells
// and are named below the screen. The text and the scale are kept across
// runs.
class ScreenPreviewWindow : public QWidget
{
    Q_OBJECT

public:
    // settings gives the settings exactly as a save would take them now;
    // chars is the character store the save reads.
    ScreenPreviewWindow(std::function<vkf::ExportSettings()> settings, const CharEntry *chars,
                        QWidget *parent = nullptr);
    ~ScreenPreviewWindow() override;

    // The screen as last drawn, one pixel per screen pixel.
    QImage screenImage() const { return shownScreen; }
    // As shown: enlarged, in a frame of the screen's edge.
    QImage picture() const;

public slots:
    // Something a save writes may have changed: redrawn once the events in
    // hand are handled, so that a chain of changes draws once.
    void editorChanged();
    // Redraws now.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void storeText();
    void storeScale();
    void showNotes(const QStringList &notes);

    std::function<vkf::ExportSettings()> settingsAsSaved;
    const CharEntry *chars;
    // The latest font drawn, whose characters from the font the next one
    // takes over while the settings stay.
    std::unique_ptr<UnsavedFont> font;
    QPlainTextEdit *textEdit;
    QSpinBox *scaleBox;
    ScreenView *screenView;
    QLabel *notesLabel;
    bool refreshPending = false;
    QImage shownScreen;
};
