/*
 * Ties the form to one FontDocument and to the views that show it. A change in a settings control
 * goes to the document through setField(), and showSettings() then writes back what the document
 * made of it, with signals blocked so that the writing is not taken for another change. Signals of
 * the document keep the controls and the title up to date when a change comes from elsewhere, such
 * as Undo. setUp() builds the views before it connects them and fills them at the end; the
 * destructor cuts the connections before anything is deleted.
 */
#include "app/mainwindow.h"

#include "app/charactersetwindow.h"
#include "app/charbox.h"
#include "app/charselection.h"
#include "app/filewatch.h"
#include "app/fontchoice.h"
#include "app/chartableview.h"
#include "app/glypheditorview.h"
#include "app/metricspanel.h"
#include "app/screenpreviewwindow.h"
#include "app/waitcursor.h"
#include "core/document/autosaver.h"
#include "core/render/strikes.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>
#include <QToolTip>

#include <utility>

// Makes a document of its own and deletes it with the window. It has to exist before setUp(),
// which hands the pointer to the views.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui_MainWindow), doc(new FontDocument), ownsDocument(true)
{
    setUp();
}

// Shows a document that stays the caller's. It has to outlive the window, whose destructor still
// disconnects from it.
MainWindow::MainWindow(FontDocument *document, QWidget *parent)
    : QMainWindow(parent), ui(new Ui_MainWindow), doc(document), ownsDocument(false)
{
    setUp();
}

void MainWindow::setUp()
{
    ui->setupUi(this);
    // Read before the marker is added, because updateTitle() builds later titles from the plain
    // form title.
    formTitle = windowTitle();
    // The form's title, with a "*" once there are unsaved changes.
    setWindowTitle(formTitle + QStringLiteral("[*]"));
    selection = new CharSelection(this);

    GlyphEditorWidgets editorWidgets;
    editorWidgets.box = ui->groupBox_2;
    editorWidgets.place = ui->charVL;
    editorWidgets.widthBox = ui->custCharPropWidthSB;
    editorWidgets.revertButton = ui->revertPB;
    editorWidgets.hintLabel = ui->label_18;
    editorWidgets.selectedLabel = ui->selectedL;
    editor = new GlyphEditorView(doc, selection, editorWidgets, this);

    MetricsLabels labels;
    labels.font = ui->fontL;
    labels.charSize = ui->charSizeL;
    labels.lcdSizeCaption = ui->lcdSizeLabelL;
    labels.lcdSize = ui->LCDSizeL;
    labels.bordersLeftRight = ui->borders1L;
    labels.bordersTopBottom = ui->borders2L;
    metrics = new MetricsPanel(doc, labels, this);

    table = new CharTableView(doc, selection, ui->charListTW, ui->showAllCB, this);

    bindSettings();
    setUpHistory();
    setUpFileShortcuts();
    setUpBitmapFontActions();
    setAcceptDrops(true);
    setUpScreenPreview();
    setUpCharacterSet();
    saver = new Autosaver(doc, recovery::defaultFolder(), this);
    saver->setObjectName(QStringLiteral("autosaver"));
    fileWatch = new FileWatch(this);
    // Connected ahead of updateTitle(). Slots run in the order of their connection, so the watch
    // has turned to the new file before the title asks for its state.
    connect(doc, &FontDocument::fileNameChanged, fileWatch, &FileWatch::track);
    connect(fileWatch, &FileWatch::stateChanged, this, &MainWindow::updateTitle);

    connect(doc, &FontDocument::modifiedChanged, this, [this](bool modified) {
        // Only a title with the marker can show it.
        if (windowTitle().contains(QLatin1String("[*]")))
            setWindowModified(modified);
    });
    connect(doc, &FontDocument::fileNameChanged, this, &MainWindow::updateTitle);
    connect(doc, &FontDocument::charRestored, table, &CharTableView::showRestoredChar);
    connect(editor, &GlyphEditorView::stepRequested, table, &CharTableView::stepSelection);

    // The document may already have content when it comes from the caller, and no signal reports
    // what happened before the connections were made. So everything is shown once by hand.
    showSettings();
    metrics->showMetrics();
    table->updateTable();
    table->charSelected(0, 1);
    updateTitle();
}

MainWindow::~MainWindow()
{
    // The views go with the form; the document must not report to them.
    doc->disconnect(this);
    for (QObject *view : std::initializer_list<QObject *>{table, editor, metrics})
        doc->disconnect(view);
    // The test is needed: a null receiver stands for every receiver and would cut the document off
    // from all of them.
    if (screenPreview)
        doc->disconnect(screenPreview);
    if (characterSet)
        doc->disconnect(characterSet);
    // Closing moves the focus, and a number box then finishes its editing:
    // its signals must not reach a window half destroyed.
    for (QObject *control : findChildren<QObject *>())
        QObject::disconnect(control, nullptr, this, nullptr);
    // A document passed in by the caller is left alone.
    if (ownsDocument)
        delete doc;
    // This frees only the struct of pointers. The widgets are children of the window and go after
    // this body has run.
    delete ui;
}

int MainWindow::selectedChar() const
{
    return selection->code();
}

void MainWindow::bindSettings()
{
    using Field = FontDocument::Field;
    // One document change per user change; the controls then show what the
    // document settled on.
    const auto number = [this](QSpinBox *box, Field field) {
        // The document may settle on another value than the one sent, so the controls are read
        // back after each change. showSettings() blocks their signals, and the handler does not
        // call itself again.
        connect(box, &QSpinBox::valueChanged, this, [this, field](int value) {
            const WaitCursor waiting(this);
            doc->setField(field, value);
            showSettings();
        });
    };
    const auto option = [this](QCheckBox *box, Field field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            const WaitCursor waiting(this);
            doc->setField(field, on ? 1 : 0);
            showSettings();
        });
    };
    // A size typed digit by digit would refit every custom character to
    // each size on the way ("72" passes 7): the size counts once typed.
    ui->fontSizeSB->setKeyboardTracking(false);
    // The size has a way of its own, because its arrows follow the strikes of a font without
    // outlines.
    bindSizeBox();
    // The range stays at least one code long: the other end moves along,
    // and says so.
    const auto rangeEnd = [this](QSpinBox *box, Field field, QSpinBox *other, const char *note) {
        connect(box, &QSpinBox::valueChanged, this, [this, field, other, note](int value) {
            // showSettings() moves the other box silently, so the only way to notice is to compare
            // its value before and after. The user then gets the note right below the box that
            // moved, with its new value.
            const int before = other->value();
            const WaitCursor waiting(this);
            doc->setField(field, value);
            showSettings();
            if (other->value() != before)
                QToolTip::showText(other->mapToGlobal(QPoint(0, other->height())),
                                   tr(note).arg(other->value()), other);
        });
    };
    rangeEnd(ui->startSB, Field::Start, ui->endSB,
             QT_TR_NOOP("The end moved to %1, so that the range still ends after its start."));
    rangeEnd(ui->endSB, Field::End, ui->startSB,
             QT_TR_NOOP("The start moved to %1, so that the range still starts before its end."));
    option(ui->antialiasCB, Field::Antialias);
    option(ui->mergeAACB, Field::Merge);
    option(ui->darkenCB, Field::Sharpen);
    option(ui->proportionalCB, Field::Proportional);
    option(ui->centerCB, Field::Center);
    number(ui->TrimTopSB, Field::TrimTop);
    number(ui->TrimBottomSB, Field::TrimBottom);
    number(ui->TrimLeftSB, Field::TrimLeft);
    number(ui->TrimRightSB, Field::TrimRight);
    number(ui->spaceRightSB, Field::SpaceRight);
    number(ui->spaceBelowSB, Field::SpaceBelow);
    // The keys reach the focused box, which hands them to its field.
    for (QSpinBox *box : findChildren<QSpinBox *>())
        box->installEventFilter(this);
    connect(ui->fontSelectionPB, &QPushButton::clicked, this, &MainWindow::showFontSelection);
    connect(ui->exportPB, &QPushButton::clicked, this, &MainWindow::exportToFile);
    connect(ui->loadPB, &QPushButton::clicked, this, &MainWindow::loadFromFile);
    // Any of the two flags is enough. A new cell size counts as well, since the maximums of the
    // trim boxes come from it.
    connect(doc, &FontDocument::changed, this, [this](FontDocument::Changes what) {
        if (what & (FontDocument::SettingsChange | FontDocument::CellChange))
            showSettings();
    });
}

void MainWindow::bindSizeBox()
{
    QSpinBox *box = ui->fontSizeSB;
    // The form's own limits, kept before showSettings() first narrows the range to a font's
    // strikes; a font with outlines gets them back.
    sizeBoxMinimum = box->minimum();
    sizeBoxMaximum = box->maximum();
    // A size typed goes to the nearest strike; a step, to the next one.
    if (auto *field = box->findChild<QLineEdit *>())
        connect(field, &QLineEdit::textEdited, this, [this] { sizeTyped = true; });
    // Typing may end in the value the box already had, and then no valueChanged uses up the flag.
    // Without this reset the next step of the arrows would pass for a typed size.
    connect(box, &QSpinBox::editingFinished, this, [this] { sizeTyped = false; });
    connect(box, &QSpinBox::valueChanged, this, [this](int value) {
        // Reads the flag and clears it in one go, so one typed entry covers one change only.
        const int size = sizeForBox(value, std::exchange(sizeTyped, false));
        const WaitCursor waiting(this);
        doc->setField(FontDocument::Field::PointSize, size);
        showSettings();
    });
}

// Turns a step of the box into a step through the strikes. With strikes 8, 10 and 12 and a size of
// 10, the arrow up sends 11 and gives 12, and the arrow down sends 9 and gives 8. A typed 11 goes
// to the document unchanged, and so does any value when the font has no strike list. The list has
// to be in ascending order.
int MainWindow::sizeForBox(int value, bool typed)
{
    const QList<int> &sizes = fontStrikes();
    const int now = doc->settings().pointSize;
    if (typed || sizes.isEmpty() || value == now)
        return value;
    if (value > now) {
        for (int size : sizes) {
            if (size > now)
                return size;
        }
    } else {
        // Searched from the largest down, so the first strike below the current size is the
        // nearest one.
        for (auto size = sizes.crbegin(); size != sizes.crend(); ++size) {
            if (*size < now)
                return *size;
        }
    }
    // No strike lies further in that direction: the size stays.
    return now;
}

const QList<int> &MainWindow::fontStrikes()
{
    // The strikes are looked up again only when the font has changed, or as long as the remembered
    // font has no family. A font with outlines gets an empty list, which the callers take as no
    // restriction. The result refers to the member, so a later call after a font change replaces
    // its content.
    if (!(strikesFont == doc->currentFont()) || strikesFont.family().isEmpty()) {
        strikesFont = doc->currentFont();
        strikes = isBitmapOnly(strikesFont) ? strikeSizes(strikesFont) : QList<int>();
    }
    return strikes;
}

void MainWindow::showSettings()
{
    const FontSettings &s = doc->settings();
    // A maximum of -1 leaves the box's own limit in place. When one is given it goes first, as the
    // old limit could otherwise cut the new value.
    const auto showNumber = [](QSpinBox *box, int value, int maximum = -1) {
        const QSignalBlocker quiet(box);
        if (maximum >= 0)
            box->setMaximum(maximum);
        box->setValue(value);
    };
    const auto showOption = [](QCheckBox *box, bool on, bool enabled = true) {
        const QSignalBlocker quiet(box);
        box->setChecked(on);
        box->setEnabled(enabled);
    };
    {
        // A font without outlines has the sizes of its strikes alone.
        const QList<int> &sizes = fontStrikes();
        // A new range can move the box's value by itself. Blocked, that does not reach the
        // document as a size; the proper value is written right after this block.
        const QSignalBlocker quiet(ui->fontSizeSB);
        ui->fontSizeSB->setRange(sizes.isEmpty() ? sizeBoxMinimum : sizes.first(),
                                 sizes.isEmpty() ? sizeBoxMaximum : sizes.last());
    }
    showNumber(ui->fontSizeSB, s.pointSize);
    showNumber(ui->startSB, s.startChar);
    showNumber(ui->endSB, s.endChar);
    showOption(ui->antialiasCB, s.antialias);
    // Merge and sharpen act on the anti-aliased drawing only.
    showOption(ui->mergeAACB, s.merge, s.antialias);
    showOption(ui->darkenCB, s.sharpen, s.antialias);
    showOption(ui->proportionalCB, s.proportional);
    showOption(ui->centerCB, s.center);
    const int widthTrim = maxTrimFor(doc->maxCharWidth());
    const int heightTrim = maxTrimFor(doc->maxCharHeight());
    showNumber(ui->TrimTopSB, s.trims.top, heightTrim);
    showNumber(ui->TrimBottomSB, s.trims.bottom, heightTrim);
    showNumber(ui->TrimLeftSB, s.trims.left, widthTrim);
    showNumber(ui->TrimRightSB, s.trims.right, widthTrim);
    showNumber(ui->spaceRightSB, s.spaceRight);
    showNumber(ui->spaceBelowSB, s.spaceBelow);
}

namespace {

QList<QKeySequence> redoKeys()
{
    // Both usual keys, whatever the platform binds.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Redo);
    // A key the platform already binds is not added twice: where Ctrl+Y is bound, only
    // Ctrl+Shift+Z joins the list, and where both are, nothing does.
    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                    QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
        if (!keys.contains(key))
            keys << key;
    }
    return keys;
}

} // namespace

void MainWindow::setUpHistory()
{
    auto *undo = new QAction(tr("Undo"), this);
    undo->setObjectName(QStringLiteral("undoAction"));
    undo->setShortcuts(QKeySequence::keyBindings(QKeySequence::Undo));
    // A press still held is a step of its own, taken back first.
    connect(undo, &QAction::triggered, this, [this] {
        editor->endStroke();
        const WaitCursor waiting(this);
        doc->undo();
    });
    // Adding the action to the window is what makes its keys work, with no menu needed.
    addAction(undo);
    auto *redo = new QAction(tr("Redo"), this);
    redo->setObjectName(QStringLiteral("redoAction"));
    redo->setShortcuts(redoKeys());
    connect(redo, &QAction::triggered, this, [this] {
        // As for Undo, the held press is closed before the history moves, so its further edits do
        // not carry a stroke from before.
        editor->endStroke();
        const WaitCursor waiting(this);
        doc->redo();
    });
    addAction(redo);
}

void MainWindow::updateTitle()
{
    const QString &file = doc->fileName();
    if (file.isEmpty()) {
        // A new font, or one imported: no file to name yet.
        if (!windowFilePath().isEmpty()) {
            // Reached only when a file was named before; otherwise the title is left as it stands.
            // The marker goes into the title before setWindowModified(), which needs it there to
            // show the state.
            setWindowFilePath(QString());
            setWindowTitle(formTitle + QStringLiteral("[*]"));
            setWindowModified(doc->isModified());
        }
        return;
    }
    setWindowFilePath(file);
    QString name = QFileInfo(file).fileName();
    switch (fileWatch->state()) {
    case FileWatch::State::Changed:
        name = tr("%1 (changed by another program)").arg(name);
        break;
    case FileWatch::State::Deleted:
        name = tr("%1 (deleted by another program)").arg(name);
        break;
    case FileWatch::State::Unchanged:
        break;
    }
    // Both texts go in with a single arg() call, so a "%2" inside a file name is not taken for a
    // place to fill. A file "a.bin" gives "a.bin[*]" followed by the form's title.
    setWindowTitle(QStringLiteral("%1[*] - %2").arg(name, formTitle));
    setWindowModified(doc->isModified());
}

bool MainWindow::askOverwriteCustomChars()
{
    QMessageBox question;
    question.setText(tr("Overwrite Custom Characters?"));
    question.setInformativeText(tr("Do you wish to overwrite custom charcters with new font?"));
    question.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    question.setDefaultButton(QMessageBox::No);
    // Everything but Yes keeps the custom characters, closing the box included.
    return question.exec() == QMessageBox::Yes;
}

void MainWindow::showFontSelection()
{
    // The dialog takes over the mouse, so a press still held is closed before it opens.
    editor->endStroke();
    // The size the window shows, not the font's own.
    QFont initial = doc->currentFont();
    initial.setPointSize(doc->settings().pointSize);
    QFont chosen;
    // A cancelled dialog ends here, before the document has been touched.
    if (!chooseFontInDialog(this, initial, &chosen))
        return;
    // Without a custom character there is nothing to overwrite: go on as No does.
    const bool drop = doc->chars().hasCustom() && askOverwriteCustomChars();
    // Starts only after both questions, so that the wait cursor does not lie over a dialog the
    // user has to answer.
    const WaitCursor waiting(this);
    doc->chooseFont(chosen, drop);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+Z in a number box is the box's own only while its text is being
    // typed; else it takes back the last step, as everywhere else.
    if (event->type() == QEvent::ShortcutOverride) {
        // Null for an object that is no number box, and then field is null too and both tests
        // below fail.
        const auto *box = qobject_cast<QSpinBox *>(watched);
        const QLineEdit *field = box ? box->findChild<QLineEdit *>() : nullptr;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The override event asks whether the focused field claims the key. Swallowed here, the
        // question never reaches the field, nobody claims the key, and it goes to the window's
        // Undo action.
        if (field && key->matches(QKeySequence::Undo) && !field->isUndoAvailable())
            return true;
        // Ctrl+Y is asked for by itself, because redoKeys() binds it even where the platform does
        // not count it as Redo.
        if (field && (key->matches(QKeySequence::Redo) || key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y))
            && !field->isRedoAvailable())
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    fitToScreen();
    // The window handle may not exist before the window is shown, and this event comes with each
    // showing. The property makes sure that the connection is made once.
    if (windowHandle() && !property("followsScreen").toBool()) {
        setProperty("followsScreen", true);
        connect(windowHandle(), &QWindow::screenChanged, this, &MainWindow::fitToScreen);
    }
}

void MainWindow::fitToScreen()
{
    const QScreen *shownOn = screen();
    if (!shownOn)
        return;
    const QRect room = shownOn->availableGeometry();
    // Before the window manager has framed the window, room for a title bar.
    QSize frame = frameGeometry().size() - geometry().size();
    // isEmpty() is true as soon as one side is 0. With a room of 1366 x 728 and no frame yet, 1366
    // x 680 is left for the window.
    if (frame.isEmpty())
        frame = QSize(0, 48);
    const QSize fits = room.size() - frame;
    const QSize needs = minimumSizeHint();
    if (needs.width() > fits.width() || needs.height() > fits.height()) {
        // Moving between screens brings the call back, and a form that already scrolls must not be
        // wrapped a second time.
        if (!qobject_cast<QScrollArea *>(centralWidget())) {
            // Taken out first, because setCentralWidget() deletes the widget it replaces. From
            // setWidget() on, the scroll area owns the form.
            QWidget *form = takeCentralWidget();
            auto *scroller = new QScrollArea;
            scroller->setObjectName(QStringLiteral("formSA"));
            scroller->setFrameShape(QFrame::NoFrame);
            scroller->setWidgetResizable(true);
            scroller->setWidget(form);
            setCentralWidget(scroller);
            // The window's minimum follows the scrolling form at once.
            layout()->activate();
        }
    }
    // Comes last, since the form's full minimum would have stopped the window from shrinking
    // before it was wrapped. The window is only made smaller here, never larger.
    if (width() > fits.width() || height() > fits.height())
        resize(size().boundedTo(fits));
}
