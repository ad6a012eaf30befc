#include "app/mainwindow.h"

#include "app/charbox.h"
#include "app/editorscrollarea.h"
#include "core/fontfile/vkfexport.h"
#include "ui_mainwindow.h"

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui_MainWindow)
{
    vkf::keepExportHelpers(exportHelpers);
    // Nothing to free yet: clearChars must find no image.
    for (CharEntry &entry : chars)
        entry.custom = false;
    clearChars();
    selectedChar = 32;

    ui->setupUi(this);
    charBox = new CharBox();
    placeCharBox();
    connect(charBox, &CharBox::mouseEvent, this, &MainWindow::exampleChanged);

    calcMaxCharSize();
    updateTable();
    optionsUpdated();
    charSelected(0, 1);
}

void MainWindow::placeCharBox()
{
    // In a scroll area: a large cell scrolls instead of growing the window.
    auto *area = new EditorScrollArea(charBox);
    area->setObjectName(QStringLiteral("charBoxSA"));
    ui->charVL->addWidget(area);
}

MainWindow::~MainWindow()
{
    clearChars();
    delete ui;
}

void MainWindow::clearChars()
{
    for (CharEntry &entry : chars) {
        if (entry.custom && entry.image)
            delete entry.image;
        entry.custom = false;
        entry.image = nullptr;
        entry.width = -1;
    }
}
