#include "app/charbox.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QWheelEvent>
#include <QtMath>

namespace {

// One notch of a usual mouse wheel.
constexpr int WheelStepAngle = 120;

// Where a press on a screen pixel reports itself in the editor, as Qt
// works it out: the pixel's top-left corner in the window's logical pixels,
// less the editor's place in the window.
qreal reportedPosition(int screenPixel, qreal ratio, int origin)
{
    return screenPixel / ratio - origin;
}

// One way across the editor: its first screen pixel, and for each screen
// pixel from there the line of the picture it shows. That is a line of the
// logical pixel a press on it falls in: its first screen pixel shows the
// logical pixel's first line, the next one its second, and so on.
struct ScreenLines
{
    int first = 0;
    QList<int> lines;

    bool straight() const
    {
        for (int i = 1; i < lines.size(); ++i)
            if (lines[i] != lines[0] + i)
                return false;
        return true;
    }
};

ScreenLines screenLines(qreal ratio, int origin, int length, int scale)
{
    ScreenLines result;
    int screenPixel = qFloor(origin * ratio) - 1;
    while (CharBox::pixelAt(reportedPosition(screenPixel, ratio, origin)) < 0)
        ++screenPixel;
    result.first = screenPixel;
    int previous = -1;
    int within = 0;
    for (;; ++screenPixel) {
        const int logical = CharBox::pixelAt(reportedPosition(screenPixel, ratio, origin));
        if (logical >= length)
            break;
        within = logical == previous ? within + 1 : 0;
        previous = logical;
        result.lines << logical * scale + qMin(within, scale - 1);
    }
    return result;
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

void CharBox::setPicture(const QImage &image, int scale)
{
    picture = image.convertToFormat(QImage::Format_RGB32);
    pictureScale = qMax(1, scale);
    QPixmap pixmap = QPixmap::fromImage(picture);
    pixmap.setDevicePixelRatio(pictureScale);
    setPixmap(pixmap);
}

int CharBox::pixelAt(qreal position)
{
    // Rounded down: the screen pixel at a half position at 200 % belongs to
    // the logical pixel it starts in.
    return qFloor(position);
}

QPoint CharBox::pixelAt(const QPointF &position) const
{
    return QPoint(pixelAt(position.x()), pixelAt(position.y()));
}

void CharBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QTransform toDevice = painter.deviceTransform();
    // Only a plain scale has screen pixels to go by.
    if (picture.isNull() || toDevice.type() > QTransform::TxScale
        || toDevice.m11() != toDevice.m22() || toDevice.m11() <= 0) {
        painter.end();
        QLabel::paintEvent(event);
        return;
    }
    const qreal ratio = toDevice.m11();
    // The editor's place in its window, as a press counts it.
    const QPoint origin(qRound(toDevice.dx() / ratio), qRound(toDevice.dy() / ratio));
    if (picture.cacheKey() != onScreenPicture || ratio != onScreenRatio || origin != onScreenOrigin) {
        const QSize logical = picture.size() / pictureScale;
        const ScreenLines columns = screenLines(ratio, origin.x(), logical.width(), pictureScale);
        const ScreenLines rows = screenLines(ratio, origin.y(), logical.height(), pictureScale);
        onScreenAt = QPoint(columns.first, rows.first);
        if (columns.lines.isEmpty() || rows.lines.isEmpty()) {
            onScreen = QImage();
            onScreenPart = QRect();
        } else if (columns.straight() && rows.straight()) {
            // A whole number of screen pixels to each logical one: the
            // picture as it is.
            onScreen = picture;
            onScreenPart = QRect(columns.lines.first(), rows.lines.first(),
                                 int(columns.lines.size()), int(rows.lines.size()));
        } else {
            onScreen = QImage(int(columns.lines.size()), int(rows.lines.size()), QImage::Format_RGB32);
            for (int y = 0; y < onScreen.height(); ++y) {
                const auto *from = reinterpret_cast<const QRgb *>(picture.constScanLine(rows.lines[y]));
                auto *to = reinterpret_cast<QRgb *>(onScreen.scanLine(y));
                for (int x = 0; x < onScreen.width(); ++x)
                    to[x] = from[columns.lines[x]];
            }
            onScreenPart = onScreen.rect();
        }
        onScreenPicture = picture.cacheKey();
        onScreenRatio = ratio;
        onScreenOrigin = origin;
    }
    if (onScreen.isNull())
        return;
    // In the screen's own pixels: nothing scaled, nothing smoothed.
    painter.setWorldTransform(QTransform::fromTranslate(onScreenAt.x(), onScreenAt.y())
                              * toDevice.inverted());
    painter.drawImage(QPoint(0, 0), onScreen, onScreenPart);
}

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
