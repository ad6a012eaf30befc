// The file at hand changed or deleted on disk by another program: the
// window says so, and a save asks before replacing the other version.

#include "ui_mainwindow.h"

#include "tests/support/dialoganswerer.h"
#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"
#include "tests/support/windowdriving.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString FormTitle = QStringLiteral("VKD612 Font Editor (Halvardix)");

void editPixel(MainWindowAccess &in)
{
    QTest::mousePress(in.charBox(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(in.charBox(), Qt::LeftButton, {}, QPoint(5, 5));
}

} // namespace

class FileWatchTest : public QObject
{
    Q_OBJECT

private slots:
    void otherProgram_data();
    void otherProgram();
};

void FileWatchTest::otherProgram_data()
{
    QTest::addColumn<QString>("other");   // what the other program does
    QTest::addColumn<QString>("title");   // the window's title after
    QTest::addColumn<QMessageBox::StandardButton>("answer"); // to the question of the save
    QTest::addColumn<bool>("written");    // whether the save wrote the editor's version

    // Qt puts the asterisk of a modified window where "[*]" stands, but windowTitle() returns the
    // text with that mark still in it. These titles therefore compare the same whether or not the
    // window is modified.
    const QString changed = QStringLiteral("font.vkf (changed by another program)[*] - ") + FormTitle;
    const QString deleted = QStringLiteral("font.vkf (deleted by another program)[*] - ") + FormTitle;
    const QString plain = QStringLiteral("font.vkf[*] - ") + FormTitle;
    QTest::newRow("rewritten, replaced") << QStringLiteral("write") << changed << QMessageBox::Save << true;
    QTest::newRow("rewritten, kept") << QStringLiteral("write") << changed << QMessageBox::Cancel << false;
    QTest::newRow("replaced by a rename") << QStringLiteral("rename") << changed << QMessageBox::Save << true;
    // NoButton stands for no question at all: the test then queues no answer and expects no
    // message. A deleted file leaves no other version for the save to replace.
    QTest::newRow("deleted: saved without a question")
        << QStringLiteral("delete") << deleted << QMessageBox::NoButton << true;
    QTest::newRow("the editor's own saves") << QStringLiteral("none") << plain << QMessageBox::NoButton << true;
}

void FileWatchTest::otherProgram()
{
    QFETCH(QString, other);
    QFETCH(QString, title);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("font.vkf"));
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    QVERIFY(in.saveFontFile(file));
    showActive(*window);
    pressCode(in, 'A');
    editPixel(in);
    // A save between the two edits makes the editor itself write the file again, so the "none" row
    // has a write that could be mistaken for another program's. The second edit leaves the later
    // save something to write.
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    editPixel(in);
    QVERIFY(window->isModified());

    // These bytes do not begin with "VKFT", so that prefix alone tells later whose version the
    // file holds.
    const QByteArray theirs("another program's version");
    if (other == QLatin1String("write")) {
        QVERIFY(writeFile(file, theirs));
    } else if (other == QLatin1String("rename")) {
        QVERIFY(writeFile(file + QStringLiteral(".new"), theirs));
        // QFile::rename() refuses a target that exists, whereas this call replaces it, as programs
        // do that write a new file and move it into place.
        QVERIFY(::rename(QFile::encodeName(file + QStringLiteral(".new")).constData(),
                         QFile::encodeName(file).constData()) == 0);
    } else if (other == QLatin1String("delete")) {
        QVERIFY(QFile::remove(file));
    }
    // The notice of a change comes through the event loop, so the title is polled. In the "none"
    // row it matches from the start.
    QTRY_COMPARE(window->windowTitle(), title);

    // The answer has to be queued before the key press, because the checks follow keyClick()
    // directly and the question must be over by then.
    DialogAnswerer answers;
    if (answer != QMessageBox::NoButton)
        answers.pressButton(answer);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.messages().size(), answer != QMessageBox::NoButton ? 1 : 0);
    if (answer != QMessageBox::NoButton) {
        QCOMPARE(answers.messages().first().text,
                 QStringLiteral("font.vkf was changed by another program after the editor last read or wrote it."));
        QCOMPARE(answers.messages().first().defaultButton, QMessageBox::Cancel);
    }
    QCOMPARE(readFile(file).startsWith("VKFT"), written);
    QCOMPARE(!window->isModified(), written);
    if (written) {
        // Its own save is no other program's change.
        QTest::qWait(200);
        // Compared once, after the wait: a retrying comparison would pass at once, before a late
        // notice could change the title.
        QCOMPARE(window->windowTitle(), QStringLiteral("font.vkf[*] - ") + FormTitle);
    } else {
        QCOMPARE(readFile(file), theirs);
        QCOMPARE(window->windowTitle(), title);
    }
}

QTEST_MAIN(FileWatchTest)
#include "tst_filewatch.moc"
