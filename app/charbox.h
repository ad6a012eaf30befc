#pragma once

#include <QImage>
#include <QLabel>
#include <QTimer>

// The zoomed pixel editor. A press edits once; holding the button repeats
// the edit at the pointer's latest position, first after 400 ms, then every
// 120 ms, until the release. While painting, a press and every move with
// the button held paint instead, with no repeat. Ctrl with the wheel asks
// for another zoom; Shift with the right button asks for the menu instead
// of editing.
class CharBox : public QLabel
{
    Q_OBJECT

public:
    CharBox();
    ~CharBox() override;

    static constexpr int FirstRepeatMs = 400;
    static constexpr int RepeatMs = 120;

    // The repeat's state, read-only, for those who watch the editor.
    const QTimer &repeatTimer() const { return timer; }

    // The zoomed picture, at scale picture pixels per logical pixel each
    // way. On the screen each of its pixels shows the logical pixel that a
    // press on that screen pixel reports, also where a logical pixel takes
    // a fractional number of screen pixels.
    void setPicture(const QImage &picture, int scale);
    // The logical pixel of the editor a position in it falls in.
    static int pixelAt(qreal position);

    void setPainting(bool on);
    bool isPainting() const { return painting; }
    // Ends a press without its release, which a dialog opened on the way
    // takes: nothing repeats after it.
    void endGesture() { timer.stop(); }

signals:
    void mouseEvent(int x, int y, bool lighten);
    // A press begins, and its release ends, the edits of one gesture.
    void editStarted();
    void editFinished();
    // While painting: the stretch from one pointer position to the next
    // (the same point at a press), in the editor's coordinates; white
    // unless the left button is held.
    void paintStroke(QPoint from, QPoint to, bool white);
    // Ctrl with the wheel: steps up (positive) or down.
    void zoomWheel(int steps);
    void menuRequested(QPoint globalPosition);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void timerExpired();

private:
    bool lightens() const;
    QPoint pixelAt(const QPointF &position) const;

    QImage picture;
    int pictureScale = 1;
    // The picture as last laid on the screen's pixels: the part of onScreen
    // in onScreenPart, from the screen pixel onScreenAt on; for the picture,
    // ratio and place it was made for.
    QImage onScreen;
    QRect onScreenPart;
    QPoint onScreenAt;
    qint64 onScreenPicture = 0;
    qreal onScreenRatio = 0;
    QPoint onScreenOrigin;

    QTimer timer;
    int buttons;
    int lastX;
    int lastY;
    bool painting = false;
    int wheelAngle = 0; // the part of a step a fine wheel has turned
};
