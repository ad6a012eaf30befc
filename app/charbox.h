#pragma once

#include <QLabel>
#include <QTimer>

// The zoomed pixel editor. A press edits once; holding the button repeats
// the edit at the pointer's latest position, first after 400 ms, then every
// 120 ms, until the release.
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

signals:
    void mouseEvent(int x, int y, bool lighten);
    // A press begins, and its release ends, the edits of one gesture.
    void editStarted();
    void editFinished();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private slots:
    void timerExpired();

private:
    bool lightens() const;

    QTimer timer;
    int buttons;
    int lastX;
    int lastY;
};
