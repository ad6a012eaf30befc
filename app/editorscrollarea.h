#pragma once

#include <QScrollArea>

// Holds the pixel editor: as large as the editor where the window has room
// for it, with scroll bars where it has not, the editor centred in it when
// smaller. The window thus keeps its size whatever the editor's.
class EditorScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit EditorScrollArea(QWidget *editor);

    QSize sizeHint() const override;
    // A strip below the editor's view that the view never covers, for the
    // zoom's label.
    void reserveBottomStrip(int height) { setViewportMargins(0, 0, 0, height); }
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void wheelEvent(QWheelEvent *event) override;
};
