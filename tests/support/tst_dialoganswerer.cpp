// The dialog helper itself: every other widget test relies on it answering
// the real dialogs, so each kind is driven here through the toolkit's own
// static functions and exec(), exactly as the program opens them.

#include "ui_mainwindow.h"

#include "tests/support/dialoganswerer.h"
#include "tests/support/windowaccess.h"

#include <QErrorMessage>
#include <QFileDialog>
#include <QFontDialog>
#include <QTemporaryDir>
#include <QtTest>

// Each test queues its answers before it opens a dialog, because exec() and the static functions
// return only once the dialog is closed. Each also makes its own DialogAnswerer, so that queue and
// records start out empty.
class DialogAnswererTest : public QObject
{
    Q_OBJECT

private slots:
    void fontDialogAccepted();
    void fontDialogCancelled();
    void messageBoxButton_data();
    void messageBoxButton();
    void messageBoxRecordsItsLook();
    void sameMessageBoxTwice();
    void messageBoxClosed();
    void unqueuedDialogIsRejected();
    void wrongKindKeepsTheAnswer();
    void fileDialogs_data();
    void fileDialogs();
    void fileDialogCancelled();
    void overwriteQuestionOfSaveDialog();
    void errorMessageWindow();

private:
    // Shared by the file dialog tests, so each uses file names of its own: a file left by one
    // would otherwise change what another's dialog asks or refuses. It is deleted with the test
    // object.
    QTemporaryDir dir;
};

void DialogAnswererTest::fontDialogAccepted()
{
    QWidget parent;
    // Differs from the initial font in both family and size, so that a dialog that merely returned
    // its initial font would fail the checks.
    QFont wanted(QStringLiteral("DejaVu Serif"), 13);
    wanted.setStyleName(QStringLiteral("Book"));
    DialogAnswerer answer;
    answer.acceptFont(wanted);

    bool ok = false;
    const QFont initial = dejaVuSans(8);
    const QFont got = QFontDialog::getFont(&ok, initial, &parent);

    QVERIFY(ok);
    QCOMPARE(got.family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(got.styleName(), QStringLiteral("Book"));
    QCOMPARE(got.pointSize(), 13);
    QVERIFY(answer.unexpected().isEmpty());
    QCOMPARE(answer.pending(), 0);
    QCOMPARE(answer.fontDialogs().size(), 1);
    const DialogAnswerer::FontDialogInfo &info = answer.fontDialogs().first();
    // Only family, style name and size are compared; other attributes of the recorded font are
    // left open.
    QCOMPARE(info.initialFont.family(), initial.family());
    QCOMPARE(info.initialFont.styleName(), initial.styleName());
    QCOMPARE(info.initialFont.pointSize(), initial.pointSize());
    QCOMPARE(info.parent.data(), &parent);
}

void DialogAnswererTest::fontDialogCancelled()
{
    DialogAnswerer answer;
    answer.cancelFont();
    // Starts as true, so that the false checked below must come from the dialog.
    bool ok = true;
    const QFont initial = dejaVuSans(11);
    const QFont got = QFontDialog::getFont(&ok, initial, nullptr);
    QVERIFY(!ok);
    // On cancel, getFont returns the initial font, not a default one.
    QCOMPARE(got, initial);
    QVERIFY(answer.unexpected().isEmpty());
}

void DialogAnswererTest::messageBoxButton_data()
{
    // An int, since exec() returns one and its result is compared with the row's value directly.
    QTest::addColumn<int>("button");
    QTest::newRow("Yes") << int(QMessageBox::Yes);
    QTest::newRow("No") << int(QMessageBox::No);
}

void DialogAnswererTest::messageBoxButton()
{
    QFETCH(int, button);
    DialogAnswerer answer;
    answer.pressButton(QMessageBox::StandardButton(button));
    QMessageBox box;
    box.setText(QStringLiteral("Question"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.exec(), button);
    QVERIFY(answer.unexpected().isEmpty());

    // The static convenience functions open the same kind of box.
    answer.pressButton(QMessageBox::Cancel);
    QCOMPARE(QMessageBox::question(nullptr, QStringLiteral("t"), QStringLiteral("q"),
                                   QMessageBox::Ok | QMessageBox::Cancel),
             QMessageBox::Cancel);
    QVERIFY(answer.unexpected().isEmpty());
}

void DialogAnswererTest::messageBoxRecordsItsLook()
{
    QWidget parent;
    DialogAnswerer answer;
    answer.pressButton(QMessageBox::Ok);
    QMessageBox box(&parent);
    box.setWindowTitle(QStringLiteral("Title"));
    box.setText(QStringLiteral("Text"));
    box.setInformativeText(QStringLiteral("More"));
    box.setIcon(QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    // The default differs from the button pressed, so that the two cannot be mixed up in the
    // record unnoticed.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();

    QCOMPARE(answer.messages().size(), 1);
    const DialogAnswerer::MessageInfo &info = answer.messages().first();
    QCOMPARE(info.title, QStringLiteral("Title"));
    QCOMPARE(info.text, QStringLiteral("Text"));
    QCOMPARE(info.informativeText, QStringLiteral("More"));
    QCOMPARE(info.icon, QMessageBox::Warning);
    QCOMPARE(info.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(info.defaultButton, QMessageBox::Cancel);
    // A QPointer turns null when its widget is destroyed, and the flag still tells then that the
    // box had a parent. Here the parent is alive, so both can be checked.
    QVERIFY(info.hadParent);
    QCOMPARE(info.parent.data(), &parent);
    QCOMPARE(answer.messageTitles(), QStringList{QStringLiteral("Title")});
    QCOMPARE(answer.messageTexts(), QStringList{QStringLiteral("Text")});
    QCOMPARE(answer.informativeTexts(), QStringList{QStringLiteral("More")});
}

void DialogAnswererTest::sameMessageBoxTwice()
{
    // A box shown again after its answer needs, and gets, a new one.
    DialogAnswerer answer;
    answer.pressButton(QMessageBox::Yes);
    answer.pressButton(QMessageBox::No);
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // The two answers differ, so that a first answer used twice would fail on the second exec().
    QCOMPARE(box.exec(), int(QMessageBox::Yes));
    QCOMPARE(box.exec(), int(QMessageBox::No));
    QVERIFY(answer.unexpected().isEmpty());
    // Messages are recorded per showing and not per box object.
    QCOMPARE(answer.messages().size(), 2);
}

void DialogAnswererTest::messageBoxClosed()
{
    DialogAnswerer answer;
    answer.closeMessage();
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Closing answers with the escape button, which is No here.
    QCOMPARE(box.exec(), int(QMessageBox::No));
    QVERIFY(answer.unexpected().isEmpty());
}

void DialogAnswererTest::unqueuedDialogIsRejected()
{
    DialogAnswerer answer;
    QMessageBox box;
    box.setText(QStringLiteral("Nobody asked"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    const int result = box.exec();
    // Only Yes is ruled out: what matters is that a rejected question never counts as agreed to.
    QVERIFY(result != QMessageBox::Yes);
    QCOMPARE(answer.unexpected(), QStringList{QStringLiteral("QMessageBox")});
    // The rejected box is recorded with its text as well, so that a failing test can tell what was
    // asked.
    QCOMPARE(answer.messageTexts(), QStringList{QStringLiteral("Nobody asked")});
}

void DialogAnswererTest::wrongKindKeepsTheAnswer()
{
    DialogAnswerer answer;
    answer.acceptFont(dejaVuSans(12));
    QMessageBox box;
    // The queue holds an answer for a font dialog only, so this box is rejected without using it
    // up.
    box.exec();
    QCOMPARE(answer.unexpected(), QStringList{QStringLiteral("QMessageBox")});
    QCOMPARE(answer.pending(), 1);
    bool ok = false;
    // Opens at 8 points and returns 12, which can only come from the answer kept in the queue.
    QCOMPARE(QFontDialog::getFont(&ok, dejaVuSans(8), nullptr).pointSize(), 12);
    QVERIFY(ok);
    QCOMPARE(answer.pending(), 0);
}

// The other two combinations need more than a path: fileDialogCancelled opens a missing file, and
// overwriteQuestionOfSaveDialog saves over an existing one.
void DialogAnswererTest::fileDialogs_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("exists");
    QTest::newRow("open an existing file") << false << true;
    QTest::newRow("save a new file") << true << false;
}

void DialogAnswererTest::fileDialogs()
{
    QFETCH(bool, save);
    QFETCH(bool, exists);
    QVERIFY(dir.isValid());
    // The row's name becomes the file name, as in "save a new file.vkf", so a row name must not
    // contain a slash.
    const QString path = dir.filePath(QStringLiteral("%1.vkf").arg(QTest::currentDataTag()));
    // An empty file is enough, since the dialog checks only that it exists. It is closed at the
    // end of the block.
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QWidget parent;
    DialogAnswerer answer;
    answer.acceptFile(path);
    const QString filter = QStringLiteral("Font Files(*.vkf)");
    // No start directory is given; the path is absolute, so it holds wherever the dialog opens.
    const QString got = save ? QFileDialog::getSaveFileName(&parent, QStringLiteral("Where"), QString(), filter)
                             : QFileDialog::getOpenFileName(&parent, QStringLiteral("Where"), QString(), filter);
    QCOMPARE(got, path);
    QVERIFY(answer.unexpected().isEmpty());
    QCOMPARE(answer.fileDialogs().size(), 1);
    const DialogAnswerer::FileDialogInfo &info = answer.fileDialogs().first();
    QCOMPARE(info.title, QStringLiteral("Where"));
    QCOMPARE(info.nameFilters, QStringList{filter});
    QCOMPARE(info.acceptMode, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    QCOMPARE(info.parent.data(), &parent);
}

void DialogAnswererTest::fileDialogCancelled()
{
    DialogAnswerer answer;
    answer.cancelFile();
    // The static functions return an empty name when cancelled.
    QVERIFY(QFileDialog::getOpenFileName(nullptr, QString(), dir.path()).isEmpty());
    QVERIFY(answer.unexpected().isEmpty());

    // Cancelled with a name typed in: still no name.
    answer.cancelFile(dir.filePath(QStringLiteral("typed.vkf")));
    QVERIFY(QFileDialog::getSaveFileName(nullptr, QString(), dir.path()).isEmpty());
    QVERIFY(answer.unexpected().isEmpty());
    // Both cancel answers were used up, so the next one queued is for the dialog below.
    QCOMPARE(answer.pending(), 0);

    // A path the dialog refuses leaves it open: it is rejected, not hung on.
    answer.acceptFile(dir.filePath(QStringLiteral("missing.vkf")));
    QVERIFY(QFileDialog::getOpenFileName(nullptr, QString(), dir.path()).isEmpty());
    // Looks for the file dialog among the entries instead of comparing the whole list, since the
    // toolkit may open a message of its own about the missing file, and that is rejected and
    // recorded too.
    QVERIFY(answer.unexpected().contains(QStringLiteral("QFileDialog")));
}

void DialogAnswererTest::overwriteQuestionOfSaveDialog()
{
    const QString path = dir.filePath(QStringLiteral("existing.vkf"));
    {
        // The inner block closes the file before the dialog opens.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    DialogAnswerer answer;
    answer.acceptFile(path);
    // Queued second, because the question opens on top of the file dialog once the path is
    // accepted.
    answer.pressButton(QMessageBox::Yes);
    QCOMPARE(QFileDialog::getSaveFileName(nullptr, QString(), dir.path()), path);
    QVERIFY(answer.unexpected().isEmpty());
    // In order of opening: the file dialog comes first although the box nested in it closes before
    // it.
    QCOMPARE(answer.seen(), (QStringList{QStringLiteral("QFileDialog"), QStringLiteral("QMessageBox")}));
}

void DialogAnswererTest::errorMessageWindow()
{
    DialogAnswerer answer;
    // One answer for each of the two showings below, which leaves the queue empty for the last
    // window.
    answer.closeError();
    answer.closeError();
    // Shown before exec(), as the program does; the same window twice.
    QErrorMessage window;
    window.showMessage(QStringLiteral("First failure."));
    window.exec();
    // The answer must have hidden the window; otherwise the second message would not be a new
    // showing.
    QVERIFY(!window.isVisible());
    window.showMessage(QStringLiteral("Second failure."));
    window.exec();
    QCOMPARE(answer.errorTexts(),
             (QStringList{QStringLiteral("First failure."), QStringLiteral("Second failure.")}));
    QVERIFY(answer.unexpected().isEmpty());

    // A fresh window with nothing queued: it has to be closed all the same, or exec() would not
    // return.
    QErrorMessage other;
    other.showMessage(QStringLiteral("Unexpected."));
    other.exec();
    QCOMPARE(answer.unexpected(), QStringList{QStringLiteral("QErrorMessage")});
}

// The class with Q_OBJECT is declared in a source file, so the moc output has to be included here
// for its meta-object code to be built.
QTEST_MAIN(DialogAnswererTest)
#include "tst_dialoganswerer.moc"
