// The screen preview window and how the main window opens and feeds it.

#include "app/mainwindow.h"

#include "app/screenpreviewwindow.h"
#include "core/fontfile/vkfexport.h"
#include "core/lcd/unsavedfont.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QMenu>

void MainWindow::setUpScreenPreview()
{
    screenPreviewAction = new QAction(tr("Screen Preview"), this);
    screenPreviewAction->setShortcut(QKeySequence(Qt::Key_F5));
    addAction(screenPreviewAction);
    connect(screenPreviewAction, &QAction::triggered, this, &MainWindow::showScreenPreview);

    // A menu of its own rather than the table's actions: an action in both
    // the window's and the table's list would make F5 ambiguous.
    ui->charListTW->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->charListTW, &QWidget::customContextMenuRequested, this, &MainWindow::showTableMenu);
}

void MainWindow::showTableMenu(const QPoint &position)
{
    QMenu menu(this);
    menu.addAction(screenPreviewAction);
    menu.exec(ui->charListTW->viewport()->mapToGlobal(position));
}

void MainWindow::showScreenPreview()
{
    if (!screenPreview) {
        screenPreview = new ScreenPreviewWindow([this](QString *why) { return fontAsSaved(why); }, this);
        screenPreview->setObjectName(QStringLiteral("screenPreviewWindow"));
        connect(this, &MainWindow::charactersChanged, screenPreview, &ScreenPreviewWindow::fontChanged);
    }
    screenPreview->show();
    screenPreview->raise();
    screenPreview->activateWindow();
}

vkf::ExportSettings MainWindow::settingsAsSaved() const
{
    vkf::ExportSettings settings = exportSettings();
    // A save sets the font to the spin box's size first.
    settings.font.setPointSize(ui->fontSizeSB->value());
    settings.description = settings.font.toString();
    return settings;
}

std::unique_ptr<ScreenFont> MainWindow::fontAsSaved(QString *why) const
{
    const vkf::ExportSettings settings = settingsAsSaved();
    switch (vkf::exportProblem(settings)) {
    case vkf::ExportProblem::NoCell:
        *why = tr("The font has no character in the selected range, so there is nothing to show.");
        return nullptr;
    case vkf::ExportProblem::CellTooLarge:
        *why = tr("The trimmed character cell is larger than 255 pixels and cannot be shown.");
        return nullptr;
    case vkf::ExportProblem::None:
        break;
    }
    return std::make_unique<UnsavedFont>(settings, chars);
}
