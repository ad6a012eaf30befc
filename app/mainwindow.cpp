#include "app/mainwindow.h"

#include "app/charbox.h"
#include "app/editorscrollarea.h"
#include "core/fontfile/exportsettings.h"
#include "core/fontfile/exportwarmer.h"
#include "core/fontfile/savepipeline.h"
#include "ui_mainwindow.h"

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui_MainWindow)
{
    vkf::keepExportHelpers(exportHelpers);
    setUpExportWarming();
    // Nothing to free yet: clearChars must find no image.
    for (CharEntry &entry : chars)
        entry.custom = false;
    clearChars();
    selectedChar = 32;

    ui->setupUi(this);
    formTitle = windowTitle();
    charBox = new CharBox();
    placeCharBox();
    connect(charBox, &CharBox::mouseEvent, this, &MainWindow::exampleChanged);
    connect(charBox, &CharBox::editStarted, this, &MainWindow::beginStroke);
    connect(charBox, &CharBox::editFinished, this, &MainWindow::endStroke);
    setUpEditorTools();
    ui->charListTW->installEventFilter(this);
    connect(ui->charListTW, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { followCurrentCell(row, column); });
    // A size typed digit by digit would refit every custom character to
    // each size on the way ("72" passes 7): the size counts once typed.
    ui->fontSizeSB->setKeyboardTracking(false);
    setUpHistory();
    setUpFileShortcuts();
    setAcceptDrops(true);
    setUpScreenPreview();

    calcMaxCharSize();
    updateTable();
    optionsUpdated();
    charSelected(0, 1);

    // The start-up state is what counts as saved until a save or a load.
    recordedPointSize = ui->fontSizeSB->value();
    savedHeader = recordedHeader();
}

void MainWindow::placeCharBox()
{
    // In a scroll area: a large cell scrolls instead of growing the window.
    editorArea = new EditorScrollArea(charBox);
    editorArea->setObjectName(QStringLiteral("charBoxSA"));
    ui->charVL->addWidget(editorArea);
}

MainWindow::~MainWindow()
{
    // The history is freed after the form: it must not report to a window
    // half gone.
    history.disconnect(this);
    // Nor may the table, which goes after the form's pointers.
    ui->charListTW->removeEventFilter(this);
    ui->charListTW->disconnect(this);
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
