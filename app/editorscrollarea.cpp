#include "app/editorscrollarea.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWheelEvent>

EditorScrollArea::EditorScrollArea(QWidget *editor)
{
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignCenter);
    // The editor sets its own size; the area never stretches it.
    setWidgetResizable(false);
    // Takes the room the editor's box has before it scrolls; a smaller
    // editor sits in its middle.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setWidget(editor);
}

QSize EditorScrollArea::sizeHint() const
{
    // QScrollArea's own hint stops at a few dozen text lines.
    const QWidget *editor = widget();
    if (!editor)
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    return editor->size() + QSize(frame, frame + viewportMargins().bottom());
}

bool EditorScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // Every new editor size is a new hint for the form's layout.
    if (watched == widget() && event->type() == QEvent::Resize)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void EditorScrollArea::wheelEvent(QWheelEvent *event)
{
    // Ctrl with the wheel zooms beside a small editor as over it.
    if ((event->modifiers() & Qt::ControlModifier) && widget()) {
        QCoreApplication::sendEvent(widget(), event);
        return;
    }
    QScrollArea::wheelEvent(event);
}
