#include "dialoganswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QErrorMessage>
#include <QFileDialog>
#include <QFontDialog>
#include <QPointer>
#include <QTextEdit>

DialogAnswerer::DialogAnswerer()
{
    timer.setInterval(15);
    connect(&timer, &QTimer::timeout, this, &DialogAnswerer::poll);
    timer.start();
}

DialogAnswerer::~DialogAnswerer() = default;

void DialogAnswerer::acceptFile(const QString &path)
{
    actions.push_back({Kind::File, [path](QWidget *w) {
                           auto *dialog = static_cast<QFileDialog *>(w);
                           dialog->selectFile(path);
                           QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
                       }});
}

void DialogAnswerer::cancelFile()
{
    actions.push_back({Kind::File, [](QWidget *w) { static_cast<QDialog *>(w)->reject(); }});
}

void DialogAnswerer::pressButton(QMessageBox::StandardButton button)
{
    actions.push_back({Kind::Message, [this, button](QWidget *w) {
                           auto *box = static_cast<QMessageBox *>(w);
                           titles << box->windowTitle();
                           texts << box->text();
                           informative << box->informativeText();
                           if (QAbstractButton *b = box->button(button))
                               b->click();
                           else
                               box->done(button);
                       }});
}

void DialogAnswerer::acceptFont(const QFont &font)
{
    actions.push_back({Kind::Font, [font](QWidget *w) {
                           auto *dialog = static_cast<QFontDialog *>(w);
                           dialog->setCurrentFont(font);
                           static_cast<QDialog *>(dialog)->accept();
                       }});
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
                           static_cast<QDialog *>(w)->done(0);
                       }});
}

QWidget *DialogAnswerer::openDialog() const
{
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

void DialogAnswerer::poll()
{
    QWidget *dialog = openDialog();
    if (!dialog || !dialog->isVisible())
        return;
    // A dialog that was just answered may still be closing.
    if (lastAnswered && dialog == lastAnswered)
        return;
    QPointer<QWidget> guard(dialog);
    seenDialogs << QString::fromLatin1(dialog->metaObject()->className());
    lastAnswered = dialog;
    if (actions.empty() || !isKind(dialog, actions.front().kind)) {
        unexpectedDialogs << QString::fromLatin1(dialog->metaObject()->className());
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            titles << box->windowTitle();
            texts << box->text();
        }
        if (auto *d = qobject_cast<QDialog *>(dialog))
            d->reject();
        else
            dialog->close();
        return;
    }
    Action action = std::move(actions.front());
    actions.pop_front();
    action.answer(dialog);
}
