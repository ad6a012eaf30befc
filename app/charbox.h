#pragma once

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

private slots:
    void timerExpired();

private:
    bool lightens() const;

    QTimer timer;
    int buttons;
    int lastX;
    int lastY;
    bool painting = false;
    int wheelAngle = 0; // the part of a step a fine wheel has turned
};
