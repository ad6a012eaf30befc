#pragma once

#include <QFileDialog>
#include <QFont>
#include <QFontDialog>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

// Answers the modal dialogs the program opens, in the order queued. A
// dialog that nothing was queued for, or of another kind than expected, is
// rejected and recorded in unexpected(), so that a test never hangs. So is
// a dialog that is still open a while after its answer (a file dialog that
// refused the path, say).
class DialogAnswerer : public QObject
{
    Q_OBJECT

public:
    // What a message box looked like when it was answered (or rejected).
    struct MessageInfo
    {
        QString title;
        QString text;
        QString informativeText;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QPointer<QWidget> parent;
        bool hadParent = false;
    };
    // What the font dialog showed when it opened.
    struct FontDialogInfo
    {
        QFont initialFont;
        QString title;
        QFontDialog::FontDialogOptions options;
        QPointer<QWidget> parent;
    };
    // What a file dialog showed when it opened.
    struct FileDialogInfo
    {
        QString title;
        QStringList nameFilters;
        QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
        QPointer<QWidget> parent;
        QString directory;
        QString fileName; // the name it suggested
    };

    DialogAnswerer();
    ~DialogAnswerer() override;

    // File dialogs: accept with the path, or cancel, with the path typed in
    // first if one is given. Saving over an existing file makes the dialog
    // ask first: queue pressButton() for that box.
    void acceptFile(const QString &path);
    void cancelFile(const QString &path = QString());
    // Message boxes: press the button; the box's title and texts are recorded.
    void pressButton(QMessageBox::StandardButton button);
    // Message boxes: close the box as its title bar would; the box then
    // answers with its escape button.
    void closeMessage();
    // The font dialog: accept with the font, or cancel. With styleClicked,
    // the style the dialog then shows is clicked in its list first, as a
    // user who chooses the style does.
    void acceptFont(const QFont &font, bool styleClicked = false);
    // The font dialog: OK straight away, on the font it opened with.
    void acceptShownFont();
    void cancelFont();
    // An error-message window: its text is recorded, then it is closed.
    void closeError();

    int pending() const { return int(actions.size()); }
    QStringList messageTitles() const;
    QStringList messageTexts() const;
    QStringList informativeTexts() const;
    const QStringList &errorTexts() const { return errors; }
    // For each error window closed: whether it offered its "show this
    // message again" box.
    const QList<bool> &errorsOfferingAgain() const { return offeringAgain; }
    const QStringList &unexpected() const { return unexpectedDialogs; }
    // Every dialog seen, by class name, in order.
    const QStringList &seen() const { return seenDialogs; }
    // Every message box seen, expected or not, in order.
    const QList<MessageInfo> &messages() const { return messageInfos; }
    const QList<FontDialogInfo> &fontDialogs() const { return fontInfos; }
    const QList<FileDialogInfo> &fileDialogs() const { return fileInfos; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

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
    void record(QWidget *dialog);
    void dismiss(QWidget *dialog);
    void answered(QWidget *dialog);

    std::deque<Action> actions;
    QTimer timer;
    // The dialogs answered and not yet hidden: one whose answer opened a
    // nested dialog is among them until it closes after that one. Polls the
    // open dialog has stayed open since it was answered.
    QList<QPointer<QWidget>> answeredOpen;
    int stillOpenPolls = 0;
    QStringList errors;
    QList<bool> offeringAgain;
    QStringList unexpectedDialogs;
    QStringList seenDialogs;
    QList<MessageInfo> messageInfos;
    QList<FontDialogInfo> fontInfos;
    QList<FileDialogInfo> fileInfos;
};
