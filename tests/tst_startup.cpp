// The window right after construction, with a document of its own or one
// it is given; clearing the store, and freeing the custom images when the
// window goes.

#include "ui_mainwindow.h"

#include "app/tablecell.h"
#include "core/document/charstore.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/editorstate.h"
#include "tests/support/windowaccess.h"
#include "tests/support/testutil.h"

#include <QPointer>
#include <QRawFont>
#include <QScrollArea>
#include <QtTest>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// An image over a buffer of our own whose cleanup function counts how often
// the toolkit freed it: the last QImage sharing it is gone exactly when
// the count turns 1. Its pixels are not gray, so that the store keeps the
// image itself rather than a compact copy.
struct TrackedBuffer
{
    std::vector<QRgb> pixels;
    int freed = 0;
};

void countFree(void *info)
{
    ++static_cast<TrackedBuffer *>(info)->freed;
}

QImage trackedImage(TrackedBuffer &buffer, int width, int height)
{
    buffer.pixels.assign(size_t(width) * size_t(height), qRgb(255, 0, 0));
    return QImage(reinterpret_cast<uchar *>(buffer.pixels.data()), width, height,
                  width * int(sizeof(QRgb)), QImage::Format_RGB32, countFree, &buffer);
}

bool isCleared(const CharEntry &e)
{
    return !e.custom() && e.image.isNull() && e.width == -1;
}

int firstUncleared(const CharStore &chars)
{
    for (int code = 0; code < CharStoreSize; ++code) {
        if (!isCleared(chars[code]))
            return code;
    }
    return -1;
}

// Codes the tests make custom: low, high, inside and outside the range.
const int CustomCodes[] = {0, 32, 65, 125, 126, 0x4E00, 65534};

const QString FormTitle = QStringLiteral("VKD612 Font Editor (Halvardix)");

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void controlsAfterStartUp_data();
    void controlsAfterStartUp();
    void stateAfterStartUp();
    void windowBuildsItsOwnDocument();
    void windowShowsAGivenDocument();
    void constructorClearsAGarbageStore();
    void clearingTheStoreTwiceFreesNothingTheSecondTime();
    void closingFreesEveryCustomImageOnce();
};

void StartupTest::initTestCase()
{
    // The window starts with the default font; make that DejaVu Sans rather
    // than whatever the machine would pick.
    QApplication::setFont(dejaVuSans(9));
    QVERIFY(QRawFont::fromFont(QFont(), QFontDatabase::Any).supportsCharacter(32));
}

void StartupTest::controlsAfterStartUp_data()
{
    QTest::addColumn<QString>("line");
    // Each control the window sets, as controlsOf shows it: the form's
    // defaults, the settings' limits, the trims' limits of half the cell,
    // the metrics of DejaVu Sans at 8 points, and the editor on code 32,
    // its width box showing the width a file stores: the whole cell.
    for (const char *line : {
             "fontSizeSB QSpinBox enabled value 8 in 4..99",
             "startSB QSpinBox enabled value 32 in 32..65534",
             "endSB QSpinBox enabled value 126 in 126..65535",
             "showAllCB QCheckBox enabled '' unchecked",
             "antialiasCB QCheckBox enabled '' unchecked",
             "mergeAACB QCheckBox disabled '' unchecked",
             "darkenCB QCheckBox disabled '' unchecked",
             "proportionalCB QCheckBox enabled '' unchecked",
             "TrimTopSB QSpinBox enabled value 0 in 0..4",
             "TrimBottomSB QSpinBox enabled value 0 in 0..4",
             "TrimLeftSB QSpinBox enabled value 0 in 0..4",
             "TrimRightSB QSpinBox enabled value 0 in 0..4",
             "spaceRightSB QSpinBox enabled value 0 in 0..10",
             "spaceBelowSB QSpinBox enabled value 0 in 0..10",
             "centerCB QCheckBox enabled '' unchecked",
             "fontL QLabel enabled 'DejaVu Sans'",
             "charSizeL QLabel enabled '8 x 9'",
             "lcdSizeLabelL QLabel enabled 'LCD Size (chars)'",
             "LCDSizeL QLabel enabled '30 columns, 7 rows'",
             "borders1L QLabel enabled 'left: 0 right: 4'",
             "borders2L QLabel enabled 'top: 0 bottom: 5'",
             "selectedL QLabel enabled 'Selected: 32 (0x0020)'",
             "custCharPropWidthSB QSpinBox disabled value 8 in 1..8",
             "label_18 QLabel enabled '(left click = darken, right click = lighten)'",
             "revertPB QPushButton disabled 'Revert'",
         }) {
        const QString text = QString::fromLatin1(line);
        QTest::newRow(qPrintable(text.section(QLatin1Char(' '), 0, 0))) << text;
    }
}

void StartupTest::controlsAfterStartUp()
{
    QFETCH(QString, line);
    auto window = std::make_unique<MainWindow>();
    const QString name = line.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ');
    QStringList found;
    for (const QString &control : controlsOf(*window)) {
        if (control.startsWith(name))
            found << control;
    }
    QCOMPARE(found, QStringList{line});
}

void StartupTest::stateAfterStartUp()
{
    auto window = std::make_unique<MainWindow>();
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    const FontDocument &document = access.document();

    QCOMPARE(firstUncleared(document.chars()), -1);
    QCOMPARE(document.chars().customCount(), 0);
    QCOMPARE(document.currentFont().family(), QFont().family());
    QVERIFY(!document.canUndo());
    QVERIFY(!window->isModified());
    // Room for the "*" of unsaved changes from the start, without a file.
    QCOMPARE(window->windowTitle(), FormTitle + QStringLiteral("[*]"));
    QVERIFY(!window->isWindowModified());

    // The range is 32 up to, not including, 126: every code of it, in
    // order, ten to a row, none missing.
    QCOMPARE(ui.startSB->value(), 32);
    QCOMPARE(ui.endSB->value(), 126);
    QTableWidget *table = ui.charListTW;
    QCOMPARE(table->rowCount(), 10);
    QCOMPARE(table->columnCount(), 11);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("32 (0x0020)"));
    int expected = 32;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 1; column < table->columnCount(); ++column) {
            const TableCell *cell = cellAt(table, row, column);
            if (!cell)
                continue;
            QCOMPARE(cell->code, expected++);
            QVERIFY(!cell->missing);
        }
    }
    QCOMPARE(expected, 126);

    // The cell of row 0, column 1 is selected, and the table's current one.
    QCOMPARE(access.selectedChar(), 32);
    QCOMPARE(table->currentRow(), 0);
    QCOMPARE(table->currentColumn(), 1);
    QCOMPARE(ui.selectedL->text(), QStringLiteral("Selected: 32 (0x0020)"));

    // The pixel editor sits in charVL, inside the scroll area that keeps a
    // large cell from growing the window, owned by the window's tree, and
    // shows the selected character's cell enlarged.
    QVERIFY(access.charBox());
    QCOMPARE(ui.charVL->count(), 1);
    auto *area = qobject_cast<QScrollArea *>(ui.charVL->itemAt(0)->widget());
    QVERIFY(area);
    QCOMPARE(area->widget(), access.charBox());
    QCOMPARE(access.charBox()->window(), window.get());
    QCOMPARE(access.charBox()->minimumSize(), document.cell() * 10);

    // The start-up measurement and metrics pass have run.
    QVERIFY(document.maxCharWidth() > 0);
    QVERIFY(document.maxCharHeight() > 0);
    QVERIFY(ui.charSizeL->text() != QStringLiteral("N/A"));
}

// A window made with nothing else has a document of its own, which goes
// with it.
void StartupTest::windowBuildsItsOwnDocument()
{
    auto *first = new MainWindow;
    auto *second = new MainWindow;
    QPointer<FontDocument> document = first->document();
    QVERIFY(document);
    QVERIFY(second->document());
    QVERIFY(second->document() != document.data());
    QCOMPARE(MainWindowAccess(*first).document().history(), document->history());

    // The form shows its own document, and only that.
    document->setField(FontDocument::Field::Start, 40);
    QCOMPARE(MainWindowAccess(*first).ui().startSB->value(), 40);
    QCOMPARE(MainWindowAccess(*second).ui().startSB->value(), 32);
    QCOMPARE(second->document()->settings().startChar, 32);

    delete first;
    QVERIFY(document.isNull());
    QCOMPARE(MainWindowAccess(*second).ui().startSB->value(), 32);
    delete second;
}

// A window given a document starts showing it as it is, and leaves it
// behind, still working, when it goes.
void StartupTest::windowShowsAGivenDocument()
{
    FontDocument document;
    document.chooseFont(dejaVuSans(12), false);
    document.setField(FontDocument::Field::Start, 40);
    document.setField(FontDocument::Field::Antialias, 1);
    document.setField(FontDocument::Field::TrimLeft, 2);
    const int steps = document.history()->count();
    {
        auto window = std::make_unique<MainWindow>(&document);
        MainWindowAccess access(*window);
        Ui_MainWindow &ui = access.ui();
        QCOMPARE(window->document(), &document);
        QCOMPARE(ui.fontSizeSB->value(), 12);
        QCOMPARE(ui.startSB->value(), 40);
        QVERIFY(ui.antialiasCB->isChecked());
        QVERIFY(ui.mergeAACB->isEnabled());
        QCOMPARE(ui.TrimLeftSB->value(), 2);
        // The cell as laid out on the screen, the trims taken off.
        QCOMPARE(ui.charSizeL->text(), QStringLiteral("%1 x %2")
                                           .arg(document.maxCharWidth() - 2)
                                           .arg(document.maxCharHeight()));
        // The first code of the table is selected, as at any start.
        QCOMPARE(cellAt(ui.charListTW, 0, 1)->code, 40);
        QCOMPARE(access.selectedChar(), 40);
        QCOMPARE(ui.selectedL->text(), QStringLiteral("Selected: 40 (0x0028)"));
        QCOMPARE(access.charBox()->minimumSize(), document.cell() * 10);
        // Showing it is no step.
        QCOMPARE(document.history()->count(), steps);
    }
    document.setField(FontDocument::Field::Start, 50);
    QCOMPARE(document.settings().startChar, 50);
    document.undo();
    QCOMPARE(document.settings().startChar, 40);
}

void StartupTest::constructorClearsAGarbageStore()
{
    // Memory from the heap is not zeroed: every byte of the object claims
    // something until the constructor says otherwise.
    {
        void *memory = ::operator new(sizeof(FontDocument), std::align_val_t(alignof(FontDocument)));
        std::memset(memory, 0x01, sizeof(FontDocument));
        auto *document = new (memory) FontDocument();
        QCOMPARE(firstUncleared(document->chars()), -1);
        QVERIFY(!document->canUndo());
        document->~FontDocument();
        ::operator delete(memory, std::align_val_t(alignof(FontDocument)));
    }
    void *memory = ::operator new(sizeof(MainWindow), std::align_val_t(alignof(MainWindow)));
    std::memset(memory, 0x01, sizeof(MainWindow));
    auto *window = new (memory) MainWindow();
    MainWindowAccess access(*window);
    QCOMPARE(firstUncleared(access.document().chars()), -1);
    QCOMPARE(access.selectedChar(), 32);
    window->~MainWindow();
    ::operator delete(memory, std::align_val_t(alignof(MainWindow)));
}

// The store of a document frees each custom image once, however often it
// is cleared.
void StartupTest::clearingTheStoreTwiceFreesNothingTheSecondTime()
{
    TrackedBuffer buffers[std::size(CustomCodes)];
    CharStore store;
    for (size_t i = 0; i < std::size(CustomCodes); ++i)
        store.set(CustomCodes[i], CharEntry{trackedImage(buffers[i], 6, 9), 4});
    QCOMPARE(store.customCount(), int(std::size(CustomCodes)));
    for (const TrackedBuffer &b : buffers)
        QCOMPARE(b.freed, 0);

    store.clear();
    QCOMPARE(firstUncleared(store), -1);
    for (const TrackedBuffer &b : buffers)
        QCOMPARE(b.freed, 1);

    store.clear();
    QCOMPARE(firstUncleared(store), -1);
    for (const TrackedBuffer &b : buffers)
        QCOMPARE(b.freed, 1);
}

// The custom images a window's steps made, kept by its store and its
// history, go with the window exactly once.
void StartupTest::closingFreesEveryCustomImageOnce()
{
    TrackedBuffer buffers[std::size(CustomCodes)];
    {
        auto window = std::make_unique<MainWindow>();
        MainWindowAccess access(*window);
        for (size_t i = 0; i < std::size(CustomCodes); ++i)
            makeCustom(access.document(), CustomCodes[i], trackedImage(buffers[i], 5, 7), 3);
        // The store holds the images themselves, not copies.
        for (size_t i = 0; i < std::size(CustomCodes); ++i)
            QCOMPARE(access.document().charAt(CustomCodes[i]).image.constBits(),
                     reinterpret_cast<const uchar *>(buffers[i].pixels.data()));

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        DialogAnswerer answers;
        answers.pressButton(QMessageBox::Discard);
        window->close();
        QCOMPARE(answers.unexpected(), QStringList());
        QCOMPARE(answers.pending(), 0);
        QVERIFY(!window->isVisible());
        // Closing ends the event loop; the window goes only after it.
        for (const TrackedBuffer &b : buffers)
            QCOMPARE(b.freed, 0);
    }
    for (size_t i = 0; i < std::size(CustomCodes); ++i)
        QVERIFY2(buffers[i].freed == 1,
                 qPrintable(QStringLiteral("code %1 freed %2 times").arg(CustomCodes[i]).arg(buffers[i].freed)));
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
