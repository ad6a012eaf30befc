#pragma once

#include <QCursor>
#include <QWidget>

// The wait cursor over a whole window for a long pass, then back to what it
// was: a pass within another leaves the outer one's cursor.
class WaitCursor
{
public:
    explicit WaitCursor(QWidget *widget)
        : window(widget->window()), hadCursor(window->testAttribute(Qt::WA_SetCursor)),
          before(window->cursor())
    {
        window->setCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (hadCursor)
            window->setCursor(before);
        else
            window->unsetCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    QWidget *window;
    bool hadCursor;
    QCursor before;
};
