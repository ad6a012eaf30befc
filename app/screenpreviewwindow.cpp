/*
 * Draws a typed text as the module's screen would show it and keeps the drawing in step with the
 * font being edited. Changes of the document, the text or the scale, and showing the window, all
 * lead to refresh(), which builds a font from the document's export settings, lays out the text,
 * draws it into shownScreen and hands that to ScreenView. ScreenView compares it with the last
 * screen and repaints the part that differs. The text, the scale and the window's place go through
 * editorSettings(). The document is not owned and is read on each refresh, so it must outlive the
 * window's use.
 */
#include "app/screenpreviewwindow.h"

#include "app/editorsettings.h"
#include "core/document/fontdocument.h"
#include "core/lcd/lcdlayout.h"
#include "core/lcd/screenlayout.h"
#include "core/lcd/unsavedfont.h"

#include <QAction>
#include <QHBoxLayout>
#include <QScreen>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Users' stored values sit under these names; renaming a key makes the window start from its
// default again.
const QString TextKey = QStringLiteral("screenPreview/text");
const QString ScaleKey = QStringLiteral("screenPreview/scale");
const QString GeometryKey = QStringLiteral("screenPreview/geometry");
const QString DefaultText = QStringLiteral("Hello, World!");
constexpr int DefaultScale = 3;
constexpr int MaxScale = 8;

// The bounding box of the pixels that differ, of two images of one size.
QRect changedPixels(const QImage &a, const QImage &b)
{
    // Starts as a null rectangle, which a union ignores, so equal images give an empty result.
    // Differences at (2, 1) and (5, 3) give a box at (2, 1) of 4 x 3 pixels. Both images need 32
    // bits per pixel, as their lines are read as QRgb.
    QRect changed;
    for (int y = 0; y < a.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (lineA[x] != lineB[x])
                changed |= QRect(x, y, 1, 1);
        }
    }
    return changed;
}

} // namespace

// The enlarged screen. Only what changed is painted again: an edit changes a
// few pixels of a picture of up to two million.
class ScreenView : public QWidget
{
public:
    void showScreen(const QImage &screen, int scale)
    {
        // On the first call shownScale is still 0, which the scale box cannot give, so the whole
        // widget is sized and painted.
        const bool same = screen.size() == shown.size() && scale == shownScale;
        const QRect changed = same ? changedPixels(shown, screen) : QRect();
        if (same && changed.isEmpty())
            return;
        // The whole picture is built again even for a small change; only the repaint below is
        // limited.
        picture = enlargedScreen(screen, scale, true);
        if (!same) {
            setFixedSize(picture.size());
            update();
        } else {
            // The shift by scale allows for the edge, one enlarged pixel wide, around the screen.
            // At scale 3 a change at (10, 5) of 2 x 1 pixels repaints 6 x 3 pixels at (33, 18).
            update(QRect(changed.topLeft() * scale, changed.size() * scale).translated(scale, scale));
        }
        shown = screen;
        shownScale = scale;
    }

    QImage picture;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.drawImage(event->rect(), picture, event->rect());
    }

private:
    QImage shown;
    int shownScale = 0;
};

ScreenPreviewWindow::ScreenPreviewWindow(const FontDocument *document, QWidget *parent)
    : QWidget(parent, Qt::Window), document(document)
{
    // Once for a run of changes: the document says so after them.
    connect(document, &FontDocument::saveContentChanged, this, &ScreenPreviewWindow::editorChanged);
    setWindowTitle(tr("Screen Preview"));

    const QSettings stored = editorSettings();
    textEdit = new QPlainTextEdit(this);
    textEdit->setObjectName(QStringLiteral("previewTextTE"));
    textEdit->setPlainText(stored.value(TextKey, DefaultText).toString());
    textEdit->setMaximumHeight(textEdit->fontMetrics().lineSpacing() * 5);

    scaleBox = new QSpinBox(this);
    scaleBox->setObjectName(QStringLiteral("previewScaleSB"));
    scaleBox->setRange(1, MaxScale);
    scaleBox->setSuffix(QStringLiteral(" x"));
    // The range must be set first: the box then clamps a stored value, so 20 becomes 8.
    scaleBox->setValue(stored.value(ScaleKey, DefaultScale).toInt());
    auto *scaleLabel = new QLabel(tr("Scale"), this);
    scaleLabel->setBuddy(scaleBox);

    // Made without a parent, as the scroll area takes ownership in setWidget().
    screenView = new ScreenView;
    screenView->setObjectName(QStringLiteral("previewScreen"));
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(screenView);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setMinimumSize(LcdWidth * DefaultScale + 24, LcdHeight * DefaultScale + 24);

    notesLabel = new QLabel(this);
    notesLabel->setObjectName(QStringLiteral("previewNotesL"));
    notesLabel->setWordWrap(true);
    notesLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *scaleRow = new QHBoxLayout;
    scaleRow->addWidget(scaleLabel);
    scaleRow->addWidget(scaleBox);
    scaleRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(textEdit);
    layout->addLayout(scaleRow);
    layout->addWidget(scroll, 1);
    layout->addWidget(notesLabel);

    auto *closeAction = new QAction(tr("Close"), this);
    closeAction->setObjectName(QStringLiteral("previewCloseAction"));
    closeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    // The Escape shortcut works only once the action belongs to a widget.
    addAction(closeAction);

    // Both boxes are connected after their stored values are set, so restoring them neither writes
    // the settings nor draws.
    connect(textEdit, &QPlainTextEdit::textChanged, this, [this] {
        storeText();
        refresh();
    });
    connect(scaleBox, &QSpinBox::valueChanged, this, [this] {
        storeScale();
        refresh();
    });
}

// Defined here, where UnsavedFont is complete: the header only declares it, and unique_ptr needs
// the full type to delete it.
ScreenPreviewWindow::~ScreenPreviewWindow() = default;

QImage ScreenPreviewWindow::picture() const
{
    return screenView->picture;
}

void ScreenPreviewWindow::editorChanged()
{
    // A hidden window draws when it is shown again.
    if (isVisible())
        refresh();
}

void ScreenPreviewWindow::placeBeside(const QWidget *window)
{
    // Fails on the empty bytes of a first run, which leads to the placing below.
    if (restoreGeometry(editorSettings().value(GeometryKey).toByteArray()))
        return;
    // At the size it shows with, with its first picture: placed at
    // another, it could grow over the window.
    refresh();
    adjustSize();
    const QRect frame = window->frameGeometry();
    // Its own frame is known once it is shown: take it as wide as the window's.
    const int frameWidth = width() + frame.width() - window->width();
    const QScreen *screen = window->screen();
    // Without a screen the room stays empty and the position is not limited.
    const QRect room = screen ? screen->availableGeometry() : QRect();
    // QRect::right() is the last column inside, hence the + 1 here and the - 1 below. With the
    // window's frame from 1000 to 1599, a preview 780 wide and room up to 1919, the right side
    // would end at 2379, so it goes left to 220. Too little room on the left puts it at the room's
    // edge, where it may overlap the window.
    QPoint at(frame.right() + 1, frame.top());
    if (!room.isEmpty() && at.x() + frameWidth - 1 > room.right())
        at.setX(qMax(room.left(), frame.left() - frameWidth));
    move(at);
}

void ScreenPreviewWindow::hideEvent(QHideEvent *event)
{
    editorSettings().setValue(GeometryKey, saveGeometry());
    QWidget::hideEvent(event);
}

void ScreenPreviewWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Changes made while the window was hidden were not drawn, so it catches up here.
    refresh();
}

void ScreenPreviewWindow::refresh()
{
    const vkf::ExportSettings settings = document->exportSettings();
    QStringList notes;
    switch (vkf::exportProblem(settings)) {
    case vkf::ExportProblem::NoCell:
        notes << tr("The font has no character in the selected range, so there is nothing to show.");
        break;
    case vkf::ExportProblem::CellTooLarge:
        notes << tr("The trimmed character cell is larger than 255 pixels and cannot be shown.");
        break;
    case vkf::ExportProblem::None:
        break;
    }
    // An empty list doubles as the sign that the font can be drawn, so each problem in the switch
    // has to add a note.
    if (notes.isEmpty()) {
        // The old font is passed in while this member still owns it; it is deleted only after the
        // new one is built. It is null on the first drawing and after a problem.
        font = std::make_unique<UnsavedFont>(settings, document->chars().data(), font.get());
        const TextLayout layout = layoutText(*font, textEdit->toPlainText());
        shownScreen = drawScreen(*font, layout);
        // Missing codes are split by cause. With a range of 32 to 126, a missing 65 goes to the
        // first list and 233 to the second; a code above 0xFFFF goes to the first although it lies
        // outside the range. endChar is one past the last character, so 127 is named as 126.
        QStringList lacking;
        QStringList outside;
        for (uint code : layout.missing)
            (document->inRange(int(code)) || code > 0xFFFF ? lacking : outside) << codeName(code);
        if (!lacking.isEmpty())
            notes << tr("Not in the font, shown as empty cells: %1").arg(lacking.join(QLatin1String(", ")));
        if (!outside.isEmpty())
            notes << tr("Outside the range %1 to %2, shown as empty cells: %3")
                         .arg(settings.startChar)
                         .arg(settings.endChar - 1)
                         .arg(outside.join(QLatin1String(", ")));
        if (layout.dropped > 0)
            notes << tr("%1 characters of the text do not fit on the screen.").arg(layout.dropped);
    } else {
        // With no font to draw, a blank screen of the usual size replaces the last picture, and
        // the next font starts without one to take over from.
        font.reset();
        shownScreen = QImage(LcdWidth, LcdHeight, QImage::Format_RGB32);
        shownScreen.fill(Qt::white);
    }
    screenView->showScreen(shownScreen, scaleBox->value());
    showNotes(notes);
}

void ScreenPreviewWindow::showNotes(const QStringList &notes)
{
    notesLabel->setText(notes.join(QLatin1Char('\n')));
    // Hidden when empty, so that the layout gives its space to the screen.
    notesLabel->setVisible(!notes.isEmpty());
}

void ScreenPreviewWindow::storeText()
{
    editorSettings().setValue(TextKey, textEdit->toPlainText());
}

void ScreenPreviewWindow::storeScale()
{
    editorSettings().setValue(ScaleKey, scaleBox->value());
}
