// The character set window, and the table's menu entries that leave codes
// out of the file or take them back.

#include "app/mainwindow.h"

#include "app/charactersetwindow.h"
#include "app/glypheditorview.h"
#include "app/screenpreviewwindow.h"
#include "app/waitcursor.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QPlainTextEdit>

namespace {

// Must match the ten codes the table puts in a row, because rowOfCode works out rows by arithmetic
// and never asks the table.
constexpr int CodesPerRow = 10;

} // namespace

// Needs the editor to exist already, since the action also joins the editor's menu. The same
// action object later goes to the character set window.
void MainWindow::setUpCharacterSet()
{
    characterSetAction = new QAction(tr("Character Set"), this);
    characterSetAction->setObjectName(QStringLiteral("characterSetAction"));
    characterSetAction->setShortcut(QKeySequence(Qt::Key_F6));
    addAction(characterSetAction);
    connect(characterSetAction, &QAction::triggered, this, &MainWindow::showCharacterSet);
    editor->addMenuAction(characterSetAction);
    setUpLeaveOutActions();
}

void MainWindow::showCharacterSet()
{
    // Built on the first call only. Later calls just show the same window again and bring it to
    // the front.
    if (!characterSet) {
        // The preview's text as it shows it, stored or typed.
        const auto previewText = [this] {
            // Runs whenever the character set window asks for the text, not here. It makes the
            // preview window if there is none yet, so the text can be had without the preview ever
            // being shown.
            const auto *text = makeScreenPreview()->findChild<QPlainTextEdit *>(
                QStringLiteral("previewTextTE"));
            return text ? text->toPlainText() : QString();
        };
        characterSet = new CharacterSetWindow(doc, previewText, this);
        characterSet->setObjectName(QStringLiteral("characterSetWindow"));
        // The actions are found by the object names given where they were made, and a name that
        // finds nothing is skipped. Sharing them lets their shortcuts work while the character set
        // window is the active one.
        for (const char *name : {"saveAction", "saveAsAction", "loadAction", "quitAction",
                                 "undoAction", "redoAction"}) {
            if (auto *action = findChild<QAction *>(QLatin1String(name)))
                characterSet->addAction(action);
        }
        characterSet->addAction(screenPreviewAction);
        characterSet->addAction(characterSetAction);
    }
    characterSet->show();
    characterSet->raise();
    characterSet->activateWindow();
}

void MainWindow::setUpLeaveOutActions()
{
    // Builds one of four entries that differ only in two captured flags: row picks the pressed
    // code or its whole row, leaveOut picks the direction.
    const auto action = [this](const QString &text, const char *name, const QString &tip,
                               bool row, bool leaveOut) {
        auto *made = new QAction(text, this);
        made->setObjectName(QLatin1String(name));
        made->setStatusTip(tip);
        made->setToolTip(tip);
        connect(made, &QAction::triggered, this, [this, row, leaveOut] {
            // tableMenuCode is read when the entry is chosen, not when it is made, so the four
            // actions serve whichever cell was pressed last.
            if (!doc->inRange(tableMenuCode))
                return;
            QList<int> codes;
            for (int code : row ? rowOfCode(tableMenuCode) : QList<int>{tableMenuCode}) {
                // Only what changes: a code that holds nothing stays as it is.
                if (leaveOut ? !doc->isLeftOut(code) && !doc->isMissing(code) : doc->isLeftOut(code))
                    codes << code;
            }
            // Without a code to change, the document is not called at all.
            if (codes.isEmpty())
                return;
            // A stroke still open in the editor is closed first, so that this change follows it
            // instead of falling inside it.
            editor->endStroke();
            const WaitCursor waiting(this);
            doc->setLeftOut(codes, leaveOut);
        });
        return made;
    };
    leaveOutAction = action(tr("Leave Out of the File"), "leaveOutAction",
                            tr("Save this code as an empty record, not measured for the cell"),
                            false, true);
    takeBackAction = action(tr("Take Back Into the File"), "takeBackAction",
                            tr("Save this code's character again"), false, false);
    leaveOutRowAction = action(tr("Leave Out This Row"), "leaveOutRowAction",
                               tr("Save the codes of this row as empty records"), true, true);
    takeBackRowAction = action(tr("Take Back This Row"), "takeBackRowAction",
                               tr("Save the characters of this row again"), true, false);
}

QList<int> MainWindow::rowOfCode(int code) const
{
    // The table's rows are ten codes from the start of the range.
    const FontSettings &s = doc->settings();
    // Integer division drops the place within the row: with a start of 32, code 57 gives 25 / 10 *
    // 10 = 20, so its row begins at 52. The code must not lie below the start, as callers check
    // with inRange.
    const int first = s.startChar + (code - s.startChar) / CodesPerRow * CodesPerRow;
    QList<int> codes;
    // The end of the range is exclusive, so the last row may be short: a row from 52 with an end
    // of 55 holds 52, 53 and 54.
    for (int each = first; each < qMin(first + CodesPerRow, s.endChar); ++each)
        codes << each;
    return codes;
}

void MainWindow::enableLeaveOutActions(int code)
{
    // A code outside the range gets an empty row, which leaves both flags false and disables all
    // four entries.
    const bool inRange = doc->inRange(code);
    bool rowKeeps = false;
    bool rowLeavesOut = false;
    for (int each : inRange ? rowOfCode(code) : QList<int>()) {
        // The same tests as the entries apply when they run, so an enabled row entry has at least
        // one code to change. A mixed row enables both directions.
        rowKeeps = rowKeeps || (!doc->isLeftOut(each) && !doc->isMissing(each));
        rowLeavesOut = rowLeavesOut || doc->isLeftOut(each);
    }
    // A code that is missing and not left out enables neither single entry.
    leaveOutAction->setEnabled(inRange && !doc->isLeftOut(code) && !doc->isMissing(code));
    takeBackAction->setEnabled(inRange && doc->isLeftOut(code));
    leaveOutRowAction->setEnabled(rowKeeps);
    takeBackRowAction->setEnabled(rowLeavesOut);
}
