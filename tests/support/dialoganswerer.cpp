/*
 * Answers the dialogs a test brings up, while the code that opened them is blocked in exec(). The
 * test queues its answers beforehand, in the order the dialogs will come. A timer looks for an
 * open dialog, records what it shows, and gives it the front answer if that is meant for its kind;
 * otherwise the dialog is noted as unexpected and dismissed. A dialog that has had its answer is
 * remembered until it hides, so that it doesn't use up a second one, and is dismissed if it stays
 * open too long.
 */
#include "tests/support/dialoganswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QErrorMessage>
#include <QEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTextEdit>
#include <QTest>

namespace {
// Polls an answered dialog may stay open before it counts as stuck.
constexpr int StuckPolls = 40;

void typeFileName(QFileDialog *dialog, const QString &path)
{
    dialog->selectFile(path);
    // selectFile() leaves the name field alone while it has the focus, as it
    // has in a shown dialog.
    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->setText(path);
}
} // namespace

DialogAnswerer::DialogAnswerer()
{
    // The timer also fires inside a dialog's own event loop, which is what lets a blocked test go
    // on. At this interval the stuck limit of 40 polls is about 600 ms.
    timer.setInterval(15);
    connect(&timer, &QTimer::timeout, this, &DialogAnswerer::poll);
    timer.start();
}

DialogAnswerer::~DialogAnswerer()
{
    // Dialogs destroyed in the meantime have turned null in their QPointer and are skipped.
    for (const QPointer<QWidget> &dialog : answeredOpen) {
        if (dialog)
            dialog->removeEventFilter(this);
    }
}

void DialogAnswerer::acceptFile(const QString &path)
{
    actions.push_back({Kind::File, [path](QWidget *w) {
                           auto *dialog = static_cast<QFileDialog *>(w);
                           typeFileName(dialog, path);
                           // accept() is protected in QFileDialog, so it is called by its name as
                           // a slot. The direct connection runs it at once.
                           QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
                       }});
}

// With an empty path the name field is left as it was; otherwise the path is typed first and the
// dialog then cancelled.
void DialogAnswerer::cancelFile(const QString &path)
{
    actions.push_back({Kind::File, [path](QWidget *w) {
                           auto *dialog = static_cast<QFileDialog *>(w);
                           if (!path.isEmpty())
                               typeFileName(dialog, path);
                           dialog->reject();
                       }});
}

// A box that lacks the button is finished with the button's value as its result, so the answer
// still ends it.
void DialogAnswerer::pressButton(QMessageBox::StandardButton button)
{
    actions.push_back({Kind::Message, [button](QWidget *w) {
                           auto *box = static_cast<QMessageBox *>(w);
                           if (QAbstractButton *b = box->button(button))
                               b->click();
                           else
                               box->done(button);
                       }});
}

// Works like the window's close button. A message box with no escape button ignores that, stays
// open and ends up handled as stuck in poll().
void DialogAnswerer::closeMessage()
{
    actions.push_back({Kind::Message, [](QWidget *w) { w->close(); }});
}

void DialogAnswerer::acceptFont(const QFont &font, bool styleClicked)
{
    actions.push_back({Kind::Font, [font, styleClicked](QWidget *w) {
                           auto *dialog = static_cast<QFontDialog *>(w);
                           dialog->setCurrentFont(font);
                           // The lists come in the order family, style, size.
                           const QList<QListView *> lists = dialog->findChildren<QListView *>();
                           // Clicks the style that is already current, as a user might, before
                           // accepting. The rectangle is in the viewport's coordinates, so the
                           // click goes to the viewport and not to the list.
                           if (styleClicked && lists.size() > 1) {
                               QListView *styles = lists.at(1);
                               const QPoint at = styles->visualRect(styles->currentIndex()).center();
                               QTest::mouseClick(styles->viewport(), Qt::LeftButton, {}, at);
                           }
                           static_cast<QDialog *>(dialog)->accept();
                       }});
}

void DialogAnswerer::acceptShownFont()
{
    actions.push_back({Kind::Font, [](QWidget *w) { static_cast<QDialog *>(w)->accept(); }});
}

void DialogAnswerer::cancelFont()
{
    actions.push_back({Kind::Font, [](QWidget *w) { static_cast<QDialog *>(w)->reject(); }});
}

void DialogAnswerer::closeError()
{
    actions.push_back({Kind::Error, [this](QWidget *w) {
                           if (auto *text = w->findChild<QTextEdit *>())
                               errors << text->toPlainText();
                           // Becomes true if a check box is shown in the dialog. One value is
                           // added for each error closed, even when it has no text field.
                           bool again = false;
                           for (const QCheckBox *box : w->findChildren<QCheckBox *>())
                               again = again || box->isVisibleTo(w);
                           offeringAgain << again;
                           // QErrorMessage makes done() protected. Calling it through QDialog
                           // still reaches the override, as it is virtual.
                           static_cast<QDialog *>(w)->done(0);
                       }});
}

// Holds the boxes in the order they were met, including those without a matching answer, since
// poll() records a dialog before it looks at the queue.
QStringList DialogAnswerer::messageTitles() const
{
    QStringList titles;
    for (const MessageInfo &info : messageInfos)
        titles << info.title;
    return titles;
}

QStringList DialogAnswerer::messageTexts() const
{
    QStringList texts;
    for (const MessageInfo &info : messageInfos)
        texts << info.text;
    return texts;
}

QStringList DialogAnswerer::informativeTexts() const
{
    QStringList texts;
    for (const MessageInfo &info : messageInfos)
        texts << info.informativeText;
    return texts;
}

QWidget *DialogAnswerer::openDialog() const
{
    // With nested dialogs this is the innermost one, so a question on top of a file dialog is
    // answered before the file dialog is looked at again.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    // QErrorMessage shows itself before exec(), without becoming the active
    // modal widget.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && qobject_cast<QErrorMessage *>(w))
            return w;
    }
    return nullptr;
}

// The casts follow inheritance, so subclasses of a dialog type match too. QErrorMessage is not a
// QMessageBox, so the two kinds don't overlap.
bool DialogAnswerer::isKind(QWidget *dialog, Kind kind)
{
    switch (kind) {
    case Kind::File:
        return qobject_cast<QFileDialog *>(dialog);
    case Kind::Message:
        return qobject_cast<QMessageBox *>(dialog);
    case Kind::Font:
        return qobject_cast<QFontDialog *>(dialog);
    case Kind::Error:
        return qobject_cast<QErrorMessage *>(dialog);
    }
    return false;
}

// Has to run before the answer does, since answering can change the chosen file or font and close
// the dialog.
void DialogAnswerer::record(QWidget *dialog)
{
    seenDialogs << QString::fromLatin1(dialog->metaObject()->className());
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        MessageInfo info;
        info.title = box->windowTitle();
        info.text = box->text();
        info.informativeText = box->informativeText();
        info.buttons = box->standardButtons();
        // Without a default button the field keeps its initial value.
        if (QPushButton *def = box->defaultButton())
            info.defaultButton = box->standardButton(def);
        info.icon = box->icon();
        info.parent = box->parentWidget();
        info.hadParent = box->parentWidget() != nullptr;
        messageInfos << info;
    } else if (auto *fontDialog = qobject_cast<QFontDialog *>(dialog)) {
        fontInfos << FontDialogInfo{fontDialog->currentFont(), fontDialog->windowTitle(),
                                    fontDialog->options(), fontDialog->parentWidget()};
    } else if (auto *fileDialog = qobject_cast<QFileDialog *>(dialog)) {
        // This is the name the dialog proposed, before an answer types its own. Without such a
        // field it is recorded as an empty string.
        const auto *name = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        fileInfos << FileDialogInfo{fileDialog->windowTitle(), fileDialog->nameFilters(),
                                    fileDialog->acceptMode(), fileDialog->parentWidget(),
                                    fileDialog->directory().absolutePath(),
                                    name ? name->text() : QString()};
    }
}

void DialogAnswerer::dismiss(QWidget *dialog)
{
    if (auto *d = qobject_cast<QDialog *>(dialog))
        d->reject();
    else
        dialog->close();
}

// The poll count is shared by all dialogs, so answering a nested one also restarts the count for
// the dialog beneath it.
void DialogAnswerer::answered(QWidget *dialog)
{
    answeredOpen << dialog;
    stillOpenPolls = 0;
    dialog->installEventFilter(this);
}

bool DialogAnswerer::eventFilter(QObject *watched, QEvent *event)
{
    // Once hidden, the same dialog may be shown again and needs a new answer.
    if (event->type() == QEvent::Hide && answeredOpen.contains(watched)) {
        watched->removeEventFilter(this);
        answeredOpen.removeAll(watched);
    }
    // Passes the event on, so that watching a dialog doesn't stop it from hiding.
    return QObject::eventFilter(watched, event);
}

void DialogAnswerer::poll()
{
    QWidget *dialog = openDialog();
    if (!dialog || !dialog->isVisible())
        return;
    if (answeredOpen.contains(dialog)) {
        // Answered but still open: it refused the answer.
        if (++stillOpenPolls >= StuckPolls) {
            // Starting again from 0 gives a dialog that survives the dismissal another full round,
            // after which it is listed and dismissed once more.
            stillOpenPolls = 0;
            unexpectedDialogs << QString::fromLatin1(dialog->metaObject()->className());
            dismiss(dialog);
        }
        return;
    }
    // Marking the dialog now, before its queued answer has run, keeps the next poll from taking a
    // second action for it.
    record(dialog);
    answered(dialog);
    // The answer runs from the event loop, not from this timer slot: an
    // answer that opens a nested dialog (the file dialog's overwrite
    // question) must leave the timer free to answer that one too.
    QPointer<QWidget> guard(dialog);
    if (actions.empty() || !isKind(dialog, actions.front().kind)) {
        // The front action stays queued for a later dialog of its kind. An unexpected dialog
        // therefore doesn't shift the answers that follow.
        unexpectedDialogs << QString::fromLatin1(dialog->metaObject()->className());
        QMetaObject::invokeMethod(
            this, [this, guard] { if (guard && guard->isVisible()) dismiss(guard); },
            Qt::QueuedConnection);
        return;
    }
    // Taken off the queue before it runs, so that a nested dialog opened by this answer finds the
    // next action at the front.
    Action action = std::move(actions.front());
    actions.pop_front();
    QMetaObject::invokeMethod(
        this,
        [guard, answer = std::move(action.answer)] {
            // The dialog may have closed or been destroyed before the event loop gets here. The
            // action is used up even then.
            if (guard && guard->isVisible())
                answer(guard);
        },
        Qt::QueuedConnection);
}
