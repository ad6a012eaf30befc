#pragma once

#include <QObject>

// The code a window shows in its editor, shared by its table and editor.
class CharSelection : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    int code() const { return selected; }
    // Tells the views even when the code stays: what they show of it may not.
    void select(int code)
    {
        selected = code;
        emit changed(code);
    }

signals:
    void changed(int code);

private:
    int selected = 32;
};
