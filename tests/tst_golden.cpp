// The form's generated header, which windowaccess.h includes.
#include "ui_mainwindow.h"

#include "app/charbox.h"
#include "app/mainwindow.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/testfonts.h"
#include "tests/support/windowaccess.h"

#include <QAbstractButton>
#include <QAction>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The undo history's step texts and its index. The only look inside the
// window: everything else goes through its controls.
struct History
{
    QStringList texts;
    int index = 0;
};

History historyOf(MainWindow &window)
{
    const QUndoStack &stack = *window.document()->history();
    History history;
    for (int i = 0; i < stack.count(); ++i)
        history.texts << stack.text(i);
    history.index = stack.index();
    return history;
}

bool recordingGolden()
{
    return qgetenv("VKF_RECORD_GOLDEN") == "1";
}

QString goldenPath(const QString &session)
{
    return QStringLiteral(GOLDEN_DIR "/%1.txt").arg(session);
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

// Plays the steps of one session on a window, a line of what the user can
// tell after each. A step is a verb and its words:
//   font sans|serif SIZE [keep|overwrite]   the font dialog, then the question
//   click NAME                              a button or check box
//   set NAME VALUE                          a spin box
//   type NAME TEXT                          a spin box's text, then Enter
//   select CODE [ok|cancel]                 a press on the code's cell
//   darken X Y, lighten X Y                 a click of the editor's pixel
//   drag X1 Y1 X2 Y2                        a left drag across the editor
//   action NAME                             one of the window's actions
//   saveas FILE                             Save... with its dialog
//   save                                    the save key
//   load FILE [save|discard|cancel]         Load... with its dialog
//   open FILE [save|discard|cancel]         a file opened from outside
//   refuse truncated|magic|short [answer]   a bad copy of the file at hand opened
class SessionPlayer
{
public:
    SessionPlayer(MainWindow &window, const QString &folder) : window(window), folder(folder) {}

    QStringList lines;

    void recordStart() { record(QStringLiteral("start"), QStringList()); }

    void play(const QString &step)
    {
        const QStringList words = step.split(QLatin1Char(' '));
        const QString &verb = words.first();
        DialogAnswerer answers;
        saved.clear();
        if (verb == QLatin1String("font"))
            chooseFont(answers, words);
        else if (verb == QLatin1String("click"))
            click(words.value(1));
        else if (verb == QLatin1String("set"))
            setValue(words.value(1), words.value(2).toInt());
        else if (verb == QLatin1String("type"))
            typeValue(words.value(1), words.value(2));
        else if (verb == QLatin1String("select"))
            select(answers, words.value(1).toInt(), words.value(2));
        else if (verb == QLatin1String("darken") || verb == QLatin1String("lighten"))
            editPixel(verb == QLatin1String("darken") ? Qt::LeftButton : Qt::RightButton,
                      words.value(1).toInt(), words.value(2).toInt());
        else if (verb == QLatin1String("drag"))
            drag(QPoint(words.value(1).toInt(), words.value(2).toInt()),
                 QPoint(words.value(3).toInt(), words.value(4).toInt()));
        else if (verb == QLatin1String("action"))
            trigger(words.value(1));
        else if (verb == QLatin1String("saveas"))
            saveAs(answers, words.value(1));
        else if (verb == QLatin1String("save"))
            save(answers);
        else if (verb == QLatin1String("load") || verb == QLatin1String("open"))
            load(answers, verb == QLatin1String("load"), words.value(1), words.value(2));
        else if (verb == QLatin1String("refuse"))
            refuse(answers, words.value(1), words.value(2));
        else
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(answers.unexpected().isEmpty(),
                 qPrintable(step + QStringLiteral(": unexpected ") + answers.unexpected().join(", ")
                            + QStringLiteral(" among ") + answers.seen().join(", ")));
        QVERIFY2(answers.pending() == 0, qPrintable(step + QStringLiteral(": a dialog did not open")));
        record(step, answers.errorTexts());
    }

private:
    template<typename T>
    T *child(const QString &name)
    {
        T *found = window.findChild<T *>(name);
        if (!found)
            qWarning("no %s in the window", qPrintable(name));
        return found;
    }

    QString selectedText()
    {
        const auto *label = child<QLabel>(QStringLiteral("selectedL"));
        return label ? label->text() : QStringLiteral("(no selection label)");
    }

    void record(const QString &step, const QStringList &errors)
    {
        const History history = historyOf(window);
        const QString modified = window.isModified() ? QStringLiteral("yes") : QStringLiteral("no");
        QString line = QStringLiteral("%1 | modified %2 | history %3 of [%4] | %5")
                           .arg(step, modified)
                           .arg(history.index)
                           .arg(history.texts.join(QStringLiteral(", ")), selectedText());
        if (!saved.isEmpty()) {
            const QByteArray bytes = readBytes(saved);
            line += QStringLiteral(" | %1: %2 bytes, sha256 %3")
                        .arg(QFileInfo(saved).fileName())
                        .arg(bytes.size())
                        .arg(QString::fromLatin1(
                            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        }
        for (QString error : errors)
            line += QStringLiteral(" | error: ") + error.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << line;
    }

    static QMessageBox::StandardButton answerOf(const QString &word)
    {
        if (word == QLatin1String("save"))
            return QMessageBox::Save;
        if (word == QLatin1String("discard"))
            return QMessageBox::Discard;
        if (word == QLatin1String("cancel"))
            return QMessageBox::Cancel;
        if (word == QLatin1String("ok"))
            return QMessageBox::Ok;
        if (word == QLatin1String("overwrite"))
            return QMessageBox::Yes;
        if (word == QLatin1String("keep"))
            return QMessageBox::No;
        return QMessageBox::NoButton;
    }

    void chooseFont(DialogAnswerer &answers, const QStringList &words)
    {
        const QString family = words.value(1) == QLatin1String("serif")
                                   ? QStringLiteral("DejaVu Serif")
                                   : QStringLiteral("DejaVu Sans");
        answers.acceptFont(bookFont(family, words.value(2).toInt()));
        if (words.size() > 3)
            answers.pressButton(answerOf(words.value(3)));
        click(QStringLiteral("fontSelectionPB"));
    }

    void click(const QString &name)
    {
        auto *button = child<QAbstractButton>(name);
        QVERIFY(button);
        button->click();
    }

    void setValue(const QString &name, int value)
    {
        auto *box = child<QSpinBox>(name);
        QVERIFY(box);
        box->setValue(value);
    }

    void typeValue(const QString &name, const QString &text)
    {
        auto *box = child<QSpinBox>(name);
        QVERIFY(box);
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // The cell of code, found by the row labels the user reads.
    QTableWidgetItem *cellOf(int code)
    {
        auto *table = child<QTableWidget>(QStringLiteral("charListTW"));
        if (!table)
            return nullptr;
        for (int row = 0; row < table->rowCount(); ++row) {
            const QTableWidgetItem *label = table->item(row, 0);
            const int rowStart = label ? label->text().section(QLatin1Char(' '), 0, 0).toInt() : -1;
            if (rowStart >= 0 && code >= rowStart && code < rowStart + 10)
                return table->item(row, code - rowStart + 1);
        }
        return nullptr;
    }

    void select(DialogAnswerer &answers, int code, const QString &answer)
    {
        QTableWidgetItem *cell = cellOf(code);
        QVERIFY2(cell, qPrintable(QStringLiteral("%1 not in the table").arg(code)));
        if (!answer.isEmpty())
            answers.pressButton(answerOf(answer));
        auto *table = cell->tableWidget();
        table->scrollToItem(cell);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(cell).center());
    }

    static QPoint pixelCentre(int x, int y)
    {
        // The editor shows ten screen pixels a glyph pixel at start.
        return QPoint(10 * x + 5, 10 * y + 5);
    }

    void editPixel(Qt::MouseButton button, int x, int y)
    {
        auto *box = window.findChild<CharBox *>();
        QVERIFY(box);
        // Released at once: the editor repeats a held button on its timer.
        QTest::mousePress(box, button, {}, pixelCentre(x, y));
        QTest::mouseRelease(box, button, {}, pixelCentre(x, y));
    }

    void drag(QPoint from, QPoint to)
    {
        auto *box = window.findChild<CharBox *>();
        QVERIFY(box);
        QTest::mousePress(box, Qt::LeftButton, {}, pixelCentre(from.x(), from.y()));
        QTest::mouseMove(box, pixelCentre(to.x(), to.y()));
        QTest::mouseRelease(box, Qt::LeftButton, {}, pixelCentre(to.x(), to.y()));
    }

    void trigger(const QString &name)
    {
        auto *action = child<QAction>(name);
        QVERIFY(action);
        action->trigger();
    }

    void saveAs(DialogAnswerer &answers, const QString &name)
    {
        const QString path = folder + QLatin1Char('/') + name;
        answers.acceptFile(path);
        if (QFile::exists(path))
            answers.pressButton(QMessageBox::Yes); // the dialog's "replace?"
        click(QStringLiteral("exportPB"));
        fileAtHand = saved = path;
    }

    void save(DialogAnswerer &answers)
    {
        if (fileAtHand.isEmpty()) {
            fileAtHand = folder + QStringLiteral("/final.vkf");
            answers.acceptFile(fileAtHand);
        }
        trigger(QStringLiteral("saveAction"));
        saved = fileAtHand;
    }

    // Queues the answer to "save changes first?", and the save dialog that
    // a save without a file at hand opens.
    void answerChanges(DialogAnswerer &answers, const QString &answer)
    {
        if (answer.isEmpty())
            return;
        answers.pressButton(answerOf(answer));
        if (answer != QLatin1String("save"))
            return;
        if (fileAtHand.isEmpty()) {
            fileAtHand = folder + QStringLiteral("/final.vkf");
            answers.acceptFile(fileAtHand);
        }
        saved = fileAtHand;
    }

    void load(DialogAnswerer &answers, bool throughDialog, const QString &name,
              const QString &answer)
    {
        const QString path = folder + QLatin1Char('/') + name;
        if (throughDialog)
            answers.acceptFile(path);
        answerChanges(answers, answer);
        if (throughDialog)
            click(QStringLiteral("loadPB"));
        else
            window.openFile(path);
        if (answer != QLatin1String("cancel"))
            fileAtHand = path;
    }

    void refuse(DialogAnswerer &answers, const QString &kind, const QString &answer)
    {
        QByteArray bytes = readBytes(fileAtHand);
        QVERIFY2(bytes.size() > 100, "no file at hand to spoil");
        if (kind == QLatin1String("truncated"))
            bytes.chop(bytes.size() / 3);
        else if (kind == QLatin1String("magic"))
            bytes[0] = 'X';
        else if (kind == QLatin1String("short"))
            bytes.truncate(10);
        else
            QFAIL(qPrintable(QStringLiteral("unknown refusal: ") + kind));
        const QString path = folder + QLatin1Char('/') + kind + QStringLiteral(".vkf");
        QVERIFY(writeBytes(path, bytes));
        answerChanges(answers, answer);
        if (answer != QLatin1String("cancel"))
            answers.closeError();
        window.openFile(path);
    }

    MainWindow &window;
    QString folder;
    QString fileAtHand; // as the test knows it from its own saves and loads
    QString saved; // by the step being played
};

} // namespace

class GoldenTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sessions_data();
    void sessions();
};

void GoldenTest::initTestCase()
{
    QVERIFY(fontHas(dejaVuSans(8), 'A'));
    QVERIFY(fontHas(bookFont(QStringLiteral("DejaVu Serif"), 8), 'A'));
    // The codes the blank characters are made for.
    QVERIFY(!fontHas(dejaVuSans(8), 128));
    QVERIFY(!fontHas(dejaVuSans(8), 135));
}

void GoldenTest::sessions_data()
{
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("options") << QStringList{
        "font sans 8",
        "click antialiasCB",
        "click mergeAACB",
        "click darkenCB",
        "saveas options.vkf",
        "click darkenCB",
        "click proportionalCB",
        "click centerCB",
        // Merge goes off with anti-aliasing, and cannot be checked without it.
        "click antialiasCB",
        "click mergeAACB",
        "click antialiasCB",
        "click centerCB",
        "click proportionalCB",
    };
    // The first save through the save key's dialog; a trim back at its
    // saved value leaves the window unmodified.
    QTest::newRow("trims-and-spacing") << QStringList{
        "font sans 10",
        "set TrimTopSB 1",
        "set TrimBottomSB 2",
        "set TrimLeftSB 1",
        "set TrimRightSB 99",
        "set spaceRightSB 2",
        "set spaceBelowSB 3",
        "save",
        "set TrimTopSB 0",
        "set TrimTopSB 1",
        "set spaceBelowSB 0",
        "click centerCB",
    };
    // Undo selects the character it changes; undo and redo across a save.
    QTest::newRow("pixel-edits") << QStringList{
        "font sans 8",
        "select 65",
        "darken 1 1",
        "darken 1 1",
        "lighten 1 1",
        "select 103",
        "darken 0 8",
        "action undoAction",
        "action undoAction",
        "action redoAction",
        "saveas edits.vkf",
        "action undoAction",
        "action redoAction",
        "darken 4 4",
        "click revertPB",
        "action undoAction",
    };
    // Every operation on the whole glyph, copy and paste, and painting levels.
    QTest::newRow("glyph-actions") << QStringList{
        "font sans 8",
        "select 65",
        "action clearCharAction",
        "action invertCharAction",
        "action shiftUpAction",
        "action shiftDownAction",
        "action shiftLeftAction",
        "action shiftRightAction",
        "select 70",
        "action flipHorizontalAction",
        "action flipVerticalAction",
        "select 66",
        "action copyCharAction",
        "select 67",
        "action pasteCharAction",
        "action inkLevel7Action",
        "drag 0 0 6 8",
        "action inkLevel0Action",
        "drag 2 0 2 8",
        "action stepModeAction",
        "darken 3 3",
        "click revertPB",
        "action undoAction",
        "action undoAction",
        "saveas glyphs.vkf",
    };
    // Width changes of one character merge into one step.
    QTest::newRow("proportional-widths") << QStringList{
        "font sans 8",
        "click proportionalCB",
        "select 65",
        "darken 3 3",
        "set custCharPropWidthSB 4",
        "set custCharPropWidthSB 3",
        "select 105",
        "darken 0 0",
        "set custCharPropWidthSB 99",
        "action undoAction",
        "select 65",
        "click proportionalCB",
        "saveas widths.vkf",
        "click proportionalCB",
        "set custCharPropWidthSB 6",
    };
    // DejaVu Sans lacks 127 to 159; the rows of 130 to 159 show with empty rows only.
    QTest::newRow("blank-characters") << QStringList{
        "font sans 8",
        "set endSB 170",
        "set startSB 120",
        "select 128 cancel",
        "select 128 ok",
        "darken 2 2",
        "click showAllCB",
        "select 135 ok",
        "click proportionalCB",
        "set custCharPropWidthSB 3",
        "action undoAction",
        "action undoAction",
        "click showAllCB",
        "action redoAction",
        "saveas blank.vkf",
        "click revertPB",
    };
    // Both answers about the custom characters, and the choices undone.
    QTest::newRow("font-change") << QStringList{
        "font sans 8",
        "select 65",
        "darken 1 1",
        "select 66",
        "darken 2 2",
        "font serif 11 keep",
        "select 67",
        "darken 0 0",
        "font sans 9 overwrite",
        "action undoAction",
        "action undoAction",
        "action redoAction",
        "saveas fonts.vkf",
        "font serif 8 keep",
    };
    // Sizes stepped, undone and typed.
    QTest::newRow("point-size") << QStringList{
        "font sans 8",
        "select 103",
        "darken 2 2",
        "darken 0 0",
        "set fontSizeSB 6",
        "set fontSizeSB 12",
        "action undoAction",
        "action undoAction",
        "action redoAction",
        "type fontSizeSB 10",
        "saveas sizes.vkf",
        "set fontSizeSB 9",
        "set fontSizeSB 10",
    };
    // The one session over a few hundred codes; a custom character left
    // outside the range, and a start set beyond the end.
    QTest::newRow("range") << QStringList{
        "font sans 8",
        "select 65",
        "darken 1 1",
        "set endSB 600",
        "set startSB 70",
        "select 300",
        "darken 0 0",
        "action undoAction",
        "action undoAction",
        "action redoAction",
        "set startSB 32",
        "saveas range.vkf",
        "set endSB 200",
        "set endSB 600",
        "set startSB 700",
    };
    // The save key, Load... and opened files with every answer about the
    // unsaved changes.
    QTest::newRow("save-and-load") << QStringList{
        "font sans 8",
        "click antialiasCB",
        "select 65",
        "darken 1 1",
        "saveas first.vkf",
        "darken 2 2",
        "save",
        "lighten 2 2",
        "saveas second.vkf",
        "darken 5 5",
        "load first.vkf discard",
        "select 66",
        "darken 0 0",
        "open second.vkf cancel",
        "open second.vkf save",
        "action undoAction",
        "darken 3 3",
        "save",
        "load first.vkf",
    };
    // Refused files leave the window as it was.
    QTest::newRow("refused-files") << QStringList{
        "font sans 8",
        "select 65",
        "darken 1 1",
        "saveas good.vkf",
        "refuse truncated",
        "darken 0 0",
        "refuse magic discard",
        "refuse short cancel",
        "action undoAction",
        "refuse short",
    };
}

// Each session's lines against those recorded before: what the file would
// hold, whether the window counts as modified, the history and the selection.
void GoldenTest::sessions()
{
    QFETCH(QStringList, steps);
    const QString session = QString::fromLatin1(QTest::currentDataTag());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    auto window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    SessionPlayer player(*window, folder.path());
    player.recordStart();
    for (const QString &step : std::as_const(steps)) {
        player.play(step);
        if (QTest::currentTestFailed()) {
            qInfo("%s", qPrintable(player.lines.join(QLatin1Char('\n'))));
            return;
        }
    }
    // Every session ends with a file to compare.
    player.play(QStringLiteral("save"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!window->isModified());
    QVERIFY(window->close());

    const QString path = goldenPath(session);
    if (recordingGolden()) {
        QVERIFY(writeBytes(path, player.lines.join(QLatin1Char('\n')).toUtf8() + '\n'));
        qInfo("recorded %s", qPrintable(path));
        return;
    }
    const QStringList golden = readLines(path);
    QVERIFY2(!golden.isEmpty(),
             qPrintable(path + QStringLiteral(" is missing: record it with VKF_RECORD_GOLDEN=1")));
    for (int i = 0; i < qMax(golden.size(), player.lines.size()); ++i) {
        const QString expected = golden.value(i, QStringLiteral("(no line)"));
        const QString actual = player.lines.value(i, QStringLiteral("(no line)"));
        QVERIFY2(expected == actual,
                 qPrintable(QStringLiteral("%1, line %2 differs:\n  expected: %3\n  actual:   %4")
                                .arg(QFileInfo(path).fileName())
                                .arg(i + 1)
                                .arg(expected, actual)));
    }
}

QTEST_MAIN(GoldenTest)
#include "tst_golden.moc"
