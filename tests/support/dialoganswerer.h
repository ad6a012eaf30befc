#pragma once

#include <QFont>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

// Answers the modal dialogs the program opens, in the order queued. A
// dialog that nothing was queued for, or of another kind than expected, is
// rejected and recorded in unexpected(), so that a test never hangs.
class DialogAnswerer : public QObject
{
public:
    DialogAnswerer();
    ~DialogAnswerer() override;

    // File dialogs: accept with the path, or cancel.
    void acceptFile(const QString &path);
    void cancelFile();
    // Message boxes: press the button; the box's title and text are recorded.
    void pressButton(QMessageBox::StandardButton button);
    // The font dialog: accept with the font, or cancel.
    void acceptFont(const QFont &font);
    void cancelFont();
    // An error-message window: its text is recorded, then it is closed.
    void closeError();

    int pending() const { return int(actions.size()); }
    const QStringList &messageTitles() const { return titles; }
    const QStringList &messageTexts() const { return texts; }
    const QStringList &informativeTexts() const { return informative; }
    const QStringList &errorTexts() const { return errors; }
    const QStringList &unexpected() const { return unexpectedDialogs; }
    // Every dialog seen, by class name, in order.
    const QStringList &seen() const { return seenDialogs; }

private:
    enum class Kind { File, Message, Font, Error };
    struct Action
    {
        Kind kind;
        std::function<void(QWidget *)> answer;
    };
    void poll();
    QWidget *openDialog() const;
    static bool isKind(QWidget *dialog, Kind kind);

    std::deque<Action> actions;
    QTimer timer;
    QPointer<QWidget> lastAnswered;
    QStringList titles;
    QStringList texts;
    QStringList informative;
    QStringList errors;
    QStringList unexpectedDialogs;
    QStringList seenDialogs;
};
