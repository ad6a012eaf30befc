// The form as setupUi leaves it, on a bare window: the form names no slot,
// so it builds on any main window. Then the form's wiring in the real
// window, seen through what each control changes.

#include "ui_mainwindow.h"

#include "tests/support/dialoganswerer.h"
#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"
#include "tests/support/windowdriving.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QtTest>

#include <memory>

// Carries the form alone, without any of the editor's slots or start-up work. What a test reads
// from it is therefore what setupUi() set, and not what the program's window made of it later.
class FormWindow : public QMainWindow
{
public:
    explicit FormWindow(const QString &name = QString())
    {
        // The name has to be set before setupUi(), which gives the window its own name just when
        // it has none.
        setObjectName(name);
        ui.setupUi(this);
    }

    Ui_MainWindow ui;
};

namespace {

// The order has no meaning for the tests. Besides the initial states, the list supplies the rows
// of the check box test, which leaves out showAllCB because that one reacts to the user alone.
const char *const CheckBoxes[] = {"showAllCB",      "antialiasCB", "mergeAACB",
                                  "darkenCB",       "proportionalCB", "centerCB"};

QString policyName(QSizePolicy::Policy policy)
{
    switch (policy) {
    case QSizePolicy::Fixed: return QStringLiteral("Fixed");
    case QSizePolicy::Minimum: return QStringLiteral("Minimum");
    case QSizePolicy::Expanding: return QStringLiteral("Expanding");
    case QSizePolicy::MinimumExpanding: return QStringLiteral("MinimumExpanding");
    // A policy without a name here appears as its number, so it still differs from the expected
    // text and can be looked up.
    default: return QString::number(int(policy));
    }
}

// One item of a layout: a widget or layout by name, a spacer by its hint
// and policies.
QString describe(QLayoutItem *item)
{
    // A layout item is either a widget, a layout or a spacer, and the accessors for the other
    // kinds return null. So the first one that answers decides the description.
    if (QWidget *widget = item->widget())
        return widget->objectName();
    if (QLayout *layout = item->layout())
        return layout->objectName();
    if (QSpacerItem *spacer = item->spacerItem()) {
        const QSizePolicy policy = spacer->sizePolicy();
        // A fixed gap of 20 by 20 pixels comes out as "20x20 Fixed/Minimum", the form used in the
        // expected strings of layouts_data().
        return QStringLiteral("%1x%2 %3/%4")
            .arg(spacer->sizeHint().width())
            .arg(spacer->sizeHint().height())
            .arg(policyName(policy.horizontalPolicy()), policyName(policy.verticalPolicy()));
    }
    return QStringLiteral("?");
}

QString describe(QLayout *layout)
{
    QStringList items;
    // A form layout is read by row and role and not by running index, since a plain list of items
    // would not show which label belongs to which field, or that a row has no label.
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        for (int row = 0; row < form->rowCount(); ++row) {
            const QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole);
            const QLayoutItem *field = form->itemAt(row, QFormLayout::FieldRole);
            // An empty half stays an empty string and the bar is kept: the last row of
            // formLayout_3 has no label and reads "|borders2L".
            items << QStringLiteral("%1|%2").arg(label ? describe(const_cast<QLayoutItem *>(label)) : QString(),
                                                 field ? describe(const_cast<QLayoutItem *>(field)) : QString());
        }
    } else {
        for (int i = 0; i < layout->count(); ++i)
            items << describe(layout->itemAt(i));
    }
    QString spacing = QString::number(layout->spacing());
    // QFormLayout::spacing() returns -1 when the horizontal and vertical spacing differ, as they
    // do in formLayout. Both are written out instead, there as "6/4".
    if (auto *form = qobject_cast<QFormLayout *>(layout))
        spacing = QStringLiteral("%1/%2").arg(form->horizontalSpacing()).arg(form->verticalSpacing());
    return QStringLiteral("spacing %1: %2").arg(spacing, items.join(QStringLiteral(", ")));
}

// The form keeps its tool tips as rich text in this fixed wrapping, so the expected texts need
// just the sentence itself.
QString html(const char *paragraph)
{
    return QStringLiteral("<html><head/><body><p>%1</p></body></html>").arg(QLatin1String(paragraph));
}

} // namespace

// Two kinds of window are used. The tests of states, limits, layouts and texts look at the bare
// form in w; the tests of the wiring each make a real program window and act on its controls.
class FormTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void formNamesNoSlot();
    void initialStates_data();
    void initialStates();
    void spinBoxLimits_data();
    void spinBoxLimits();
    void table();
    void layouts_data();
    void layouts();
    void texts_data();
    void texts();
    void toolTips();
    void showAllRunsOnlyOnUserActivation();
    void otherCheckBoxesReachSlotEitherWay_data();
    void otherCheckBoxesReachSlotEitherWay();
    void spinBoxesReachSlotEitherWay_data();
    void spinBoxesReachSlotEitherWay();
    void connections_data();
    void connections();
    void cellPressesReachCharSelected();

private:
    QWidget *child(const char *name) const;
    void showWindow();
    static std::unique_ptr<MainWindow> shownProgramWindow();

    std::unique_ptr<FormWindow> w;
};

// The warning check must be in place before the form is built, as the connections would be made,
// and warned about, within setupUi(). It is set here because Qt Test keeps it for one test
// function at a time.
void FormTest::init()
{
    // A slot the form named that the bare window lacks would only warn.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QObject::connect")));
    w = std::make_unique<FormWindow>();
}

void FormTest::cleanup()
{
    w.reset();
}

QWidget *FormTest::child(const char *name) const
{
    // Searches at any depth and returns null for a name not found, which callers check. Layouts
    // are not widgets and have to be looked up separately, as layouts() does.
    return w->findChild<QWidget *>(QLatin1String(name));
}

void FormTest::showWindow()
{
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
}

void FormTest::window()
{
    QCOMPARE(w->objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(w->windowTitle(), QStringLiteral("VKD612 Font Editor (Halvardix)"));
    // The window is not shown at this point, so this is the size the form gave it and not one a
    // window manager settled on.
    QCOMPARE(w->size(), QSize(600, 600));
    QCOMPARE(w->centralWidget(), w->ui.centralWidget);
    QCOMPARE(w->centralWidget()->objectName(), QStringLiteral("centralWidget"));
    // QMainWindow::menuBar() would create a menu bar if there were none, so menuWidget() and a
    // search among the children are used, which create nothing.
    QCOMPARE(w->menuWidget(), nullptr);
    QVERIFY(w->findChildren<QMenuBar *>().isEmpty());
    QVERIFY(w->findChildren<QStatusBar *>().isEmpty());
    QVERIFY(w->findChildren<QToolBar *>().isEmpty());
    QVERIFY(w->findChildren<QDockWidget *>().isEmpty());

    const QSizePolicy policy = w->ui.exportPB->sizePolicy();
    QCOMPARE(policy.horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(policy.verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(policy.horizontalStretch(), 0);
    QCOMPARE(policy.verticalStretch(), 0);
    // Compared with that of a plain button, so the form is required not to change it, whatever the
    // value in the Qt in use.
    QCOMPARE(policy.hasHeightForWidth(), QPushButton().sizePolicy().hasHeightForWidth());

    // A window that already has a name keeps it.
    FormWindow named(QStringLiteral("editor"));
    QCOMPARE(named.objectName(), QStringLiteral("editor"));
}

void FormTest::formNamesNoSlot()
{
    // Built under the warning check of init(): a connection of the form to
    // a slot, or one by name, would have warned on this window without slots.
    QVERIFY(w->ui.centralWidget);
}

// Each row names a widget, one of its Qt properties and the value wanted, so a single test body
// serves spin boxes, check boxes, buttons and labels alike.
void FormTest::initialStates_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("fontSizeSB value") << "fontSizeSB" << QByteArray("value") << QVariant(8);
    QTest::newRow("startSB value") << "startSB" << QByteArray("value") << QVariant(32);
    QTest::newRow("endSB value") << "endSB" << QByteArray("value") << QVariant(126);
    for (const char *trim : {"TrimTopSB", "TrimBottomSB", "TrimLeftSB", "TrimRightSB", "spaceRightSB", "spaceBelowSB"})
        QTest::addRow("%s value", trim) << trim << QByteArray("value") << QVariant(0);
    QTest::newRow("custCharPropWidthSB value") << "custCharPropWidthSB" << QByteArray("value") << QVariant(1);
    // The width box and Revert start disabled. They act on a custom character, so tests of the
    // real window have to make and select one before using them.
    QTest::newRow("custCharPropWidthSB disabled") << "custCharPropWidthSB" << QByteArray("enabled") << QVariant(false);
    for (const char *box : CheckBoxes) {
        QTest::addRow("%s unchecked", box) << box << QByteArray("checked") << QVariant(false);
        QTest::addRow("%s enabled", box) << box << QByteArray("enabled") << QVariant(true);
        QTest::addRow("%s no text", box) << box << QByteArray("text") << QVariant(QString());
    }
    QTest::newRow("revertPB disabled") << "revertPB" << QByteArray("enabled") << QVariant(false);
    for (const char *button : {"fontSelectionPB", "loadPB", "exportPB"})
        QTest::addRow("%s enabled", button) << button << QByteArray("enabled") << QVariant(true);
    // The value must be wrapped as Qt::Alignment itself: that is the type the property returns,
    // and variants of different types need not compare equal.
    const auto align = [](Qt::Alignment a) { return QVariant::fromValue(a); };
    for (const char *caption : {"label_6", "label", "label_5", "label_7", "label_12", "label_15"})
        QTest::addRow("%s alignment", caption) << caption << QByteArray("alignment") << align(Qt::AlignRight | Qt::AlignVCenter);
    for (const char *caption : {"label_2", "label_13"})
        QTest::addRow("%s alignment", caption) << caption << QByteArray("alignment") << align(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("selectedL alignment") << "selectedL" << QByteArray("alignment") << align(Qt::AlignHCenter | Qt::AlignBottom);
    QTest::newRow("label_18 alignment") << "label_18" << QByteArray("alignment") << align(Qt::AlignCenter);
    QTest::newRow("groupBox_5 alignment") << "groupBox_5" << QByteArray("alignment") << align(Qt::AlignLeft | Qt::AlignTop);
    QTest::newRow("startSB minimum width") << "startSB" << QByteArray("minimumSize") << QVariant(QSize(80, 0));
    QTest::newRow("endSB minimum width") << "endSB" << QByteArray("minimumSize") << QVariant(QSize(80, 0));
}

void FormTest::initialStates()
{
    QFETCH(QString, object);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);
    QWidget *widget = child(object.toLatin1().constData());
    QVERIFY2(widget, qPrintable(object));
    // A misspelt or missing property gives an invalid variant, which matches none of the expected
    // values, so such a row fails and does not pass unnoticed.
    QCOMPARE(widget->property(property.constData()), expected);
}

void FormTest::spinBoxLimits_data()
{
    QTest::addColumn<QString>("spinBox");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");

    QTest::newRow("fontSizeSB") << "fontSizeSB" << 4 << 99;
    // The highest start, 65534, is one below the highest end, 65535, which leaves room for at
    // least one code after it.
    QTest::newRow("startSB") << "startSB" << 32 << 65534;
    QTest::newRow("endSB") << "endSB" << 126 << 65535;
    for (const char *trim : {"TrimTopSB", "TrimBottomSB", "TrimLeftSB", "TrimRightSB"})
        QTest::newRow(trim) << trim << 0 << 99;
    QTest::newRow("spaceRightSB") << "spaceRightSB" << 0 << 10;
    QTest::newRow("spaceBelowSB") << "spaceBelowSB" << 0 << 10;
    QTest::newRow("custCharPropWidthSB") << "custCharPropWidthSB" << 1 << 99;
}

void FormTest::spinBoxLimits()
{
    QFETCH(QString, spinBox);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    auto *box = qobject_cast<QSpinBox *>(child(spinBox.toLatin1().constData()));
    QVERIFY(box);
    QCOMPARE(box->minimum(), minimum);
    QCOMPARE(box->maximum(), maximum);
    QCOMPARE(box->singleStep(), 1);
    QVERIFY(box->prefix().isEmpty());
    QVERIFY(box->suffix().isEmpty());

    // Values out of range are pulled to the nearest limit and stepping past a limit stays there
    // without wrapping. For fontSizeSB, 3 gives 4, 100 gives 99, and a step up from 99 leaves 99.
    box->setValue(minimum - 1);
    QCOMPARE(box->value(), minimum);
    box->setValue(maximum + 1);
    QCOMPARE(box->value(), maximum);
    box->stepBy(1);
    QCOMPARE(box->value(), maximum);
    box->setValue(minimum);
    box->stepBy(-1);
    QCOMPARE(box->value(), minimum);
}

void FormTest::table()
{
    QTableWidget *table = w->ui.charListTW;
    // One column for the label of the row and ten for its characters, so a row covers ten codes.
    QCOMPARE(table->columnCount(), 11);
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(table->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(table->showDropIndicator(), false);
    QCOMPARE(table->dragDropOverwriteMode(), false);
    QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
    // isHidden() is asked and not isVisible(), because in a window that was never shown each child
    // counts as not visible, whether or not it was hidden itself.
    QVERIFY(table->horizontalHeader()->isHidden());
    QVERIFY(!table->horizontalHeader()->cascadingSectionResizes());
    QCOMPARE(table->horizontalHeader()->defaultSectionSize(), 40);
    // The width of each column is checked besides the default, since a single section can be
    // resized on its own.
    for (int column = 0; column < 11; ++column)
        QCOMPARE(table->columnWidth(column), 40);
    QVERIFY(!table->horizontalHeader()->highlightSections());
    QVERIFY(table->verticalHeader()->isHidden());
    QVERIFY(!table->verticalHeader()->highlightSections());
}

// The expected strings are written in the format of describe(), children in their order on screen.
// The owner is the widget the layout is installed on and is left empty for a layout nested in
// another.
void FormTest::layouts_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("expected");

    QTest::newRow("verticalLayout_2") << "verticalLayout_2" << "centralWidget"
        << "spacing 6: horizontalLayout, groupBox, horizontalLayout_6, horizontalLayout_9";
    QTest::newRow("horizontalLayout") << "horizontalLayout" << ""
        << "spacing 6: fontSelectionPB, 20x20 Fixed/Minimum, label_3, fontSizeSB, 20x20 Expanding/Minimum";
    QTest::newRow("verticalLayout") << "verticalLayout" << "groupBox"
        << "spacing 6: charListTW, horizontalLayout_3";
    QTest::newRow("horizontalLayout_3") << "horizontalLayout_3" << ""
        << "spacing 6: label_8, startSB, 20x20 Fixed/Minimum, label_4, endSB, 20x20 Fixed/Minimum, label_22, showAllCB, 40x20 Expanding/Minimum";
    QTest::newRow("horizontalLayout_6") << "horizontalLayout_6" << ""
        << "spacing 6: verticalLayout_4, verticalLayout_5";
    QTest::newRow("verticalLayout_4") << "verticalLayout_4" << ""
        << "spacing 6: groupBox_3, groupBox_5";
    QTest::newRow("verticalLayout_6") << "verticalLayout_6" << "groupBox_3"
        << "spacing 6: formLayout";
    // The spacing is given as horizontal/vertical, and each row as label|field. Where a field
    // consists of several widgets, it is itself a layout and appears under that layout's name,
    // with a row of its own in this table.
    QTest::newRow("formLayout") << "formLayout" << ""
        << "spacing 6/4: label_6|antialiasCB, label|mergeAACB, label_5|darkenCB, label_7|proportionalCB, "
           "label_2|horizontalLayout_4, label_13|horizontalLayout_7, label_12|horizontalLayout_5, label_15|centerCB";
    QTest::newRow("horizontalLayout_4") << "horizontalLayout_4" << ""
        << "spacing 2: TrimTopSB, label_9, TrimBottomSB";
    QTest::newRow("horizontalLayout_7") << "horizontalLayout_7" << ""
        << "spacing 2: TrimLeftSB, label_10, TrimRightSB";
    QTest::newRow("horizontalLayout_5") << "horizontalLayout_5" << ""
        << "spacing 2: spaceRightSB, label_11, spaceBelowSB";
    QTest::newRow("verticalLayout_8") << "verticalLayout_8" << "groupBox_5"
        << "spacing 6: 40x1 Expanding/Minimum, formLayout_3";
    QTest::newRow("formLayout_3") << "formLayout_3" << ""
        << "spacing 6/6: label_14|fontL, label_16|charSizeL, label_17|label_20, lcdSizeLabelL|LCDSizeL, "
           "label_19|borders1L, |borders2L";
    QTest::newRow("verticalLayout_5") << "verticalLayout_5" << ""
        << "spacing 6: groupBox_2";
    QTest::newRow("verticalLayout_7") << "verticalLayout_7" << "groupBox_2"
        << "spacing 6: 20x40 Minimum/Expanding, selectedL, horizontalLayout_2, customWidthHL, "
           "20x40 Minimum/Expanding, label_18, horizontalLayout_8";
    QTest::newRow("horizontalLayout_2") << "horizontalLayout_2" << ""
        << "spacing 6: 10x20 MinimumExpanding/Minimum, charVL, 10x20 MinimumExpanding/Minimum";
    // The layout is empty in the form. Nothing follows the colon and its blank, because joining an
    // empty list of items gives an empty string.
    QTest::newRow("charVL") << "charVL" << "" << "spacing 6: ";
    QTest::newRow("customWidthHL") << "customWidthHL" << ""
        << "spacing 6: 40x20 Expanding/Minimum, label_21, custCharPropWidthSB, 40x20 Expanding/Minimum";
    QTest::newRow("horizontalLayout_8") << "horizontalLayout_8" << "" << "spacing 6: revertPB";
    QTest::newRow("horizontalLayout_9") << "horizontalLayout_9" << "" << "spacing 6: loadPB, exportPB";
}

void FormTest::layouts()
{
    QFETCH(QString, layout);
    QFETCH(QString, owner);
    QFETCH(QString, expected);
    // Found by name as a child of the window at any depth, so nested layouts are reached just like
    // those installed on a widget.
    auto *found = w->findChild<QLayout *>(layout);
    QVERIFY2(found, qPrintable(layout));
    QCOMPARE(describe(found), expected);
    if (auto *form = qobject_cast<QFormLayout *>(found)) {
        QCOMPARE(form->labelAlignment(), Qt::AlignRight | Qt::AlignVCenter);
        // The growth policy and the alignment of the whole form are checked for formLayout alone;
        // the alignment of the labels is checked for both form layouts.
        const bool options = layout == QLatin1String("formLayout");
        if (options) {
            QCOMPARE(form->fieldGrowthPolicy(), QFormLayout::FieldsStayAtSizeHint);
            QCOMPARE(form->formAlignment(), Qt::AlignLeft | Qt::AlignTop);
        }
    }
    if (!owner.isEmpty()) {
        // Installed on its widget, with margins of 11.
        QCOMPARE(found->parentWidget()->objectName(), owner);
        // QWidget::layout() returns the layout installed on the widget itself. A layout merely
        // nested in it has the same parentWidget(), so this line is what proves the ownership.
        QCOMPARE(found->parentWidget()->layout(), found);
        QCOMPARE(found->contentsMargins(), QMargins(11, 11, 11, 11));
    }
}

void FormTest::texts_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("expected");

    const QByteArray text("text");
    const QByteArray title("title");
    // The ampersand makes the next letter the keyboard shortcut of the button and is part of the
    // text property. So a changed shortcut fails the row as much as a changed word.
    QTest::newRow("fontSelectionPB") << "fontSelectionPB" << text << "&Font Selection...";
    QTest::newRow("label_3") << "label_3" << text << "Font Point Size:";
    QTest::newRow("groupBox") << "groupBox" << title << "Start-End Character List";
    QTest::newRow("label_8") << "label_8" << text << "Start Character:";
    QTest::newRow("label_4") << "label_4" << text << "End Character:";
    QTest::newRow("label_22") << "label_22" << text << "Show Empty Rows:";
    QTest::newRow("groupBox_3") << "groupBox_3" << title << "Font Options";
    QTest::newRow("label_6") << "label_6" << text << "Anti-Alias";
    QTest::newRow("label") << "label" << text << "Merge AA/Non-AA";
    QTest::newRow("label_5") << "label_5" << text << "Sharpen";
    QTest::newRow("label_7") << "label_7" << text << "Use Proportional Spacing";
    QTest::newRow("label_2") << "label_2" << text << "Top & Bottom Trim:";
    QTest::newRow("label_9") << "label_9" << text << "-";
    QTest::newRow("label_13") << "label_13" << text << "Left & Right Trim";
    QTest::newRow("label_10") << "label_10" << text << "-";
    QTest::newRow("label_12") << "label_12" << text << "Extra Character Spacing";
    QTest::newRow("label_11") << "label_11" << text << "x";
    QTest::newRow("label_15") << "label_15" << text << "Center Text on LCD";
    QTest::newRow("groupBox_5") << "groupBox_5" << title << "Metrics";
    QTest::newRow("label_14") << "label_14" << text << "Font:";
    QTest::newRow("label_16") << "label_16" << text << "Character Size (pixels):";
    QTest::newRow("label_17") << "label_17" << text << "LCD Size (pixels):";
    QTest::newRow("lcdSizeLabelL") << "lcdSizeLabelL" << text << "LCD Size (chars):";
    QTest::newRow("label_19") << "label_19" << text << "LCD Borders (pixels):";
    QTest::newRow("label_20") << "label_20" << text << "244 x 68";
    // These labels show measured values, and the bare form has nothing to measure. "N/A" is what
    // they hold until a window fills them.
    for (const char *value : {"fontL", "charSizeL", "LCDSizeL", "borders1L", "borders2L"})
        QTest::newRow(value) << value << text << "N/A";
    QTest::newRow("groupBox_2") << "groupBox_2" << title << "Character Preview/Editor";
    QTest::newRow("selectedL") << "selectedL" << text << "Selected: NA";
    QTest::newRow("label_21") << "label_21" << text << "Proportional Spacing Width:";
    QTest::newRow("label_18") << "label_18" << text << "(left click = darken, right click = lighten)";
    QTest::newRow("revertPB") << "revertPB" << text << "Revert";
    QTest::newRow("loadPB") << "loadPB" << text << "&Load...";
    QTest::newRow("exportPB") << "exportPB" << text << "&Save...";
}

void FormTest::texts()
{
    QFETCH(QString, object);
    QFETCH(QByteArray, property);
    QFETCH(QString, expected);
    QWidget *widget = child(object.toLatin1().constData());
    QVERIFY2(widget, qPrintable(object));
    // QLabel and the buttons have a "text" property and QGroupBox has "title", which is why the
    // rows name the property along with the object.
    QCOMPARE(widget->property(property.constData()).toString(), expected);
}

void FormTest::toolTips()
{
    const QMap<QString, QString> expected{
        {QStringLiteral("antialiasCB"), html("Enable antialiasing of the font text.")},
        {QStringLiteral("mergeAACB"), html("Enables overlay of non-antialias character over the antialiased character.")},
        {QStringLiteral("darkenCB"), html("Enables sharpening/darkening of the anitaliased character.")},
        {QStringLiteral("proportionalCB"), html("Enables proportional (non mono-spaced) character spacing.")},
        {QStringLiteral("TrimTopSB"), html("Pixels to trim from top of the character.")},
        {QStringLiteral("TrimBottomSB"), html("Pixels to trim from bottom of the character.")},
        {QStringLiteral("TrimLeftSB"), html("Pixels to trim from left of the character.")},
        {QStringLiteral("TrimRightSB"), html("Pixels to trim from right of the character.")},
        {QStringLiteral("spaceRightSB"), html("Number of extra pixels added to the right of each character.")},
        {QStringLiteral("spaceBelowSB"), html("Extra number of pixels added to the bottom of each character.")},
        {QStringLiteral("centerCB"), html("Centers text block on LCD (equal LCD edge borders)")},
    };
    // A map keeps one entry per key, so a name entered twice above would silently drop one of the
    // tips. The count brings that to light.
    QCOMPARE(expected.size(), 11);

    QMap<QString, QString> found;
    QList<QWidget *> widgets = w->findChildren<QWidget *>();
    // findChildren() does not include the window it is called on, so the window is added by hand.
    widgets << w.get();
    for (QWidget *widget : widgets) {
        if (!widget->toolTip().isEmpty())
            found.insert(widget->objectName(), widget->toolTip());
    }
    // Whole maps are compared, so a tool tip on a widget not listed above fails the test just as a
    // missing or altered one does.
    QCOMPARE(found, expected);
}

// A window of the program itself, DejaVu Sans at 8 points, shown.
std::unique_ptr<MainWindow> FormTest::shownProgramWindow()
{
    auto window = makeDejaVuWindow(8);
    window->show();
    // QVERIFY cannot be used here, since on failure it returns without a value. A null pointer
    // takes its place, and each caller checks for it before going on.
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

namespace {

// The setting a control of the form shows, as the document holds it.
int settingOf(const FontDocument &document, const QString &control)
{
    const FontSettings &s = document.settings();
    // Built anew on each call, so it shows the document as it is at that moment. Check boxes are
    // stored as bool and become 0 or 1, which lets one int serve both kinds of control.
    const QMap<QString, int> values{
        {QStringLiteral("fontSizeSB"), s.pointSize},
        {QStringLiteral("startSB"), s.startChar},
        {QStringLiteral("endSB"), s.endChar},
        {QStringLiteral("antialiasCB"), int(s.antialias)},
        {QStringLiteral("mergeAACB"), int(s.merge)},
        {QStringLiteral("darkenCB"), int(s.sharpen)},
        {QStringLiteral("proportionalCB"), int(s.proportional)},
        {QStringLiteral("centerCB"), int(s.center)},
        {QStringLiteral("TrimTopSB"), s.trims.top},
        {QStringLiteral("TrimBottomSB"), s.trims.bottom},
        {QStringLiteral("TrimLeftSB"), s.trims.left},
        {QStringLiteral("TrimRightSB"), s.trims.right},
        {QStringLiteral("spaceRightSB"), s.spaceRight},
        {QStringLiteral("spaceBelowSB"), s.spaceBelow},
    };
    // The result is -1 for a control that stands for no setting, such as a button, the table or
    // showAllCB. connections() asks for any sender and depends on this.
    return values.value(control, -1);
}

// The width box acts on the selected character: 'A', custom, with
// proportional spacing.
void prepareWidthBox(MainWindowAccess &in)
{
    FontDocument &document = in.document();
    in.ui().proportionalCB->setChecked(true);
    // The drawing gets the size of the document's current cell. Its content does not matter, as
    // the tests using it look at the width and at whether the character is custom.
    QImage blank(document.cell(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    // The width starts at 1, the lowest value of the box, so the tests know what they begin with:
    // connections() adds one step and expects 2.
    makeCustom(document, 'A', blank, 1);
    pressCode(in, 'A');
    // The box starts out disabled, so a failure here means that the steps above did not enable it.
    // The failed check returns to the calling test.
    QVERIFY(in.ui().custCharPropWidthSB->isEnabled());
}

} // namespace

// Show Empty Rows rebuilds the table when the user clicks it, and only
// then: the window's own writes of the box rebuild nothing.
void FormTest::showAllRunsOnlyOnUserActivation()
{
    auto window = shownProgramWindow();
    QVERIFY(window);
    MainWindowAccess in(*window);
    // Rows of codes the font lacks, left out until empty rows are shown.
    setRange(in.ui(), 0x4E00 - 10, 0x4E00 + 40);
    QTableWidget *table = in.ui().charListTW;
    // Counted while empty rows are left out. The same number must come back once the box is
    // unchecked again at the end.
    const int rows = table->rowCount();
    // The spy counts insertions of rows in the table's model. A rebuild puts its rows in at one
    // go, so one signal stands for one rebuild.
    QSignalSpy rebuilt(table->model(), &QAbstractItemModel::rowsInserted);
    QCheckBox *box = in.ui().showAllCB;

    // Four changes made by the program: on, off, on, and off again through toggle(). They change
    // the state but are no click, so the table must stay as it was. The box ends unchecked, and
    // the mouse click below therefore checks it.
    box->setChecked(true);
    box->setChecked(false);
    box->setCheckState(Qt::Checked);
    box->toggle();
    QCOMPARE(rebuilt.count(), 0);
    QCOMPARE(table->rowCount(), rows);

    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    QCOMPARE(rebuilt.count(), 1);
    QCOMPARE(table->rowCount(), 5);

    rebuilt.clear();
    // Key events go to a box that has the focus, and Space there counts as a click by the user,
    // just like the mouse.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(!box->isChecked());
    QCOMPARE(rebuilt.count(), 1);
    QCOMPARE(table->rowCount(), rows);
}

void FormTest::otherCheckBoxesReachSlotEitherWay_data()
{
    QTest::addColumn<QString>("checkBox");
    for (const char *box : CheckBoxes) {
        // showAllCB is left out because it ignores changes made by the program, which
        // showAllRunsOnlyOnUserActivation() tests.
        if (qstrcmp(box, "showAllCB") != 0)
            QTest::newRow(box) << box;
    }
}

// An option box changes the document once for each change of its state,
// made by the program or by the user.
void FormTest::otherCheckBoxesReachSlotEitherWay()
{
    QFETCH(QString, checkBox);
    auto window = shownProgramWindow();
    QVERIFY(window);
    MainWindowAccess in(*window);
    FontDocument &document = in.document();
    // Merge and sharpen act on the anti-aliased drawing only.
    if (checkBox == QLatin1String("mergeAACB") || checkBox == QLatin1String("darkenCB"))
        in.ui().antialiasCB->setChecked(true);
    auto *box = window->findChild<QCheckBox *>(checkBox);
    QVERIFY(box && box->isEnabled());
    // Counted after anti-aliasing was switched on for merge and sharpen, so that this preparation
    // does not enter the three steps expected at the end. The spy is created after it for the same
    // reason.
    const int steps = document.history()->count();
    QSignalSpy changed(&document, &FontDocument::changed);

    // The box starts unchecked. It is set by the program, cleared by the mouse and set again by
    // the keyboard, which makes three changes; the repeated setChecked(true) in between adds none.
    box->setChecked(true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(settingOf(document, checkBox), 1);
    box->setChecked(true); // no change, nothing changes
    QCOMPARE(changed.count(), 1);

    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!box->isChecked());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(settingOf(document, checkBox), 0);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(box->isChecked());
    QCOMPARE(changed.count(), 3);
    QCOMPARE(settingOf(document, checkBox), 1);
    // Every click a step of its own.
    QCOMPARE(document.history()->count(), steps + 3);
}

void FormTest::spinBoxesReachSlotEitherWay_data()
{
    QTest::addColumn<QString>("spinBox");
    for (const char *box : {"fontSizeSB", "startSB", "endSB", "TrimTopSB", "TrimBottomSB",
                            "TrimLeftSB", "TrimRightSB", "spaceRightSB", "spaceBelowSB",
                            "custCharPropWidthSB"})
        QTest::newRow(box) << box;
}

// A number box changes the document once for each new value, set by the
// program or stepped by the user.
void FormTest::spinBoxesReachSlotEitherWay()
{
    QFETCH(QString, spinBox);
    auto window = shownProgramWindow();
    QVERIFY(window);
    MainWindowAccess in(*window);
    FontDocument &document = in.document();
    // The width is the one box here that is no setting of the document. It belongs to the selected
    // character, so it needs preparation and is read back from the entry of 'A'.
    const bool width = spinBox == QLatin1String("custCharPropWidthSB");
    if (width)
        prepareWidthBox(in);
    auto *box = window->findChild<QSpinBox *>(spinBox);
    QVERIFY(box && box->isEnabled());
    // Reads from the document and not from the box, so the test shows that the value arrived and
    // not merely that the box displays it.
    const auto stored = [&] {
        return width ? document.charAt('A').width : settingOf(document, spinBox);
    };
    // One change per new value: the window's own writes of the box add none.
    QSignalSpy changed(&document, &FontDocument::changed);

    // Two above the minimum differs from the starting value of each box, so setting it is a real
    // change: fontSizeSB goes from 8 to 6, endSB from 126 to 128, the width from 1 to 3. It also
    // leaves room for the step up that follows.
    const int value = box->minimum() + 2;
    box->setValue(value);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(stored(), value);
    // Cleared so that the counts below start from zero; the change made by setValue() above was
    // already checked.
    changed.clear();
    box->setValue(box->value()); // no change, nothing changes
    QCOMPARE(changed.count(), 0);

    box->setFocus();
    // The Up key stands for the user's hand on the box and raises the value by one step, which
    // needs the focus set just before.
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->value(), value + 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(stored(), value + 1);
}

// How connections() drives a sender.
enum class Drive { Click, Value, Check, PressCell, DoubleClickCell };
// Makes the type known to Qt's meta-type system, which QTest::addColumn() and QFETCH need to carry
// its values in a data row.
Q_DECLARE_METATYPE(Drive)

// What a connection does, as the window shows it.
enum class Effect { Setting, CharWidth, Selection, Revert, Rebuild, FontDialog, SaveDialog, LoadDialog };
// Needed for the same reason as for Drive. Each value has a case of its own in the second switch
// of connections(), so a new one has to be added there too.
Q_DECLARE_METATYPE(Effect)

void FormTest::connections_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<Drive>("drive");
    QTest::addColumn<Effect>("effect");

    // The wiring of the form, one row per connection.
    QTest::newRow("1 fontSelectionPB") << "fontSelectionPB" << Drive::Click << Effect::FontDialog;
    QTest::newRow("2 charListTW pressed") << "charListTW" << Drive::PressCell << Effect::Selection;
    QTest::newRow("3 startSB") << "startSB" << Drive::Value << Effect::Setting;
    QTest::newRow("4 endSB") << "endSB" << Drive::Value << Effect::Setting;
    QTest::newRow("5 exportPB") << "exportPB" << Drive::Click << Effect::SaveDialog;
    QTest::newRow("6 antialiasCB") << "antialiasCB" << Drive::Check << Effect::Setting;
    QTest::newRow("7 mergeAACB") << "mergeAACB" << Drive::Check << Effect::Setting;
    QTest::newRow("8 darkenCB") << "darkenCB" << Drive::Check << Effect::Setting;
    QTest::newRow("9 fontSizeSB") << "fontSizeSB" << Drive::Value << Effect::Setting;
    QTest::newRow("10 proportionalCB") << "proportionalCB" << Drive::Check << Effect::Setting;
    QTest::newRow("11 spaceRightSB") << "spaceRightSB" << Drive::Value << Effect::Setting;
    QTest::newRow("12 spaceBelowSB") << "spaceBelowSB" << Drive::Value << Effect::Setting;
    QTest::newRow("13 centerCB") << "centerCB" << Drive::Check << Effect::Setting;
    QTest::newRow("14 TrimTopSB") << "TrimTopSB" << Drive::Value << Effect::Setting;
    QTest::newRow("15 TrimBottomSB") << "TrimBottomSB" << Drive::Value << Effect::Setting;
    QTest::newRow("16 TrimLeftSB") << "TrimLeftSB" << Drive::Value << Effect::Setting;
    QTest::newRow("17 TrimRightSB") << "TrimRightSB" << Drive::Value << Effect::Setting;
    QTest::newRow("18 revertPB") << "revertPB" << Drive::Click << Effect::Revert;
    QTest::newRow("19 loadPB") << "loadPB" << Drive::Click << Effect::LoadDialog;
    QTest::newRow("20 custCharPropWidthSB") << "custCharPropWidthSB" << Drive::Value << Effect::CharWidth;
    QTest::newRow("21 showAllCB") << "showAllCB" << Drive::Click << Effect::Rebuild;
    QTest::newRow("22 charListTW double-clicked") << "charListTW" << Drive::DoubleClickCell << Effect::Selection;
}

// Each control reaches the window at once, before any event is processed.
void FormTest::connections()
{
    QFETCH(QString, sender);
    QFETCH(Drive, drive);
    QFETCH(Effect, effect);

    auto window = shownProgramWindow();
    QVERIFY(window);
    MainWindowAccess in(*window);
    FontDocument &document = in.document();
    QTableWidget *table = in.ui().charListTW;
    // The width box and Revert act on a custom 'A'; merge and sharpen need
    // anti-aliasing.
    prepareWidthBox(in);
    in.ui().antialiasCB->setChecked(true);
    // In its own row anti-aliasing is switched off again, so the toggle below turns it on. In the
    // other rows it stays on.
    if (sender == QLatin1String("antialiasCB"))
        in.ui().antialiasCB->setChecked(false);
    // Whatever the preparation left in the event queue is dealt with first, so that the effects
    // seen later come from the one action under test.
    QCoreApplication::processEvents();
    QWidget *widget = window->findChild<QWidget *>(sender);
    QVERIFY(widget && widget->isEnabled());
    // For a control that is no setting this is -1, and the value is then not used, as the
    // comparison with it belongs to the Setting effect.
    const int before = settingOf(document, sender);
    const int rows = table->rowCount();
    QSignalSpy rebuilt(table->model(), &QAbstractItemModel::rowsInserted);

    DialogAnswerer answers;
    // Cancel is queued before the action, because the click does not return until the dialog has
    // closed. Cancelling also leaves the document as it was.
    if (effect == Effect::FontDialog)
        answers.cancelFont();
    else if (effect == Effect::SaveDialog || effect == Effect::LoadDialog)
        answers.cancelFile();

    // 'A' at (3, 4) is selected; row 1 column 3 holds ','.
    const QPoint centre = table->visualRect(table->model()->index(1, 3)).center();
    switch (drive) {
    case Drive::Click:
        QTest::mouseClick(widget, Qt::LeftButton);
        break;
    case Drive::Value: {
        auto *box = qobject_cast<QSpinBox *>(widget);
        // One above the current value is always a new one here, as the boxes stand below their
        // maximum: fontSizeSB goes from 8 to 9, a trim from 0 to 1, the character's width from 1
        // to 2.
        box->setValue(box->value() + 1);
        break;
    }
    case Drive::Check:
        // toggle() works from either state. proportionalCB was switched on by prepareWidthBox()
        // and goes off here, while the other boxes go on.
        qobject_cast<QCheckBox *>(widget)->toggle();
        break;
    case Drive::PressCell:
        // The events go to the viewport, the part of a table that receives the mouse and to whose
        // coordinates visualRect() refers.
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, centre);
        break;
    case Drive::DoubleClickCell:
        // Only the double-click event itself: the press before it is
        // connection 2's.
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
        break;
    }

    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.pending(), 0);
    // No events are processed between the action and these checks, so an effect that was merely
    // put off to the event loop would fail.
    switch (effect) {
    case Effect::Setting: {
        const auto *box = qobject_cast<QSpinBox *>(widget);
        // The sender is either a spin box or a check box. If the cast to QSpinBox gives null, the
        // state of the check box is compared as 0 or 1.
        QCOMPARE(settingOf(document, sender),
                 box ? box->value() : int(qobject_cast<QCheckBox *>(widget)->isChecked()));
        // Agreement between control and document is not enough, as both could have stayed as they
        // were. The setting must also have moved from its earlier value.
        QVERIFY(settingOf(document, sender) != before);
        break;
    }
    case Effect::CharWidth:
        // prepareWidthBox() gave 'A' a width of 1 and the Value drive added 1.
        QCOMPARE(document.charAt('A').width, 2);
        break;
    case Effect::Selection:
        QCOMPARE(in.selectedChar(), int(','));
        break;
    case Effect::Revert:
        QVERIFY(!document.charAt('A').custom());
        break;
    case Effect::Rebuild:
        QCOMPARE(rebuilt.count(), 1);
        // Showing empty rows adds none here, as each row of the range has characters in this font.
        // The signal above, and not the row count, is therefore what shows that the table was
        // rebuilt.
        QCOMPARE(table->rowCount(), rows);
        break;
    case Effect::FontDialog:
        QCOMPARE(answers.seen(), QStringList{QStringLiteral("QFontDialog")});
        break;
    case Effect::SaveDialog:
    case Effect::LoadDialog:
        // Save and load both open a file dialog, so its title is what tells that the button
        // reached the right one.
        QCOMPARE(answers.fileDialogs().size(), 1);
        QCOMPARE(answers.fileDialogs().first().title,
                 effect == Effect::SaveDialog ? QStringLiteral("Destination File")
                                              : QStringLiteral("Load Font File"));
        break;
    }
}

// A press anywhere in the table reaches the selection; one on a row's
// label selects nothing, and the question about a code the font lacks
// comes for the press of a double click and for the double click.
void FormTest::cellPressesReachCharSelected()
{
    auto window = shownProgramWindow();
    QVERIFY(window);
    MainWindowAccess in(*window);
    QTableWidget *table = in.ui().charListTW;
    const auto centre = [table](int row, int column) {
        return table->visualRect(table->model()->index(row, column)).center();
    };

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre(1, 0));
    // Column 0 is the label of the row, so the click leaves the selection at 32, where the window
    // starts.
    QCOMPARE(in.selectedChar(), 32);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre(0, 10));
    // The last column of row 0 holds the tenth code of the range: 32 + 9 = 41.
    QCOMPARE(in.selectedChar(), 41);

    // A row of hexagrams, then one of CJK ideographs, which the font lacks.
    setRange(in.ui(), 0x4E00 - 10, 0x4E00 + 10);
    // Selects the first code of the new range, a character the font has. The test ends by checking
    // that this selection survived both cancelled questions.
    pressCode(in, 0x4E00 - 10);
    QCoreApplication::processEvents();
    DialogAnswerer answers;
    // Two answers are queued because the question comes twice: once for the first press of the
    // double click and once for the double click itself. Cancel leaves the selection alone each
    // time.
    answers.pressButton(QMessageBox::Cancel);
    answers.pressButton(QMessageBox::Cancel);
    // A whole double click, as the window system delivers it: its first
    // press, then the double click.
    const QPoint inWindow = table->viewport()->mapTo(window.get(), centre(1, 5));
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, inWindow);
    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.pending(), 0);
    // The number of messages is checked besides the empty queue, so both answers are known to have
    // gone to message boxes.
    QCOMPARE(answers.messageTitles().size(), 2);
    QCOMPARE(in.selectedChar(), 0x4E00 - 10);
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(FormTest)
#include "tst_form.moc"
