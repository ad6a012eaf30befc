// The window right after construction, clearing the store, and freeing the
// custom images when the window goes.

#include "ui_mainwindow.h"

#include "app/tablecell.h"
#include "tests/support/windowaccess.h"
#include "tests/support/testutil.h"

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
// the count turns 1.
struct TrackedBuffer
{
    std::vector<uchar> pixels;
    int freed = 0;
};

void countFree(void *info)
{
    ++static_cast<TrackedBuffer *>(info)->freed;
}

QImage trackedImage(TrackedBuffer &buffer, int width, int height)
{
    buffer.pixels.assign(size_t(width) * size_t(height) * 4, 0xff);
    return QImage(buffer.pixels.data(), width, height, width * 4, QImage::Format_RGB32, countFree,
                  &buffer);
}

bool isCleared(const CharEntry &e)
{
    return !e.custom && e.image == nullptr && e.width == -1;
}

int firstUncleared(const CharEntry *chars)
{
    for (int code = 0; code < CharStoreSize; ++code) {
        if (!isCleared(chars[code]))
            return code;
    }
    return -1;
}

// Codes the tests make custom: low, high, inside and outside the range.
const int CustomCodes[] = {0, 32, 65, 125, 126, 0x4E00, 65534};

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stateAfterStartUp();
    void constructorClearsAGarbageStore();
    void clearCharsTwiceFreesNothingTheSecondTime();
    void closingFreesEveryCustomImageOnce();
};

void StartupTest::initTestCase()
{
    // The window starts with the default font; make that DejaVu Sans rather
    // than whatever the machine would pick.
    QApplication::setFont(dejaVuSans(9));
    QVERIFY(QRawFont::fromFont(QFont(), QFontDatabase::Any).supportsCharacter(32));
}

void StartupTest::stateAfterStartUp()
{
    auto window = std::make_unique<MainWindow>();
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();

    QCOMPARE(firstUncleared(access.chars()), -1);
    QCOMPARE(access.customCount(), 0);
    QCOMPARE(access.currentFont().family(), QFont().family());

    // The range is 32 up to, not including, 126.
    QCOMPARE(ui.startSB->value(), 32);
    QCOMPARE(ui.endSB->value(), 126);
    QTableWidget *table = ui.charListTW;
    QVERIFY(table->rowCount() > 0);
    const TableCell *first = cellAt(table, 0, 1);
    QVERIFY(first);
    QCOMPARE(first->code, 32);
    int last = -1;
    for (int column = 1; column < table->columnCount(); ++column) {
        if (const TableCell *cell = cellAt(table, table->rowCount() - 1, column))
            last = cell->code;
    }
    QCOMPARE(last, 125);

    // The cell of row 0, column 1 is selected.
    QCOMPARE(access.selectedChar(), 32);
    QCOMPARE(ui.selectedL->text(), QStringLiteral("Selected: 32 (0x0020)"));

    // The pixel editor sits in charVL, inside the scroll area that keeps a
    // large cell from growing the window, owned by the window's tree.
    QVERIFY(access.charBox());
    QCOMPARE(ui.charVL->count(), 1);
    auto *area = qobject_cast<QScrollArea *>(ui.charVL->itemAt(0)->widget());
    QVERIFY(area);
    QCOMPARE(area->widget(), access.charBox());
    QCOMPARE(access.charBox()->window(), window.get());

    // The start-up measurement and metrics pass have run.
    QVERIFY(access.maxCharWidth() > 0);
    QVERIFY(access.maxCharHeight() > 0);
    QVERIFY(ui.charSizeL->text() != QStringLiteral("N/A"));
}

void StartupTest::constructorClearsAGarbageStore()
{
    // Memory from the heap is not zeroed: every entry claims to be custom
    // with a wild image pointer until the constructor says otherwise.
    void *memory = ::operator new(sizeof(MainWindow), std::align_val_t(alignof(MainWindow)));
    std::memset(memory, 0x01, sizeof(MainWindow));
    auto *window = new (memory) MainWindow();
    MainWindowAccess access(*window);
    QCOMPARE(firstUncleared(access.chars()), -1);
    QCOMPARE(access.selectedChar(), 32);
    window->~MainWindow();
    ::operator delete(memory, std::align_val_t(alignof(MainWindow)));
}

void StartupTest::clearCharsTwiceFreesNothingTheSecondTime()
{
    auto window = std::make_unique<MainWindow>();
    MainWindowAccess access(*window);
    TrackedBuffer buffers[std::size(CustomCodes)];
    for (size_t i = 0; i < std::size(CustomCodes); ++i)
        access.makeCustom(CustomCodes[i], trackedImage(buffers[i], 6, 9), 4);
    QCOMPARE(access.customCount(), int(std::size(CustomCodes)));
    for (const TrackedBuffer &b : buffers)
        QCOMPARE(b.freed, 0);

    window->clearChars();
    QCOMPARE(firstUncleared(access.chars()), -1);
    for (const TrackedBuffer &b : buffers)
        QCOMPARE(b.freed, 1);

    window->clearChars();
    QCOMPARE(firstUncleared(access.chars()), -1);
    for (const TrackedBuffer &b : buffers)
        QCOMPARE(b.freed, 1);
}

void StartupTest::closingFreesEveryCustomImageOnce()
{
    TrackedBuffer buffers[std::size(CustomCodes)];
    {
        auto window = std::make_unique<MainWindow>();
        MainWindowAccess access(*window);
        for (size_t i = 0; i < std::size(CustomCodes); ++i)
            access.makeCustom(CustomCodes[i], trackedImage(buffers[i], 5, 7), 3);

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->close();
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
