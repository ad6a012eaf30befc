// The pixel editor's tools: painting a level, operations on the whole
// glyph, copy and paste, zoom, and the editor's context menu.

#include "app/mainwindow.h"

#include "app/charbox.h"
#include "app/editorscrollarea.h"
#include "app/undocommands.h"
#include "core/fontfile/vkfformat.h"
#include "core/lcd/previewimage.h"
#include "core/render/glyph.h"
#include "core/render/glyphedit.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The zooms Ctrl+wheel and Ctrl+plus/minus step through.
constexpr std::array<int, 13> ZoomSteps{2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 40};
// zoomEditor clamps to the ends of this table, so tying them to the limits keeps every zoom it
// picks within MinPreviewZoom and MaxPreviewZoom. The steps must also stay in ascending order,
// which its binary search relies on and this check does not cover.
static_assert(ZoomSteps.front() == MinPreviewZoom && ZoomSteps.back() == MaxPreviewZoom);

// Divides rounding towards minus infinity; divisor must be positive.
int floorDivided(int value, int divisor)
{
    // C++ division rounds towards zero, which would put -1 / 8 in pixel 0 with the true 0 to 7.
    // Here, with divisor 8, -1 and -8 both give -1, and -9 gives -(16 / 8) = -2.
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// A picture from anywhere as a custom character of the cell stores it: on
// white where it is transparent, its top-left corner kept, and every pixel
// at the gray its ink level reads back as.
QImage cellPictureOf(const QImage &picture, int width, int height)
{
    QImage opaque = picture;
    if (picture.hasAlphaChannel()) {
        // A new QImage starts with undefined pixels, so it is filled with white before the picture
        // is blended over it.
        opaque = QImage(picture.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        // The painter lives only in this block: it has finished with the image before fittedGlyph
        // reads it.
        QPainter painter(&opaque);
        painter.drawImage(0, 0, picture);
    }
    QImage fitted = fittedGlyph(opaque, width, height);
    for (int y = 0; y < fitted.height(); ++y)
        for (int x = 0; x < fitted.width(); ++x)
            setGrayPixel(fitted, x, y, vkf::grayForInk(vkf::inkLevel(fitted.pixel(x, y))));
    // All grays now: stored as compactly as the editor's other pictures.
    return compactGlyph(fitted);
}

} // namespace

// The window owns every action made here, while scope decides where its shortcut is heard. For the
// window itself the default context applies, anywhere in the window; for a narrower widget the key
// works only while that widget or one of its children has the focus.
QAction *MainWindow::addEditorAction(const QString &text, const QString &name,
                                     const QKeySequence &key, QWidget *scope)
{
    auto *action = new QAction(text, this);
    action->setObjectName(name);
    action->setShortcut(key);
    if (scope != this)
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Qt listens for a shortcut only once its action is attached to a widget.
    scope->addAction(action);
    return action;
}

// Needs charBox and editorArea to exist already, since it attaches actions and connects signals to
// them.
void MainWindow::setUpEditorTools()
{
    // Read before showEditorHint can replace the label's text, because this copy is what it puts
    // back when no level is picked.
    stepHint = ui->label_18->text();
    editorZoom = PreviewZoom;

    // The level keys and Escape belong to the editor: elsewhere they type
    // or move through the table.
    inkActions = new QActionGroup(this);
    // The group is exclusive by default, so checking a level unchecks this action and the reverse.
    QAction *steps = addEditorAction(tr("Darken and Lighten Steps"), QStringLiteral("stepModeAction"),
                                     QKeySequence(Qt::Key_Escape), editorArea);
    steps->setCheckable(true);
    // setChecked does not emit triggered, so pickInk is not run during setup.
    steps->setChecked(true);
    inkActions->addAction(steps);
    connect(steps, &QAction::triggered, this, [this] { pickInk(-1); });
    for (int ink = 0; ink <= 7; ++ink) {
        const QString text = ink == 0   ? tr("Paint Level 0 (White)")
                             : ink == 7 ? tr("Paint Level 7 (Black)")
                                        : tr("Paint Level %1").arg(ink);
        // Digit key codes are consecutive: ink 3 gives Key_3 and the name inkLevel3Action.
        QAction *level = addEditorAction(text, QStringLiteral("inkLevel%1Action").arg(ink),
                                         QKeySequence(Qt::Key_0 + ink), editorArea);
        level->setCheckable(true);
        inkActions->addAction(level);
        // ink is captured by value, as the loop variable is gone by the time the action is
        // triggered.
        connect(level, &QAction::triggered, this, [this, ink] { pickInk(ink); });
    }

    // The rest act on the selected character wherever the window has the
    // keyboard; fields that edit text keep Delete, Ctrl+C and Ctrl+V.
    const auto glyphAction = [this](const QString &text, const char *name, const QKeySequence &key,
                                    auto slot) {
        QAction *action = addEditorAction(text, QString::fromLatin1(name), key, this);
        connect(action, &QAction::triggered, this, slot);
        // The order of the calls below is the order in which showEditorMenu lists these actions.
        glyphActions << action;
    };
    glyphAction(tr("Clear to White"), "clearCharAction", QKeySequence(Qt::Key_Delete),
                [this] { clearChar(); });
    glyphAction(tr("Invert Levels"), "invertCharAction", QKeySequence(Qt::CTRL | Qt::Key_I),
                [this] { invertChar(); });
    glyphAction(tr("Shift Up"), "shiftUpAction", QKeySequence(Qt::ALT | Qt::Key_Up),
                [this] { shiftChar(0, -1); });
    glyphAction(tr("Shift Down"), "shiftDownAction", QKeySequence(Qt::ALT | Qt::Key_Down),
                [this] { shiftChar(0, 1); });
    glyphAction(tr("Shift Left"), "shiftLeftAction", QKeySequence(Qt::ALT | Qt::Key_Left),
                [this] { shiftChar(-1, 0); });
    glyphAction(tr("Shift Right"), "shiftRightAction", QKeySequence(Qt::ALT | Qt::Key_Right),
                [this] { shiftChar(1, 0); });
    glyphAction(tr("Flip Horizontally"), "flipHorizontalAction",
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H),
                [this] { flipChar(Qt::Horizontal); });
    glyphAction(tr("Flip Vertically"), "flipVerticalAction",
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
                [this] { flipChar(Qt::Vertical); });

    // Kept in a list apart from glyphActions, so that the menu shows the two between separators of
    // their own.
    QAction *copy = addEditorAction(tr("Copy Character"), QStringLiteral("copyCharAction"),
                                    QKeySequence::Copy, this);
    connect(copy, &QAction::triggered, this, &MainWindow::copyChar);
    QAction *paste = addEditorAction(tr("Paste Character"), QStringLiteral("pasteCharAction"),
                                     QKeySequence::Paste, this);
    connect(paste, &QAction::triggered, this, &MainWindow::pasteChar);
    clipboardActions = {copy, paste};

    // setShortcuts below replaces the key given here instead of adding to it, which is why
    // Ctrl+plus is listed there again.
    QAction *zoomIn = addEditorAction(tr("Zoom In"), QStringLiteral("zoomInAction"),
                                      QKeySequence(Qt::CTRL | Qt::Key_Plus), this);
    // Where plus takes Shift, Ctrl with the key beneath it too.
    zoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(zoomIn, &QAction::triggered, this, [this] { zoomEditor(1); });
    QAction *zoomOut = addEditorAction(tr("Zoom Out"), QStringLiteral("zoomOutAction"),
                                       QKeySequence(Qt::CTRL | Qt::Key_Minus), this);
    connect(zoomOut, &QAction::triggered, this, [this] { zoomEditor(-1); });
    zoomActions = {zoomIn, zoomOut};

    connect(charBox, &CharBox::paintStroke, this, &MainWindow::paintLine);
    connect(charBox, &CharBox::zoomWheel, this, &MainWindow::zoomEditor);
    connect(charBox, &CharBox::menuRequested, this, &MainWindow::showEditorMenu);
    editorArea->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal carries a position in the area's own coordinates, but showEditorMenu wants a
    // global one, so the cursor's is used.
    connect(editorArea, &QWidget::customContextMenuRequested, this,
            [this] { showEditorMenu(QCursor::pos()); });
}

// Has to run after paintInk changes for the label to match it: a negative value brings back
// stepHint, any other shows that level.
void MainWindow::showEditorHint()
{
    // As short as the described text, which the editor's column is made for.
    ui->label_18->setText(paintInk < 0 ? stepHint
                                       : tr("(left click = level %1, right click = white)")
                                             .arg(paintInk));
}

// The menu is built anew for each request and lives until exec returns. It only borrows the
// actions, which stay with the window.
void MainWindow::showEditorMenu(const QPoint &globalPosition)
{
    QMenu menu(this);
    menu.addActions(inkActions->actions());
    menu.addSeparator();
    menu.addActions(glyphActions);
    menu.addSeparator();
    menu.addActions(clipboardActions);
    menu.addSeparator();
    menu.addActions(zoomActions);
    menu.addAction(screenPreviewAction);
    menu.exec(globalPosition);
}

// Turns a position on the enlarged picture into a glyph pixel: at zoom 10, (25, -3) becomes (2,
// -1). The result can lie outside the glyph.
QPoint MainWindow::editorPixel(QPoint position) const
{
    // Rounded down, so that a drag beyond the editor's edge keeps its line.
    return QPoint(floorDivided(position.x(), editorZoom), floorDivided(position.y(), editorZoom));
}

// Draws one segment of a stroke, given in editor coordinates. While a stroke is active the segment
// joins it and the step is left open; otherwise the segment begins and ends a step of its own.
void MainWindow::paintLine(QPoint from, QPoint to, bool white)
{
    // A negative level means the darken and lighten steps are chosen, so there is no gray to paint
    // with.
    if (paintInk < 0)
        return;
    const bool ownStep = !stroke.active;
    if (ownStep)
        beginStroke();
    // A character still drawn from the font has to become a custom one before its pixels can be
    // edited.
    CharEntry &entry = makeCustomFromPicture(selectedChar);
    if (entry.image)
        drawGrayLine(*entry.image, editorPixel(from), editorPixel(to),
                     white ? vkf::grayForInk(0) : vkf::grayForInk(paintInk));
    updateExample();
    ui->revertPB->setEnabled(entry.custom);
    if (ownStep)
        endStroke();
    // Emitted for each segment, so listeners follow a drag before its step has ended.
    emit charactersChanged();
}

// The shared path of all whole-glyph operations: it makes the selected character custom, lets
// change edit its image in place, refreshes the editor and records one undo step. stepName is used
// only when pasted is false.
void MainWindow::changeGlyph(const QString &stepName,
                             const std::function<void(QImage &)> &change, bool pasted)
{
    // A cell without area has no picture to change.
    if (maxCharWidth <= 0 || maxCharHeight <= 0)
        return;
    // A press still held is a step of its own.
    endStroke();
    const int code = selectedChar;
    // Taken before the character is made custom, so that the step spans that conversion as well as
    // the edit.
    CharState before = charState(code);
    CharEntry &entry = makeCustomFromPicture(code);
    if (entry.image)
        change(*entry.image);
    updateExample();
    ui->revertPB->setEnabled(entry.custom);
    CharState after = charState(code);
    // An operation that leaves the state as it was adds nothing to the history.
    if (after != before) {
        if (pasted)
            record(new PasteCommand(this, code, std::move(before), std::move(after)));
        else
            record(new GlyphOperationCommand(this, code, std::move(before), std::move(after),
                                             stepName));
    }
    // Emitted even when no step was recorded.
    emit charactersChanged();
}

void MainWindow::clearChar()
{
    changeGlyph(tr("Clear character"), clearGlyph);
}

void MainWindow::invertChar()
{
    changeGlyph(tr("Invert character"), invertGlyph);
}

void MainWindow::shiftChar(int dx, int dy)
{
    // y grows downwards, so shifting up passes dy = -1.
    changeGlyph(tr("Shift character"), [dx, dy](QImage &image) { shiftGlyph(image, dx, dy); });
}

void MainWindow::flipChar(Qt::Orientation orientation)
{
    changeGlyph(orientation == Qt::Horizontal ? tr("Flip character horizontally")
                                              : tr("Flip character vertically"),
                [orientation](QImage &image) { flipGlyph(image, orientation); });
}

// Goes through renderChar with the current options, so a custom character is copied from its
// stored picture and any other as the font draws it.
void MainWindow::copyChar()
{
    const QImage picture = renderChar(currentFont, ui->fontSizeSB->value(), selectedChar,
                                      maxCharWidth, maxCharHeight, ui->antialiasCB->isChecked(),
                                      ui->mergeAACB->isChecked(), ui->darkenCB->isChecked());
    // A null picture leaves the clipboard's present content in place.
    if (!picture.isNull())
        QGuiApplication::clipboard()->setImage(picture);
}

void MainWindow::pasteChar()
{
    const QImage picture = QGuiApplication::clipboard()->image();
    // The clipboard gives a null image when it holds no picture. The cell is checked here as well
    // as in changeGlyph because cellPictureOf needs its size first.
    if (picture.isNull() || maxCharWidth <= 0 || maxCharHeight <= 0)
        return;
    const QImage cellPicture = cellPictureOf(picture, maxCharWidth, maxCharHeight);
    // Replaces the image as a whole. Capturing by reference works because changeGlyph calls the
    // function before it returns; the name is empty because a paste step takes none.
    changeGlyph(QString(), [&cellPicture](QImage &image) { image = cellPicture; }, true);
}

// Moves by steps entries of ZoomSteps, not by a factor: from 10, at index 6, one step in gives 12
// and one step out gives 8.
void MainWindow::zoomEditor(int steps)
{
    const auto at = std::lower_bound(ZoomSteps.begin(), ZoomSteps.end(), editorZoom);
    const int index = int(at - ZoomSteps.begin()) + steps;
    const int zoom = ZoomSteps[size_t(std::clamp(index, 0, int(ZoomSteps.size()) - 1))];
    // At either end the clamped index yields the same zoom, and the redraw is spared.
    if (zoom == editorZoom)
        return;
    editorZoom = zoom;
    updateExample();
}
