#include "app/charbox.h"

#include <QMouseEvent>

CharBox::CharBox()
    : QLabel(), timer(), buttons(0), lastX(0), lastY(0)
{
    connect(&timer, &QTimer::timeout, this, &CharBox::timerExpired);
}

CharBox::~CharBox() = default;

bool CharBox::lightens() const
{
    // The left button darkens, even with another button held.
    return !(Qt::MouseButtons::fromInt(buttons) & Qt::LeftButton);
}

void CharBox::mousePressEvent(QMouseEvent *event)
{
    // Started before the edit so that a slow first edit is repeated promptly.
    timer.setInterval(FirstRepeatMs);
    timer.setSingleShot(true);
    timer.start();
    buttons = int(event->buttons().toInt());
    const QPoint position = event->position().toPoint();
    lastX = position.x();
    lastY = position.y();
    emit editStarted();
    emit mouseEvent(lastX, lastY, lightens());
}

void CharBox::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    lastX = position.x();
    lastY = position.y();
}

void CharBox::mouseReleaseEvent(QMouseEvent *)
{
    timer.stop();
    emit editFinished();
}

void CharBox::timerExpired()
{
    // Single shot and restarted by each tick, so ticks never pile up.
    timer.setInterval(RepeatMs);
    timer.setSingleShot(true);
    timer.start();
    emit mouseEvent(lastX, lastY, lightens());
}
