#include "ui_mainwindow.h"

#include "tests/support/windowaccess.h"
#include "core/lcd/lcdlayout.h"
#include "tests/support/testutil.h"

#include <QtTest>

namespace {

// Gives the window a cell of its own and lets a pass set the trim limits.
void setCell(MainWindowAccess &access, int width, int height)
{
    access.maxCharWidth() = width;
    access.maxCharHeight() = height;
    access.optionsUpdated();
}

void setTrims(Ui_MainWindow &ui, int top, int bottom, int left, int right)
{
    ui.TrimTopSB->setValue(top);
    ui.TrimBottomSB->setValue(bottom);
    ui.TrimLeftSB->setValue(left);
    ui.TrimRightSB->setValue(right);
}

} // namespace

class MetricsTest : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();

    void panel_data();
    void panel();
    void zeroPitchKeepsGridAtCorner();
    void panelTextsAreTranslated();
    void trimLimits_data();
    void trimLimits();
    void trimAboveNewMaximumIsLowered_data();
    void trimAboveNewMaximumIsLowered();
    void antialiasGovernsMergeAndSharpen();
    void proportionalCaption();
};

void MetricsTest::layout_data()
{
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<int>("maxHeight");
    QTest::addColumn<QList<int>>("trims"); // top, bottom, left, right
    QTest::addColumn<int>("spaceRight");
    QTest::addColumn<int>("spaceBelow");
    QTest::addColumn<bool>("centred");
    // cell width, cell height, columns, rows, left, right, top, bottom
    QTest::addColumn<QList<int>>("expected");

    const QList<int> noTrims{0, 0, 0, 0};
    QTest::newRow("8 x 13 centred") << 8 << 13 << noTrims << 1 << 0 << true
                                    << QList<int>{8, 13, 27, 5, 0, 1, 1, 2};
    QTest::newRow("8 x 13 not centred") << 8 << 13 << noTrims << 1 << 0 << false
                                        << QList<int>{8, 13, 27, 5, 0, 1, 0, 3};
    QTest::newRow("10 x 16 trimmed, spaced, centred")
        << 10 << 16 << QList<int>{2, 1, 1, 1} << 2 << 1 << true
        << QList<int>{8, 13, 24, 4, 2, 2, 6, 6};
    QTest::newRow("exact fit") << 4 << 17 << noTrims << 0 << 0 << true
                               << QList<int>{4, 17, 61, 4, 0, 0, 0, 0};
    QTest::newRow("cell larger than the screen")
        << 250 << 70 << noTrims << 0 << 0 << true << QList<int>{250, 70, 0, 0, 122, 122, 34, 34};
    QTest::newRow("zero column pitch") << 8 << 13 << QList<int>{0, 0, 4, 4} << 0 << 0 << true
                                       << QList<int>{0, 13, 0, 5, 0, 0, 1, 2};
    QTest::newRow("zero row pitch") << 8 << 8 << QList<int>{4, 4, 0, 0} << 1 << 0 << true
                                    << QList<int>{8, 0, 27, 0, 0, 1, 0, 0};
    QTest::newRow("zero pitch widened by spacing")
        << 8 << 8 << QList<int>{4, 4, 4, 4} << 2 << 4 << true
        << QList<int>{0, 0, 122, 17, 0, 0, 0, 0};
    QTest::newRow("no characters") << -1 << -1 << noTrims << 0 << 0 << true
                                   << QList<int>{-1, -1, 0, 0, 0, 0, 0, 0};
    QTest::newRow("no characters, not centred") << -1 << -1 << noTrims << 1 << 0 << false
                                                << QList<int>{-1, -1, 0, 0, 0, 0, 0, 0};
}

void MetricsTest::layout()
{
    QFETCH(int, maxWidth);
    QFETCH(int, maxHeight);
    QFETCH(QList<int>, trims);
    QFETCH(int, spaceRight);
    QFETCH(int, spaceBelow);
    QFETCH(bool, centred);
    QFETCH(QList<int>, expected);

    LcdTrims t;
    t.top = trims[0];
    t.bottom = trims[1];
    t.left = trims[2];
    t.right = trims[3];
    const LcdLayout l = computeLcdLayout(maxWidth, maxHeight, t, spaceRight, spaceBelow, centred);
    const QList<int> actual{l.cellWidth, l.cellHeight, l.columns,   l.rows,
                            l.borderLeft, l.borderRight, l.borderTop, l.borderBottom};
    QCOMPARE(actual, expected);
    QCOMPARE(l.columnPitch, l.cellWidth + spaceRight);
    QCOMPARE(l.rowPitch, l.cellHeight + spaceBelow);
}

void MetricsTest::panel_data()
{
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<int>("maxHeight");
    QTest::addColumn<QList<int>>("trims"); // top, bottom, left, right
    QTest::addColumn<int>("spaceRight");
    QTest::addColumn<int>("spaceBelow");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<QStringList>("texts"); // charSizeL, LCDSizeL, borders1L, borders2L
    QTest::addColumn<int>("storedLeft");
    QTest::addColumn<int>("storedTop");

    const QList<int> noTrims{0, 0, 0, 0};
    QTest::newRow("8 x 13 centred")
        << 8 << 13 << noTrims << 1 << 0 << true
        << QStringList{"8 x 13", "27 columns, 5 rows", "left: 0 right: 1", "top: 1 bottom: 2"}
        << 0 << 1;
    QTest::newRow("8 x 13 not centred")
        << 8 << 13 << noTrims << 1 << 0 << false
        << QStringList{"8 x 13", "27 columns, 5 rows", "left: 0 right: 1", "top: 0 bottom: 3"}
        << 0 << 0;
    QTest::newRow("10 x 16 trimmed, spaced, centred")
        << 10 << 16 << QList<int>{2, 1, 1, 1} << 2 << 1 << true
        << QStringList{"8 x 13", "24 columns, 4 rows", "left: 2 right: 2", "top: 6 bottom: 6"}
        << 2 << 6;
    QTest::newRow("zero column pitch")
        << 8 << 13 << QList<int>{0, 0, 4, 4} << 0 << 0 << true
        << QStringList{"0 x 13", "0 columns, 5 rows", "left: 0 right: 0", "top: 1 bottom: 2"}
        << 0 << 1;
    QTest::newRow("no characters")
        << -1 << -1 << noTrims << 0 << 0 << true
        << QStringList{"-1 x -1", "0 columns, 0 rows", "left: 0 right: 0", "top: 0 bottom: 0"}
        << 0 << 0;
}

void MetricsTest::panel()
{
    QFETCH(int, maxWidth);
    QFETCH(int, maxHeight);
    QFETCH(QList<int>, trims);
    QFETCH(int, spaceRight);
    QFETCH(int, spaceBelow);
    QFETCH(bool, centred);
    QFETCH(QStringList, texts);
    QFETCH(int, storedLeft);
    QFETCH(int, storedTop);

    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    setCell(access, maxWidth, maxHeight);
    setTrims(ui, trims[0], trims[1], trims[2], trims[3]);
    ui.spaceRightSB->setValue(spaceRight);
    ui.spaceBelowSB->setValue(spaceBelow);
    ui.centerCB->setChecked(centred);

    QCOMPARE(ui.fontL->text(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(ui.charSizeL->text(), texts[0]);
    QCOMPARE(ui.lcdSizeLabelL->text(), QStringLiteral("LCD Size (chars)"));
    QCOMPARE(ui.LCDSizeL->text(), texts[1]);
    QCOMPARE(ui.borders1L->text(), texts[2]);
    QCOMPARE(ui.borders2L->text(), texts[3]);
    QCOMPARE(access.borderLeft(), storedLeft);
    QCOMPARE(access.borderTop(), storedTop);
}

void MetricsTest::zeroPitchKeepsGridAtCorner()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    setCell(access, 10, 16);
    setTrims(ui, 2, 1, 1, 1);
    ui.spaceRightSB->setValue(2);
    ui.spaceBelowSB->setValue(1);
    ui.centerCB->setChecked(true);
    QCOMPARE(access.borderLeft(), 2);
    QCOMPARE(access.borderTop(), 6);

    // Trims that take the whole cell leave nothing to lay out: the stored
    // borders go back to the screen's corner.
    ui.spaceRightSB->setValue(0);
    ui.spaceBelowSB->setValue(0);
    setCell(access, 8, 8);
    setTrims(ui, 4, 4, 4, 4);
    QCOMPARE(ui.charSizeL->text(), QStringLiteral("0 x 0"));
    QCOMPARE(ui.LCDSizeL->text(), QStringLiteral("0 columns, 0 rows"));
    QCOMPARE(ui.borders1L->text(), QStringLiteral("left: 0 right: 0"));
    QCOMPARE(ui.borders2L->text(), QStringLiteral("top: 0 bottom: 0"));
    QCOMPARE(access.borderLeft(), 0);
    QCOMPARE(access.borderTop(), 0);
}

void MetricsTest::panelTextsAreTranslated()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    setCell(access, 8, 13);
    QCoreApplication::removeTranslator(&translator);

    Ui_MainWindow &ui = access.ui();
    QCOMPARE(ui.fontL->text(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(ui.charSizeL->text(), QStringLiteral("<8 x 13>"));
    QCOMPARE(ui.lcdSizeLabelL->text(), QStringLiteral("<LCD Size (chars)>"));
    QCOMPARE(ui.LCDSizeL->text(), QStringLiteral("<30 columns, 5 rows>"));
    QCOMPARE(ui.borders1L->text(), QStringLiteral("<left: 0 right: 4>"));
    QCOMPARE(ui.borders2L->text(), QStringLiteral("<top: 0 bottom: 3>"));
}

void MetricsTest::trimLimits_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("trimmed"); // charSizeL with 4 trimmed on every side
    QTest::newRow("8 pixels") << 8 << 4 << "0 x 0";
    QTest::newRow("9 pixels") << 9 << 4 << "1 x 1";
    QTest::newRow("1 pixel") << 1 << 0 << "1 x 1";
    QTest::newRow("no characters") << -1 << 0 << "-1 x -1";
}

void MetricsTest::trimLimits()
{
    QFETCH(int, cell);
    QFETCH(int, limit);
    QFETCH(QString, trimmed);
    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    setCell(access, cell, cell);
    for (QSpinBox *trim : {ui.TrimTopSB, ui.TrimBottomSB, ui.TrimLeftSB, ui.TrimRightSB})
        QCOMPARE(trim->maximum(), limit);

    setTrims(ui, 4, 4, 4, 4);
    for (QSpinBox *trim : {ui.TrimTopSB, ui.TrimBottomSB, ui.TrimLeftSB, ui.TrimRightSB})
        QCOMPARE(trim->value(), limit);
    QCOMPARE(ui.charSizeL->text(), trimmed);
}

void MetricsTest::trimAboveNewMaximumIsLowered_data()
{
    QTest::addColumn<QList<int>>("before"); // top, bottom, left, right
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<bool>("byAntialias");
    QTest::newRow("left and top") << QList<int>{8, 2, 9, 3} << QList<int>{5, 2, 6, 3} << false;
    QTest::newRow("right and bottom") << QList<int>{2, 8, 3, 9} << QList<int>{2, 5, 3, 6} << false;
    // Dropping merge and sharpen starts nested passes before the trims are
    // lowered by yet more nested passes.
    QTest::newRow("with merge and sharpen dropped")
        << QList<int>{8, 2, 9, 3} << QList<int>{5, 2, 6, 3} << true;
}

void MetricsTest::trimAboveNewMaximumIsLowered()
{
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    QFETCH(bool, byAntialias);
    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    ui.centerCB->setChecked(true);
    ui.antialiasCB->setChecked(true);
    ui.mergeAACB->setChecked(true);
    ui.darkenCB->setChecked(true);
    setCell(access, 20, 20);
    setTrims(ui, before[0], before[1], before[2], before[3]);

    // The cell shrinks to 12 x 10, as a new range or point size would make it.
    access.maxCharWidth() = 12;
    access.maxCharHeight() = 10;
    if (byAntialias)
        ui.antialiasCB->setChecked(false);
    else
        access.optionsUpdated();

    const QList<int> trims{ui.TrimTopSB->value(), ui.TrimBottomSB->value(),
                           ui.TrimLeftSB->value(), ui.TrimRightSB->value()};
    QCOMPARE(trims, after);
    // The panel and the stored borders describe the lowered trims: a cell of
    // 3 x 3 fits 81 times across with 1 left over and 22 times down with 2.
    QCOMPARE(ui.charSizeL->text(), QStringLiteral("3 x 3"));
    QCOMPARE(ui.LCDSizeL->text(), QStringLiteral("81 columns, 22 rows"));
    QCOMPARE(ui.borders1L->text(), QStringLiteral("left: 0 right: 1"));
    QCOMPARE(ui.borders2L->text(), QStringLiteral("top: 1 bottom: 1"));
    QCOMPARE(access.borderLeft(), 0);
    QCOMPARE(access.borderTop(), 1);
    QCOMPARE(ui.mergeAACB->isChecked(), !byAntialias);
    QCOMPARE(ui.darkenCB->isChecked(), !byAntialias);

    // The preview was drawn for the same final state.
    const QImage picture = access.charBox()->pixmap().toImage();
    QCOMPARE(picture.size(), QSize(120, 100));
    const QRgb red = QColor(Qt::red).rgb();
    const int midY = 5 * (after[0] + 10 - after[1]);
    QCOMPARE(picture.pixel(10 * after[2], midY), red);
    QCOMPARE(picture.pixel(10 * (12 - after[3]), midY), red);
}

void MetricsTest::antialiasGovernsMergeAndSharpen()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    ui.antialiasCB->setChecked(true);
    QVERIFY(ui.mergeAACB->isEnabled());
    QVERIFY(ui.darkenCB->isEnabled());
    ui.mergeAACB->setChecked(true);
    ui.darkenCB->setChecked(true);

    ui.antialiasCB->setChecked(false);
    QVERIFY(!ui.mergeAACB->isChecked());
    QVERIFY(!ui.mergeAACB->isEnabled());
    QVERIFY(!ui.darkenCB->isChecked());
    QVERIFY(!ui.darkenCB->isEnabled());

    ui.antialiasCB->setChecked(true);
    QVERIFY(ui.mergeAACB->isEnabled());
    QVERIFY(ui.darkenCB->isEnabled());
    QVERIFY(!ui.mergeAACB->isChecked());
    QVERIFY(!ui.darkenCB->isChecked());
}

void MetricsTest::proportionalCaption()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    setCell(access, 10, 16);
    ui.spaceRightSB->setValue(2);
    QCOMPARE(ui.lcdSizeLabelL->text(), QStringLiteral("LCD Size (chars)"));
    const QString counts = ui.LCDSizeL->text();
    QCOMPARE(counts, QStringLiteral("20 columns, 4 rows"));

    // The counts stay those of the full cell width.
    ui.proportionalCB->setChecked(true);
    QCOMPARE(ui.lcdSizeLabelL->text(), QStringLiteral("Minimum LCD Size (chars)"));
    QCOMPARE(ui.LCDSizeL->text(), counts);

    ui.proportionalCB->setChecked(false);
    QCOMPARE(ui.lcdSizeLabelL->text(), QStringLiteral("LCD Size (chars)"));
    QCOMPARE(ui.LCDSizeL->text(), counts);
}

QTEST_MAIN(MetricsTest)
#include "tst_metrics.moc"
