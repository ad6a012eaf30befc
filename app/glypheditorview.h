#pragma once

#include "core/document/fontdocument.h"

#include <QObject>
#include <QPoint>

#include <functional>

class CharBox;
class CharSelection;
class EditorScrollArea;
class QAction;
class QActionGroup;
class QBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

// The widgets of the editor column that the view drives.
struct GlyphEditorWidgets
{
    QWidget *box = nullptr;      // the group around the editor
    QBoxLayout *place = nullptr; // where the editor goes
    QSpinBox *widthBox = nullptr;
    QPushButton *revertButton = nullptr;
    QLabel *hintLabel = nullptr;
    QLabel *selectedLabel = nullptr;
};

// The zoomed pixel editor of the selected character and its tools: the
// darken and lighten steps, painting a level, operations on the whole
// glyph, copy and paste, zoom, the proportional width and Revert. Every
// change is a step of the document.
class GlyphEditorView : public QObject
{
    Q_OBJECT

public:
    // window is the scope of the tools' keys.
    GlyphEditorView(FontDocument *document, CharSelection *selection,
                    const GlyphEditorWidgets &widgets, QWidget *window);

    CharBox *charBox() const { return box; }
    EditorScrollArea *scrollArea() const { return area; }
    int zoom() const { return editorZoom; }
    // Shown last in the editor's menu.
    void addMenuAction(QAction *action) { menuExtras << action; }

    // Redraws the zoomed picture, the width box and Revert.
    void updateExample();
    // One edit at an editor position: a darken or a lighten step.
    void exampleChanged(int x, int y, bool lighter);
    void revertChar();
    void propWidthUpdated();
    // A press still held ends here: what follows is a step of its own.
    void endStroke();

signals:
    // The arrow keys over the editor: to a neighbouring character.
    void stepRequested(int columns, int rows);

private:
    void documentChanged(FontDocument::Changes what, int code);
    void setUpTools(QWidget *window);
    QAction *addAction(const QString &text, const QString &name, const QKeySequence &key,
                       QWidget *scope, QWidget *window);
    void pickInk(int ink);
    void showHint();
    void showMenu(const QPoint &globalPosition);
    void beginStroke();
    QPoint editorPixel(QPoint position) const;
    void paintLine(QPoint from, QPoint to, bool white);
    void changeGlyph(const QString &stepName, const std::function<void(QImage &)> &change);
    void copyChar();
    void pasteChar();
    void zoomEditor(int steps);
    void setZoom(int zoom);
    void showZoom();
    void showNote(const QString &note);
    bool eventFilter(QObject *watched, QEvent *event) override;

    FontDocument *document;
    CharSelection *selection;
    GlyphEditorWidgets widgets;
    CharBox *box;
    EditorScrollArea *area;
    // The level the editor paints, or -1 for the darken and lighten steps.
    int paintInk = -1;
    // Screen pixels per glyph pixel each way.
    int editorZoom;
    QString stepHint; // the form's hint below the editor
    QLabel *zoomLabel = nullptr;
    // Set while a press on a code the font lacks asked its question: the
    // rest of that press edits nothing.
    bool pressRefused = false;
    QActionGroup *inkActions = nullptr;
    QList<QAction *> glyphActions;
    QList<QAction *> clipboardActions;
    QList<QAction *> zoomActions;
    QList<QAction *> menuExtras;
    // The press of the editor under way, up to its release.
    int stroke = 0;
    bool strokePainting = false;
    // Set while the view writes the width box.
    bool showingWidth = false;
};
