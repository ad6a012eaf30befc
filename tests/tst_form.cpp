// The form as setupUi leaves it, and its wiring, on a stand-in window whose
// slots only record that they ran: setupUi's connections are made by name,
// so they reach any main window with these slots.

#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QtTest>

#include <memory>

class RecordingWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit RecordingWindow(const QString &name = QString())
    {
        setObjectName(name);
        ui.setupUi(this);
    }

    Ui_MainWindow ui;
    QStringList calls;

private slots:
    void showFontSelection() { calls << QStringLiteral("showFontSelection"); }
    void updateTable() { calls << QStringLiteral("updateTable"); }
    void loadFromFile() { calls << QStringLiteral("loadFromFile"); }
    void exportToFile() { calls << QStringLiteral("exportToFile"); }
    void charSelected(int row, int column)
    {
        calls << QStringLiteral("charSelected(%1,%2)").arg(row).arg(column);
    }
    void updateExample() { calls << QStringLiteral("updateExample"); }
    void optionsUpdated() { calls << QStringLiteral("optionsUpdated"); }
    void calcMaxCharSize() { calls << QStringLiteral("calcMaxCharSize"); }
    void sizeUpdated() { calls << QStringLiteral("sizeUpdated"); }
    void revertChar() { calls << QStringLiteral("revertChar"); }
    void propWidthUpdated() { calls << QStringLiteral("propWidthUpdated"); }
    void exampleChanged(int, int, bool) { calls << QStringLiteral("exampleChanged"); }
};

namespace {

const char *const CheckBoxes[] = {"showAllCB",      "antialiasCB", "mergeAACB",
                                  "darkenCB",       "proportionalCB", "centerCB"};

QString policyName(QSizePolicy::Policy policy)
{
    switch (policy) {
    case QSizePolicy::Fixed: return QStringLiteral("Fixed");
    case QSizePolicy::Minimum: return QStringLiteral("Minimum");
    case QSizePolicy::Expanding: return QStringLiteral("Expanding");
    case QSizePolicy::MinimumExpanding: return QStringLiteral("MinimumExpanding");
    default: return QString::number(int(policy));
    }
}

// One item of a layout: a widget or layout by name, a spacer by its hint
// and policies.
QString describe(QLayoutItem *item)
{
    if (QWidget *widget = item->widget())
        return widget->objectName();
    if (QLayout *layout = item->layout())
        return layout->objectName();
    if (QSpacerItem *spacer = item->spacerItem()) {
        const QSizePolicy policy = spacer->sizePolicy();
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
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        for (int row = 0; row < form->rowCount(); ++row) {
            const QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole);
            const QLayoutItem *field = form->itemAt(row, QFormLayout::FieldRole);
            items << QStringLiteral("%1|%2").arg(label ? describe(const_cast<QLayoutItem *>(label)) : QString(),
                                                 field ? describe(const_cast<QLayoutItem *>(field)) : QString());
        }
    } else {
        for (int i = 0; i < layout->count(); ++i)
            items << describe(layout->itemAt(i));
    }
    QString spacing = QString::number(layout->spacing());
    if (auto *form = qobject_cast<QFormLayout *>(layout))
        spacing = QStringLiteral("%1/%2").arg(form->horizontalSpacing()).arg(form->verticalSpacing());
    return QStringLiteral("spacing %1: %2").arg(spacing, items.join(QStringLiteral(", ")));
}

QString html(const char *paragraph)
{
    return QStringLiteral("<html><head/><body><p>%1</p></body></html>").arg(QLatin1String(paragraph));
}

} // namespace

class FormTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void buildingCallsNoSlot();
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

    std::unique_ptr<RecordingWindow> w;
};

void FormTest::init()
{
    // A slot name setupUi asks for but the window lacks only warns.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QObject::connect")));
    w = std::make_unique<RecordingWindow>();
}

void FormTest::cleanup()
{
    w.reset();
}

QWidget *FormTest::child(const char *name) const
{
    return w->findChild<QWidget *>(QLatin1String(name));
}

void FormTest::showWindow()
{
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->calls.clear();
}

void FormTest::window()
{
    QCOMPARE(w->objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(w->windowTitle(), QStringLiteral("VKD612 Font Editor (Halvardix)"));
    QCOMPARE(w->size(), QSize(600, 600));
    QCOMPARE(w->centralWidget(), w->ui.centralWidget);
    QCOMPARE(w->centralWidget()->objectName(), QStringLiteral("centralWidget"));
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
    QCOMPARE(policy.hasHeightForWidth(), QPushButton().sizePolicy().hasHeightForWidth());

    // A window that already has a name keeps it.
    RecordingWindow named(QStringLiteral("editor"));
    QCOMPARE(named.objectName(), QStringLiteral("editor"));
}

void FormTest::buildingCallsNoSlot()
{
    QVERIFY2(w->calls.isEmpty(), qPrintable(w->calls.join(u',')));
    // Nor does the connect-by-name pass add a connection of its own: the
    // 22 of the form are all there is (checked in connections()).
}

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
    QTest::newRow("custCharPropWidthSB disabled") << "custCharPropWidthSB" << QByteArray("enabled") << QVariant(false);
    for (const char *box : CheckBoxes) {
        QTest::addRow("%s unchecked", box) << box << QByteArray("checked") << QVariant(false);
        QTest::addRow("%s enabled", box) << box << QByteArray("enabled") << QVariant(true);
        QTest::addRow("%s no text", box) << box << QByteArray("text") << QVariant(QString());
    }
    QTest::newRow("revertPB disabled") << "revertPB" << QByteArray("enabled") << QVariant(false);
    for (const char *button : {"fontSelectionPB", "loadPB", "exportPB"})
        QTest::addRow("%s enabled", button) << button << QByteArray("enabled") << QVariant(true);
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
    QCOMPARE(widget->property(property.constData()), expected);
}

void FormTest::spinBoxLimits_data()
{
    QTest::addColumn<QString>("spinBox");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");

    QTest::newRow("fontSizeSB") << "fontSizeSB" << 4 << 99;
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
    QCOMPARE(table->columnCount(), 11);
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(table->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(table->showDropIndicator(), false);
    QCOMPARE(table->dragDropOverwriteMode(), false);
    QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(table->horizontalHeader()->isHidden());
    QVERIFY(!table->horizontalHeader()->cascadingSectionResizes());
    QCOMPARE(table->horizontalHeader()->defaultSectionSize(), 40);
    for (int column = 0; column < 11; ++column)
        QCOMPARE(table->columnWidth(column), 40);
    QVERIFY(!table->horizontalHeader()->highlightSections());
    QVERIFY(table->verticalHeader()->isHidden());
    QVERIFY(!table->verticalHeader()->highlightSections());
}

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
    auto *found = w->findChild<QLayout *>(layout);
    QVERIFY2(found, qPrintable(layout));
    QCOMPARE(describe(found), expected);
    if (auto *form = qobject_cast<QFormLayout *>(found)) {
        QCOMPARE(form->labelAlignment(), Qt::AlignRight | Qt::AlignVCenter);
        const bool options = layout == QLatin1String("formLayout");
        if (options) {
            QCOMPARE(form->fieldGrowthPolicy(), QFormLayout::FieldsStayAtSizeHint);
            QCOMPARE(form->formAlignment(), Qt::AlignLeft | Qt::AlignTop);
        }
    }
    if (!owner.isEmpty()) {
        // Installed on its widget, with margins of 11.
        QCOMPARE(found->parentWidget()->objectName(), owner);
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
    QCOMPARE(expected.size(), 11);

    QMap<QString, QString> found;
    QList<QWidget *> widgets = w->findChildren<QWidget *>();
    widgets << w.get();
    for (QWidget *widget : widgets) {
        if (!widget->toolTip().isEmpty())
            found.insert(widget->objectName(), widget->toolTip());
    }
    QCOMPARE(found, expected);
}

void FormTest::showAllRunsOnlyOnUserActivation()
{
    showWindow();
    QCheckBox *box = w->ui.showAllCB;

    box->setChecked(true);
    box->setChecked(false);
    box->setCheckState(Qt::Checked);
    box->toggle();
    QCOMPARE(w->calls, QStringList());

    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    QCOMPARE(w->calls, QStringList{QStringLiteral("updateTable")});

    w->calls.clear();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(!box->isChecked());
    QCOMPARE(w->calls, QStringList{QStringLiteral("updateTable")});
}

void FormTest::otherCheckBoxesReachSlotEitherWay_data()
{
    QTest::addColumn<QString>("checkBox");
    for (const char *box : CheckBoxes) {
        if (qstrcmp(box, "showAllCB") != 0)
            QTest::newRow(box) << box;
    }
}

void FormTest::otherCheckBoxesReachSlotEitherWay()
{
    QFETCH(QString, checkBox);
    showWindow();
    auto *box = qobject_cast<QCheckBox *>(child(checkBox.toLatin1().constData()));
    QVERIFY(box);
    const QStringList once{QStringLiteral("optionsUpdated")};

    box->setChecked(true);
    QCOMPARE(w->calls, once);
    w->calls.clear();
    box->setChecked(true); // no change, no call
    QCOMPARE(w->calls, QStringList());

    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!box->isChecked());
    QCOMPARE(w->calls, once);
    w->calls.clear();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(box->isChecked());
    QCOMPARE(w->calls, once);
}

void FormTest::spinBoxesReachSlotEitherWay_data()
{
    QTest::addColumn<QString>("spinBox");
    QTest::addColumn<QString>("slot");
    QTest::newRow("fontSizeSB") << "fontSizeSB" << "sizeUpdated";
    QTest::newRow("startSB") << "startSB" << "updateTable";
    QTest::newRow("endSB") << "endSB" << "updateTable";
    for (const char *box : {"TrimTopSB", "TrimBottomSB", "TrimLeftSB", "TrimRightSB", "spaceRightSB", "spaceBelowSB"})
        QTest::newRow(box) << box << "optionsUpdated";
    QTest::newRow("custCharPropWidthSB") << "custCharPropWidthSB" << "propWidthUpdated";
}

void FormTest::spinBoxesReachSlotEitherWay()
{
    QFETCH(QString, spinBox);
    QFETCH(QString, slot);
    showWindow();
    auto *box = qobject_cast<QSpinBox *>(child(spinBox.toLatin1().constData()));
    QVERIFY(box);
    box->setEnabled(true);

    box->setValue(box->minimum() + 2);
    QCOMPARE(w->calls, QStringList{slot});
    w->calls.clear();
    box->setValue(box->value()); // no change, no call
    QCOMPARE(w->calls, QStringList());

    box->setFocus();
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->value(), box->minimum() + 3);
    QCOMPARE(w->calls, QStringList{slot});
}

// How connections() drives a sender.
enum class Drive { Click, Value, Check, PressCell, DoubleClickCell };
Q_DECLARE_METATYPE(Drive)

void FormTest::connections_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<Drive>("drive");
    QTest::addColumn<QString>("slot");

    // The wiring of the form, one row per connection.
    QTest::newRow("1 fontSelectionPB") << "fontSelectionPB" << Drive::Click << "showFontSelection";
    QTest::newRow("2 charListTW pressed") << "charListTW" << Drive::PressCell << "charSelected(1,3)";
    QTest::newRow("3 startSB") << "startSB" << Drive::Value << "updateTable";
    QTest::newRow("4 endSB") << "endSB" << Drive::Value << "updateTable";
    QTest::newRow("5 exportPB") << "exportPB" << Drive::Click << "exportToFile";
    QTest::newRow("6 antialiasCB") << "antialiasCB" << Drive::Check << "optionsUpdated";
    QTest::newRow("7 mergeAACB") << "mergeAACB" << Drive::Check << "optionsUpdated";
    QTest::newRow("8 darkenCB") << "darkenCB" << Drive::Check << "optionsUpdated";
    QTest::newRow("9 fontSizeSB") << "fontSizeSB" << Drive::Value << "sizeUpdated";
    QTest::newRow("10 proportionalCB") << "proportionalCB" << Drive::Check << "optionsUpdated";
    QTest::newRow("11 spaceRightSB") << "spaceRightSB" << Drive::Value << "optionsUpdated";
    QTest::newRow("12 spaceBelowSB") << "spaceBelowSB" << Drive::Value << "optionsUpdated";
    QTest::newRow("13 centerCB") << "centerCB" << Drive::Check << "optionsUpdated";
    QTest::newRow("14 TrimTopSB") << "TrimTopSB" << Drive::Value << "optionsUpdated";
    QTest::newRow("15 TrimBottomSB") << "TrimBottomSB" << Drive::Value << "optionsUpdated";
    QTest::newRow("16 TrimLeftSB") << "TrimLeftSB" << Drive::Value << "optionsUpdated";
    QTest::newRow("17 TrimRightSB") << "TrimRightSB" << Drive::Value << "optionsUpdated";
    QTest::newRow("18 revertPB") << "revertPB" << Drive::Click << "revertChar";
    QTest::newRow("19 loadPB") << "loadPB" << Drive::Click << "loadFromFile";
    QTest::newRow("20 custCharPropWidthSB") << "custCharPropWidthSB" << Drive::Value << "propWidthUpdated";
    QTest::newRow("21 showAllCB") << "showAllCB" << Drive::Click << "updateTable";
    QTest::newRow("22 charListTW double-clicked") << "charListTW" << Drive::DoubleClickCell << "charSelected(1,3)";
}

void FormTest::connections()
{
    QFETCH(QString, sender);
    QFETCH(Drive, drive);
    QFETCH(QString, slot);

    QTableWidget *table = w->ui.charListTW;
    table->setRowCount(3);
    showWindow();
    QWidget *widget = child(sender.toLatin1().constData());
    QVERIFY(widget);
    widget->setEnabled(true);

    switch (drive) {
    case Drive::Click:
        QTest::mouseClick(widget, Qt::LeftButton);
        break;
    case Drive::Value: {
        auto *box = qobject_cast<QSpinBox *>(widget);
        box->setValue(box->value() + 1);
        break;
    }
    case Drive::Check:
        qobject_cast<QCheckBox *>(widget)->setChecked(true);
        break;
    case Drive::PressCell:
    case Drive::DoubleClickCell: {
        const QPoint centre = table->visualRect(table->model()->index(1, 3)).center();
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, centre);
        if (drive == Drive::DoubleClickCell) {
            // Only the double-click event itself: the press before it is
            // connection 2's.
            w->calls.clear();
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
        }
        break;
    }
    }
    // Delivered at once, before any event is processed.
    QCOMPARE(w->calls, QStringList{slot});
}

void FormTest::cellPressesReachCharSelected()
{
    QTableWidget *table = w->ui.charListTW;
    table->setRowCount(2);
    showWindow();
    const auto centre = [table](int row, int column) {
        return table->visualRect(table->model()->index(row, column)).center();
    };

    // Column 0 takes a row's label, yet a press there reaches the slot too.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre(1, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre(0, 10));
    QCOMPARE(w->calls, (QStringList{QStringLiteral("charSelected(1,0)"), QStringLiteral("charSelected(0,10)")}));

    // A whole double click, as the window system delivers it: its first
    // press, then the double click.
    w->calls.clear();
    const QPoint inWindow = table->viewport()->mapTo(w.get(), centre(1, 5));
    QTest::mouseDClick(w->windowHandle(), Qt::LeftButton, {}, inWindow);
    QCOMPARE(w->calls, (QStringList{QStringLiteral("charSelected(1,5)"), QStringLiteral("charSelected(1,5)")}));
}

QTEST_MAIN(FormTest)
#include "tst_form.moc"
