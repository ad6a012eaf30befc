/*
 * Runs the zoomed pixel editor of one character. Presses, clicks and drags in the box become
 * changes of the document, and the document's change signal leads back to updateExample(), which
 * draws everything anew; no copy of the glyph is kept here. The zoom ties both ways together: it
 * scales the picture up and divides mouse positions down to glyph pixels. A press opens a stroke
 * number that its edits carry until the release, so that they belong together, while 0 marks an
 * edit on its own. Tools that act on the whole glyph end an open stroke before they change
 * anything.
 */
#include "app/glypheditorview.h"

#include "app/charbox.h"
#include "app/charselection.h"
#include "app/chartableview.h"
#include "app/editorscrollarea.h"
#include "core/document/glyphplacement.h"
#include "core/fontfile/vkfformat.h"
#include "core/lcd/previewimage.h"
#include "core/render/glyph.h"
#include "core/render/glyphedit.h"
#include "core/render/gray.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <array>

namespace {

// One step of the pixel editor, in gray levels.
constexpr int EditStep = 32;

// The zooms Ctrl+wheel and Ctrl+plus/minus step through.
constexpr std::array<int, 13> ZoomSteps{2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 40};
// zoomEditor() clamps to the ends of this table, so the ends have to be the zoom limits
// themselves.
static_assert(ZoomSteps.front() == MinPreviewZoom && ZoomSteps.back() == MaxPreviewZoom);

// One step lighter or darker, held to 0..255 by comparing before the sum is made. Going lighter,
// 222 becomes 254 and 223 or more becomes 255; going darker, 40 becomes 8 and 32 or less becomes
// 0.
int steppedGray(QRgb pixel, bool lighter)
{
    const int gray = grayLevel(pixel);
    if (lighter)
        return gray >= 255 - EditStep ? 255 : gray + EditStep;
    return gray < EditStep + 1 ? 0 : gray - EditStep;
}

// Plain division drops the fraction toward zero and would put -9..-1 into cell 0. With a divisor
// of 10, -1 and -10 both give -1 here, and -11 gives -2. The divisor has to be positive.
int floorDivided(int value, int divisor)
{
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// Looks a step's name up in the context "UndoCommands". The source text is the key, so a changed
// wording loses its translation and appears as written here.
QString stepText(const char *source)
{
    return QCoreApplication::translate("UndoCommands", source);
}

// The same for texts kept in the window's context, where tr() of this class would not look.
QString windowText(const char *source)
{
    return QCoreApplication::translate("MainWindow", source);
}

// Every pixel at the gray of the level a file stores for it: the editor
// shows what the module will.
QImage atStoredLevels(QImage picture)
{
    // Grays that share a level come out alike. The picture is a copy of the caller's, so the
    // document's own stays as it is, and a null picture has no rows and passes through unchanged.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            setGrayPixel(picture, x, y, vkf::grayForInk(vkf::inkLevel(picture.pixel(x, y))));
    return picture;
}

// How long a note stands in place of the hint, in milliseconds.
constexpr int NoteMs = 4000;

} // namespace

// Nothing is drawn here: the box stays without a picture until the first updateExample().
// setUpTools() comes last because it hangs actions on the area.
GlyphEditorView::GlyphEditorView(FontDocument *document, CharSelection *selection,
                                 const GlyphEditorWidgets &widgets, QWidget *window)
    : QObject(window), document(document), selection(selection), widgets(widgets),
      box(new CharBox()), editorZoom(PreviewZoom)
{
    // In a scroll area: a large cell scrolls instead of growing the window.
    area = new EditorScrollArea(box);
    area->setObjectName(QStringLiteral("charBoxSA"));
    widgets.place->addWidget(area);
    // Kept before anything else writes to the label, since showHint() has to bring the form's text
    // back after a note or a painting level.
    stepHint = widgets.hintLabel->text();
    const QString menuHint = windowText("Right-click beside the character, Shift+right-click on it, "
                                        "or press the menu key for the editor's tools.");
    widgets.hintLabel->setToolTip(menuHint);
    widgets.box->setToolTip(menuHint);
    // The whole group opens the menu, not only the editor's few spare pixels.
    widgets.box->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal's position is relative to the group, and the menu wants a screen position. The
    // lambda goes through this-> to reach the member and not the constructor's parameter of the
    // same name.
    connect(widgets.box, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { showMenu(this->widgets.box->mapToGlobal(at)); });
    zoomLabel = new QLabel(area);
    zoomLabel->setObjectName(QStringLiteral("editorZoomL"));
    // The label lies on the area, so clicks on it have to pass through to what is beneath.
    zoomLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    zoomLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Below the picture, never over a pixel of it.
    area->reserveBottomStrip(zoomLabel->fontMetrics().height());
    // The filters go in only once zoomLabel exists: a resize they see goes straight to showZoom(),
    // which uses it.
    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
    box->installEventFilter(this);

    connect(box, &CharBox::mouseEvent, this, &GlyphEditorView::exampleChanged);
    connect(box, &CharBox::editStarted, this, &GlyphEditorView::beginStroke);
    connect(box, &CharBox::editFinished, this, &GlyphEditorView::endStroke);
    connect(box, &CharBox::paintStroke, this, &GlyphEditorView::paintLine);
    connect(box, &CharBox::zoomWheel, this, &GlyphEditorView::zoomEditor);
    connect(box, &CharBox::menuRequested, this, &GlyphEditorView::showMenu);
    connect(widgets.revertButton, &QPushButton::clicked, this, &GlyphEditorView::revertChar);
    connect(widgets.widthBox, &QSpinBox::valueChanged, this, &GlyphEditorView::propWidthUpdated);
    connect(document, &FontDocument::changed, this, &GlyphEditorView::documentChanged);
    // Shows the code in decimal and in at least four hex digits: 65 gives "65 (0x0041)". The
    // picture follows, since another character is now the one to edit.
    connect(selection, &CharSelection::changed, this, [this] {
        this->widgets.selectedLabel->setText(windowText("Selected: %1 (0x%2)")
                                           .arg(this->selection->code())
                                           .arg(this->selection->code(), 4, 16, QLatin1Char('0')));
        updateExample();
    });
    setUpTools(window);
}

// The comparison is with CharacterChange alone. A report that carries further flags redraws the
// editor whatever its code is.
void GlyphEditorView::documentChanged(FontDocument::Changes what, int code)
{
    // Another character's change shows nowhere here.
    if (what == FontDocument::CharacterChange && code != selection->code())
        return;
    updateExample();
}

// Reads all it shows from the document and writes nothing back, so it may be called at any time.
// The width box comes before the picture because the width line depends on the box's maximum.
void GlyphEditorView::updateExample()
{
    const int code = selection->code();
    const CharEntry &entry = document->charAt(code);
    const FontSettings &s = document->settings();
    const int cellWidth = document->maxCharWidth();
    const int cellHeight = document->maxCharHeight();
    // A cell without area has no picture: the editor shrinks to nothing.
    const bool hasCell = cellWidth > 0 && cellHeight > 0;
    const QSize editorSize = hasCell ? QSize(editorZoom * cellWidth, editorZoom * cellHeight)
                                     : QSize(0, 0);
    // Equal minimum and maximum fix the size: a cell of 12 x 16 at zoom 10 makes a box of 120 x
    // 160.
    box->setMinimumSize(editorSize);
    box->setMaximumSize(editorSize);

    int widthLine = 0;
    {
        // Setting the maximum or the value can emit valueChanged, which is connected to
        // propWidthUpdated(). While the flag is set such a write does not return to the document
        // as a width the user chose; the rollback resets it at the end of the block.
        const QScopedValueRollback<bool> showing(showingWidth, true);
        QSpinBox *widthBox = widgets.widthBox;
        // A width can be edited only for a custom character of a proportional font. In the other
        // cases the box is disabled and just shows a number.
        if (entry.custom() && s.proportional) {
            widthBox->setEnabled(true);
            // A maximum below 1 would drag the box's minimum of 1 down with it.
            widthBox->setMaximum(qMax(SettingLimits::MinCharWidth, cellWidth));
            widthBox->setValue(entry.width);
            // The box cuts a value above its maximum, and the line has to agree with it: a width
            // of 20 in a cell of 16 shows as 16 in both, while the entry keeps its 20.
            widthLine = qMin(entry.width, widthBox->maximum());
        } else {
            widthBox->setEnabled(false);
            // What the file stores for it: the trimmed cell, or the width
            // of the character held to it.
            const int trimmedWidth = qMax(0, cellWidth - s.trims.left - s.trims.right);
            widthLine = document->getCharSize(code).width();
            // A cell of 16 with side trims of 2 and 3 leaves 11. A fixed font shows 11; in a
            // proportional one a character 8 wide shows 8 and one 14 wide shows 11.
            const int stored = !s.proportional ? trimmedWidth
                               : entry.custom() ? qMin(entry.width, trimmedWidth)
                                                : qMin(widthLine, trimmedWidth);
            // The maximum goes first: with an old maximum of 8 still in force, a value of 11 would
            // be cut to 8.
            widthBox->setMaximum(qMax(SettingLimits::MinCharWidth, cellWidth));
            widthBox->setValue(stored);
        }
    }
    widgets.revertButton->setEnabled(entry.custom());

    PreviewMarks marks;
    marks.showWidthLine = s.proportional;
    marks.widthLine = widthLine;
    marks.trims = s.trims;
    // Drawn in the screen's own pixels, so that it stays crisp when scaled.
    const int ratio = qMax(1, qCeil(box->devicePixelRatioF()));
    // The screen's ratio is rounded up, so at 1.25 it counts as 2: a zoom of 10 is drawn with 20
    // picture pixels per glyph pixel, and the box is told the ratio of 2 along with the picture.
    box->setPicture(drawPreview(atStoredLevels(document->renderChar(code)), cellWidth, cellHeight,
                                marks, editorZoom * ratio),
                    ratio);
    showZoom();
}

void GlyphEditorView::showZoom()
{
    zoomLabel->setText(windowText("%1 x").arg(editorZoom));
    // In the strip right below the view: inside the focus frame, above a
    // horizontal scroll bar and left of a vertical one.
    const QRect view = area->viewport()->geometry();
    // bottom() of a QRect is the last row inside it, hence the + 1: a view of rows 0 to 99 puts
    // the label at row 100. Both are children of the area and share its coordinates.
    zoomLabel->setGeometry(view.left(), view.bottom() + 1, view.width(), zoomLabel->fontMetrics().height());
    zoomLabel->raise();
}

void GlyphEditorView::showNote(const QString &note)
{
    widgets.hintLabel->setText(note);
    // After the delay the hint returns only if the label still shows this very note, so a newer
    // note or a hint set by pickInk() is left alone. With this as the context, the timer does
    // nothing once the view is gone.
    QTimer::singleShot(NoteMs, this, [this, note] {
        if (widgets.hintLabel->text() == note)
            showHint();
    });
}

// Sees the events of the area, its viewport and the box before they do. Only an arrow key that was
// turned into a step is swallowed; everything else goes on to its receiver.
bool GlyphEditorView::eventFilter(QObject *watched, QEvent *event)
{
    // The area or its view (scroll bars and the focus frame move the view
    // without resizing the area). Asked by pointer alone: events come here
    // while the area is destroyed too.
    if (event->type() == QEvent::Resize && watched != box)
        showZoom();
    if (watched == box && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The frame shows when the editor has the keyboard.
        area->setProperty("editorFocused", box->hasFocus());
        // Both focus events come here and hasFocus() decides, as it already holds the new state.
        // An empty style sheet takes the frame away again.
        area->setStyleSheet(box->hasFocus() ? QStringLiteral("QScrollArea { border: 2px solid palette(highlight); }")
                                            : QString());
    }
    if (watched == box && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        // Arrows of the number pad carry KeypadModifier and count as plain ones. With Alt they
        // have to pass, since those are the keys of the shift tools.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            // Each row holds a key, its columns and its rows; rows count downward, so Up is -1.
            const int steps[4][3] = {{Qt::Key_Left, -1, 0}, {Qt::Key_Right, 1, 0},
                                     {Qt::Key_Up, 0, -1}, {Qt::Key_Down, 0, 1}};
            for (const auto &step : steps) {
                if (key->key() == step[0]) {
                    emit stepRequested(step[1], step[2]);
                    return true;
                }
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void GlyphEditorView::beginStroke()
{
    stroke = document->newStroke();
    // Taken once at the press: picking another tool while the button is held does not change the
    // name of the step under way.
    strokePainting = paintInk >= 0;
    // Cleared here as well as in endStroke(), because the question of a refused press may have
    // taken the release that would have cleared it.
    pressRefused = false;
    const int code = selection->code();
    if (!document->isMissing(code))
        return;
    // A press on a code the font lacks asks first, as its table cell does;
    // the question takes the press's release.
    box->endGesture();
    // Set only after endGesture(): should that call lead to endStroke(), a flag set earlier would
    // be lost. On Yes the character is created blank, and the next press is the first to draw in
    // it.
    pressRefused = true;
    stroke = 0;
    if (askCreateCustomChar(area->window()))
        document->createBlankChar(code);
}

// The release ends here, and so does a press cut short by a tool, Undo or Redo. It may be called
// with no press under way.
void GlyphEditorView::endStroke()
{
    stroke = 0;
    pressRefused = false;
}

// An edit outside a press of the editor (stroke 0) is a step of its own.
void GlyphEditorView::exampleChanged(int x, int y, bool lighter)
{
    if (pressRefused)
        return;
    // Truncation toward zero: -9..-1 still fall into column or row 0.
    const int column = x / editorZoom;
    const int row = y / editorZoom;
    // A press that began in painting mode uses the same name as paintLine(), so that its single
    // pixels and its lines read as one kind of step.
    const QString text = stroke != 0 && strokePainting ? stepText("Paint pixels")
                                                       : stepText("Edit pixels");
    document->changeChar(
        selection->code(), text,
        [column, row, lighter](QImage &image) {
            // A drag can leave the picture. At zoom 10, -9 still counts as column 0, but -10 gives
            // -1 and is dropped here, as is a column past the cell's width.
            if (!image.valid(column, row))
                return;
            const int v = steppedGray(image.pixel(column, row), lighter);
            image.setPixel(column, row, qRgb(v, v, v));
        },
        stroke);
}

// At zoom 10, 25 gives 2 and -5 gives -1. The result is not held to the cell, so the ends of a
// line may lie outside the picture.
QPoint GlyphEditorView::editorPixel(QPoint position) const
{
    // Rounded down, so that a drag beyond the editor's edge keeps its line.
    return QPoint(floorDivided(position.x(), editorZoom), floorDivided(position.y(), editorZoom));
}

void GlyphEditorView::paintLine(QPoint from, QPoint to, bool white)
{
    // Lines belong to painting. In the darken and lighten mode, paintInk is -1 and there is no
    // level to draw with.
    if (paintInk < 0 || pressRefused)
        return;
    const QPoint a = editorPixel(from);
    const QPoint b = editorPixel(to);
    // The gray comes from the stored levels, not from a free choice, in the same way as the
    // picture's own grays in atStoredLevels(). White is level 0 whatever level is picked.
    const int gray = white ? vkf::grayForInk(0) : vkf::grayForInk(paintInk);
    document->changeChar(
        selection->code(), stepText("Paint pixels"),
        [a, b, gray](QImage &image) { drawGrayLine(image, a, b, gray); }, stroke);
}

void GlyphEditorView::revertChar()
{
    // Movement that still follows from a held press then carries stroke 0 and cannot join the step
    // from before the revert.
    endStroke();
    document->revertChar(selection->code());
}

void GlyphEditorView::propWidthUpdated()
{
    // The view's own writes show the document; they change nothing.
    if (showingWidth)
        return;
    document->setCharWidth(selection->code(), widgets.widthBox->value());
}

// The common way of the whole-glyph tools and of Paste. The function changes the image in place,
// and no stroke number is passed on with it.
void GlyphEditorView::changeGlyph(const QString &stepName,
                                  const std::function<void(QImage &)> &change)
{
    // A press still held is a step of its own.
    endStroke();
    document->changeChar(selection->code(), stepName, change);
}

void GlyphEditorView::copyChar()
{
    // Takes the character as the document renders it: one pixel per glyph pixel, without marks and
    // without the rounding to stored levels that the editor shows. A null picture leaves the
    // clipboard as it was.
    const QImage picture = document->renderChar(selection->code());
    if (!picture.isNull())
        QGuiApplication::clipboard()->setImage(picture);
}

void GlyphEditorView::pasteChar()
{
    const QImage picture = QGuiApplication::clipboard()->image();
    const int width = document->maxCharWidth();
    const int height = document->maxCharHeight();
    if (picture.isNull()) {
        showNote(windowText("(the clipboard holds no picture)"));
        return;
    }
    // An empty clipboard gets a note, but a cell without area just ends the paste, as there is no
    // size to fit a picture to.
    if (width <= 0 || height <= 0)
        return;
    const QImage cellPicture = cellPictureOf(picture, QSize(width, height));
    changeGlyph(stepText("Paste character"), [&cellPicture](QImage &image) { image = cellPicture; });
}

void GlyphEditorView::zoomEditor(int steps)
{
    // Finds the current zoom's place in the table and moves by steps. From 10, at index 6, one
    // step up gives 12 and one down gives 8; a large step stops at 2 or 40, where setZoom() has
    // nothing more to do.
    const auto at = std::lower_bound(ZoomSteps.begin(), ZoomSteps.end(), editorZoom);
    const int index = int(at - ZoomSteps.begin()) + steps;
    const int zoom = ZoomSteps[size_t(std::clamp(index, 0, int(ZoomSteps.size()) - 1))];
    setZoom(zoom);
}

void GlyphEditorView::setZoom(int zoom)
{
    if (zoom == editorZoom)
        return;
    // Set before the redraw, which takes the box's size and the picture's scale from it. Mouse
    // positions are divided by the same value, so the two must not differ.
    editorZoom = zoom;
    updateExample();
}

// An ink of -1 goes back to the darken and lighten steps. The box is told too, since it decides
// which signals a press sends. The new hint replaces a note at once, and that note's timer then
// leaves it alone.
void GlyphEditorView::pickInk(int ink)
{
    paintInk = ink;
    box->setPainting(ink >= 0);
    showHint();
}

void GlyphEditorView::showHint()
{
    // As short as the form's text, which the editor's column is made for.
    widgets.hintLabel->setText(paintInk < 0 ? stepHint
                                            : windowText("(left click = level %1, right click = white)")
                                                  .arg(paintInk));
}

QAction *GlyphEditorView::addAction(const QString &text, const QString &name,
                                    const QKeySequence &key, QWidget *scope, QWidget *window)
{
    auto *action = new QAction(text, window);
    action->setObjectName(name);
    action->setShortcut(key);
    // The window owns the action, but scope decides where its key works. For the area that is only
    // while it or a child of it has the focus; otherwise the default applies and the key works in
    // the whole window.
    if (scope != window)
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    scope->addAction(action);
    return action;
}

void GlyphEditorView::setUpTools(QWidget *window)
{
    // The level keys and Escape belong to the editor: elsewhere they type
    // or move through the table.
    inkActions = new QActionGroup(this);
    QAction *steps = addAction(windowText("Darken and Lighten Steps"),
                               QStringLiteral("stepModeAction"), QKeySequence(Qt::Key_Escape), area,
                               window);
    steps->setCheckable(true);
    // Matches the initial paintInk of -1. The tools listen to triggered, which setChecked() does
    // not emit, so this does not run pickInk().
    steps->setChecked(true);
    inkActions->addAction(steps);
    connect(steps, &QAction::triggered, this, [this] { pickInk(-1); });
    for (int ink = 0; ink <= 7; ++ink) {
        const QString text = ink == 0   ? windowText("Paint Level 0 (White)")
                             : ink == 7 ? windowText("Paint Level 7 (Black)")
                                        : windowText("Paint Level %1").arg(ink);
        // The digit keys have consecutive codes, so level 3 gets the key 3.
        QAction *level = addAction(text, QStringLiteral("inkLevel%1Action").arg(ink),
                                   QKeySequence(Qt::Key_0 + ink), area, window);
        level->setCheckable(true);
        inkActions->addAction(level);
        // The level is captured by value; each action keeps its own after the loop has moved on.
        connect(level, &QAction::triggered, this, [this, ink] { pickInk(ink); });
    }

    // The rest act on the selected character wherever the window has the
    // keyboard; fields that edit text keep Delete, Ctrl+C and Ctrl+V.
    const auto operation = [this, window](const QString &menuText, const char *name,
                                          const QKeySequence &key, const QString &stepName,
                                          std::function<void(QImage &)> change) {
        QAction *action = addAction(menuText, QString::fromLatin1(name), key, window, window);
        // Name and function are captured by value, because they are needed long after setUpTools()
        // has returned.
        connect(action, &QAction::triggered, this,
                [this, stepName, change] { changeGlyph(stepName, change); });
        glyphActions << action;
    };
    operation(windowText("Clear to White"), "clearCharAction", QKeySequence(Qt::Key_Delete),
              windowText("Clear character"), clearGlyph);
    operation(windowText("Invert Levels"), "invertCharAction", QKeySequence(Qt::CTRL | Qt::Key_I),
              windowText("Invert character"), invertGlyph);
    // The four shifts share one step name and move by one pixel each. Rows count downward, so up
    // is -1.
    const QString shift = windowText("Shift character");
    operation(windowText("Shift Up"), "shiftUpAction", QKeySequence(Qt::ALT | Qt::Key_Up), shift,
              [](QImage &image) { shiftGlyph(image, 0, -1); });
    operation(windowText("Shift Down"), "shiftDownAction", QKeySequence(Qt::ALT | Qt::Key_Down),
              shift, [](QImage &image) { shiftGlyph(image, 0, 1); });
    operation(windowText("Shift Left"), "shiftLeftAction", QKeySequence(Qt::ALT | Qt::Key_Left),
              shift, [](QImage &image) { shiftGlyph(image, -1, 0); });
    operation(windowText("Shift Right"), "shiftRightAction", QKeySequence(Qt::ALT | Qt::Key_Right),
              shift, [](QImage &image) { shiftGlyph(image, 1, 0); });
    operation(windowText("Flip Horizontally"), "flipHorizontalAction",
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H),
              windowText("Flip character horizontally"),
              [](QImage &image) { flipGlyph(image, Qt::Horizontal); });
    operation(windowText("Flip Vertically"), "flipVerticalAction",
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), windowText("Flip character vertically"),
              [](QImage &image) { flipGlyph(image, Qt::Vertical); });

    // Copy changes no glyph, and Paste has to look at the clipboard first, so neither goes through
    // the helper above. Their own list keeps them together in the menu.
    QAction *copy = addAction(windowText("Copy Character"), QStringLiteral("copyCharAction"),
                              QKeySequence::Copy, window, window);
    connect(copy, &QAction::triggered, this, &GlyphEditorView::copyChar);
    QAction *paste = addAction(windowText("Paste Character"), QStringLiteral("pasteCharAction"),
                               QKeySequence::Paste, window, window);
    connect(paste, &QAction::triggered, this, &GlyphEditorView::pasteChar);
    clipboardActions = {copy, paste};

    QAction *zoomIn = addAction(windowText("Zoom In"), QStringLiteral("zoomInAction"),
                                QKeySequence(Qt::CTRL | Qt::Key_Plus), window, window);
    // Where plus takes Shift, Ctrl with the key beneath it too.
    zoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(zoomIn, &QAction::triggered, this, [this] { zoomEditor(1); });
    QAction *zoomOut = addAction(windowText("Zoom Out"), QStringLiteral("zoomOutAction"),
                                 QKeySequence(Qt::CTRL | Qt::Key_Minus), window, window);
    connect(zoomOut, &QAction::triggered, this, [this] { zoomEditor(-1); });
    // Ctrl+0 resets the zoom, while a plain 0 in the editor picks level 0.
    QAction *zoomReset = addAction(windowText("Zoom to 10 x"), QStringLiteral("zoomResetAction"),
                                   QKeySequence(Qt::CTRL | Qt::Key_0), window, window);
    connect(zoomReset, &QAction::triggered, this, [this] { setZoom(PreviewZoom); });
    zoomActions = {zoomIn, zoomOut, zoomReset};

    // The area answers the request itself, so it does not travel on to the group around it and
    // open a second menu.
    area->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(area, &QWidget::customContextMenuRequested, this, [this] { showMenu(QCursor::pos()); });
}

void GlyphEditorView::showMenu(const QPoint &globalPosition)
{
    // The menu lasts only for this call, but its actions belong elsewhere and outlive it. They are
    // the same objects the keys trigger, so the check marks always agree with the tool in use.
    QMenu menu(area->window());
    menu.addActions(inkActions->actions());
    menu.addSeparator();
    menu.addActions(glyphActions);
    menu.addSeparator();
    menu.addActions(clipboardActions);
    menu.addSeparator();
    menu.addActions(zoomActions);
    menu.addActions(menuExtras);
    menu.exec(globalPosition);
}
