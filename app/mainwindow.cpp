#include "app/mainwindow.h"

#include "app/charbox.h"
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
    ui->charVL->addWidget(charBox);
    connect(charBox, &CharBox::mouseEvent, this, &MainWindow::exampleChanged);
    setUpScreenPreview();

    calcMaxCharSize();
    updateTable();
    optionsUpdated();
    charSelected(0, 1);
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
