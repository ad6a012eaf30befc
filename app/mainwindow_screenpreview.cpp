// The screen preview window and how the main window opens and feeds it.

#include "app/mainwindow.h"

#include "app/charselection.h"
#include "app/screenpreviewwindow.h"
#include "app/glypheditorview.h"
#include "app/tablecell.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QMenu>

void MainWindow::setUpScreenPreview()
{
    screenPreviewAction = new QAction(tr("Screen Preview"), this);
    screenPreviewAction->setShortcut(QKeySequence(Qt::Key_F5));
    addAction(screenPreviewAction);
    connect(screenPreviewAction, &QAction::triggered, this, &MainWindow::showScreenPreview);
    editor->addMenuAction(screenPreviewAction);

    // A menu of its own rather than the table's actions: an action in both
    // the window's and the table's list would make F5 ambiguous.
    ui->charListTW->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->charListTW, &QWidget::customContextMenuRequested, this, &MainWindow::showTableMenu);
}

void MainWindow::showTableMenu(const QPoint &position)
{
    // The code under the pointer, else the selected one.
    const auto *pressed = static_cast<const TableCell *>(ui->charListTW->itemAt(position));
    tableMenuCode = pressed && pressed->code >= 0 ? pressed->code : selection->code();
    enableLeaveOutActions(tableMenuCode);
    QMenu menu(this);
    menu.addAction(screenPreviewAction);
    menu.addAction(characterSetAction);
    menu.addSeparator();
    menu.addAction(leaveOutAction);
    menu.addAction(takeBackAction);
    menu.addAction(leaveOutRowAction);
    menu.addAction(takeBackRowAction);
    menu.addSeparator();
    menu.addAction(exportBdfAction);
    menu.addAction(exportBdfOneBitAction);
    menu.addAction(readSheetAction);
    menu.exec(ui->charListTW->viewport()->mapToGlobal(position));
}

ScreenPreviewWindow *MainWindow::makeScreenPreview()
{
    if (!screenPreview) {
        screenPreview = new ScreenPreviewWindow(doc, this);
        screenPreview->setObjectName(QStringLiteral("screenPreviewWindow"));
        // Saving, quitting and F5 work from the preview as from the window.
        for (const char *name : {"saveAction", "saveAsAction", "loadAction", "quitAction"}) {
            if (auto *action = findChild<QAction *>(QLatin1String(name)))
                screenPreview->addAction(action);
        }
        screenPreview->addAction(screenPreviewAction);
        screenPreview->addAction(characterSetAction);
        screenPreview->placeBeside(this);
    }
    return screenPreview;
}

void MainWindow::showScreenPreview()
{
    makeScreenPreview();
    screenPreview->show();
    screenPreview->raise();
    screenPreview->activateWindow();
}
