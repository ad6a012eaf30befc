#include "app/charbox.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QWheelEvent>
#include <QtMath>

namespace {

// One notch of a usual mouse wheel.
constexpr int WheelStepAngle = 120;

// The logical pixel under the pointer, rounded down: at 200 % a physical
// pixel at a half position belongs to the pixel it is drawn in.
QPoint pixelAt(const QPointF &position)
{
    return QPoint(qFloor(position.x()), qFloor(position.y()));
}

bool asksForMenu(const QMouseEvent *event)
{
    return event->button() == Qt::RightButton && (event->modifiers() & Qt::ShiftModifier);
}

} // namespace

CharBox::CharBox()
    : QLabel(), timer(), buttons(0), lastX(0), lastY(0)
{
    connect(&timer, &QTimer::timeout, this, &CharBox::timerExpired);
    // The keys that pick a level work over the editor.
    setFocusPolicy(Qt::ClickFocus);
}

void CharBox::setPainting(bool on)
{
    painting = on;
    timer.stop();
}

CharBox::~CharBox() = default;

bool CharBox::lightens() const
{
    // The left button darkens, even with another button held.
    return !(Qt::MouseButtons::fromInt(buttons) & Qt::LeftButton);
}

void CharBox::mousePressEvent(QMouseEvent *event)
{
    if (asksForMenu(event))
        return;
    if (painting) {
        buttons = int(event->buttons().toInt());
        const QPoint position = pixelAt(event->position());
        lastX = position.x();
        lastY = position.y();
        emit editStarted();
        emit paintStroke(position, position, lightens());
        return;
    }
    // Started before the edit so that a slow first edit is repeated promptly.
    timer.setInterval(FirstRepeatMs);
    timer.setSingleShot(true);
    timer.start();
    buttons = int(event->buttons().toInt());
    const QPoint position = pixelAt(event->position());
    lastX = position.x();
    lastY = position.y();
    emit editStarted();
    emit mouseEvent(lastX, lastY, lightens());
}

void CharBox::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = pixelAt(event->position());
    if (painting && event->buttons() != Qt::NoButton) {
        buttons = int(event->buttons().toInt());
        emit paintStroke(QPoint(lastX, lastY), position, lightens());
    }
    lastX = position.x();
    lastY = position.y();
}

void CharBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (asksForMenu(event))
        return;
    timer.stop();
    emit editFinished();
}

void CharBox::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore(); // the scroll area scrolls
        return;
    }
    wheelAngle += event->angleDelta().y();
    const int steps = wheelAngle / WheelStepAngle;
    wheelAngle -= steps * WheelStepAngle;
    if (steps != 0)
        emit zoomWheel(steps);
    event->accept();
}

void CharBox::contextMenuEvent(QContextMenuEvent *event)
{
    // A right press edits; the menu takes Shift with it, or the keyboard.
    event->accept();
    if (event->reason() != QContextMenuEvent::Mouse || (event->modifiers() & Qt::ShiftModifier))
        emit menuRequested(event->globalPos());
}

void CharBox::enterEvent(QEnterEvent *event)
{
    // The level keys work under the pointer, but typing in a field goes on.
    const QWidget *focused = QApplication::focusWidget();
    const bool typing = qobject_cast<const QAbstractSpinBox *>(focused)
                        || qobject_cast<const QLineEdit *>(focused)
                        || qobject_cast<const QPlainTextEdit *>(focused);
    if (!typing && isActiveWindow())
        setFocus(Qt::MouseFocusReason);
    QLabel::enterEvent(event);
}

void CharBox::timerExpired()
{
    // Single shot and restarted by each tick, so ticks never pile up.
    timer.setInterval(RepeatMs);
    timer.setSingleShot(true);
    timer.start();
    emit mouseEvent(lastX, lastY, lightens());
}
