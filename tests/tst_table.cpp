/*
 * Checks the character table of the main window against a second, deliberately simple way of
 * working out the same rows. A test builds a window in DejaVu Sans, changes the range, the custom
 * characters, the font or the character set through the form or the document, and reads back the
 * cells. Where whole tables matter, the expected rows are computed from the window's present font,
 * store and range, so the comparison has to come after the last change. The ranges are picked
 * around a place where the font stops having glyphs, because that decides which rows stay. Other
 * tests cover what goes with a rebuild: the selection, the wait cursor, translation and loading a
 * file.
 */
#include "ui_mainwindow.h"

#include "app/tablecell.h"
#include "core/document/characterset.h"
#include "tests/support/windowaccess.h"
#include "tests/support/testutil.h"
#include "tests/support/windowdriving.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

namespace {

// Hexagram symbols, which DejaVu Sans has, followed by CJK ideographs,
// which it lacks.
constexpr int HexagramStart = 0x4DF6;
// The ten codes from HexagramStart up to here fill exactly one row of a range that starts there,
// so the rows after it hold ideographs only.
constexpr int CjkStart = 0x4E00;

// The decimal code, then the code in lowercase hex padded to four digits: 122 gives "122
// (0x007a)".
QString rowLabel(int code)
{
    return QStringLiteral("%1 (0x%2)").arg(code).arg(code, 4, 16, QLatin1Char('0'));
}

// One UTF-16 unit is enough, since the codes of a range stay below 65535.
QString glyphText(int code)
{
    return QString(QChar(char16_t(code)));
}

// A row as it should appear, label and cells, kept apart from the widget's own types so that the
// expectation owes nothing to the table.
struct ExpectedRow
{
    // The code in column 1, from which the label is made. Dropped rows leave gaps between the
    // values of neighbouring rows.
    int first;
    // One text for each code, so ten in a full row and fewer in a last row that the range cuts
    // short.
    QStringList texts;
};

// The table that a row-by-row pass gives: each row is begun at every tenth
// code, and the row before it is dropped then when none of its codes was
// present (unless empty rows are shown).
QList<ExpectedRow> rowByRowPass(const QFont &font, const CharStore &chars, int start, int end,
                                bool showAll)
{
    // A raw font answers for its own glyphs alone, without the fallback fonts that ordinary text
    // drawing brings in. Otherwise codes the font lacks could count as present.
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Any);
    QList<ExpectedRow> rows;
    int column = 0;
    // False at first, so that the first code does not try to remove a row from an empty list.
    bool rowEmpty = false;
    for (int code = start; code < end; ++code) {
        if (column == 0) {
            // A row is judged only when the next one begins, so the last row stays even if all its
            // codes are missing. For 45 missing codes, the rows at 0, 10, 20 and 30 are dropped
            // and the one at 40 is left.
            if (rowEmpty && !showAll)
                rows.removeLast();
            rows.append(ExpectedRow{code, {}});
            rowEmpty = true;
        }
        // Custom goes before the font: a code with a custom image reads CST even when the font has
        // a glyph for it, and it keeps its row when the font has none.
        const bool custom = chars[code].custom();
        const bool present = raw.supportsCharacter(uint(code)) || custom;
        rows.last().texts << (custom ? QStringLiteral("CST")
                                     : present ? glyphText(code) : QStringLiteral("NA"));
        // With showAll the first code already marks the row as not empty, so nothing is dropped.
        if (present || showAll)
            rowEmpty = false;
        column = (column + 1) % 10;
    }
    return rows;
}

// Compares the whole table with the row-by-row pass over the window's range.
void compareWithPass(MainWindowAccess &in)
{
    Ui_MainWindow &ui = in.ui();
    const QTableWidget *table = ui.charListTW;
    const QList<ExpectedRow> expected =
        rowByRowPass(in.document().currentFont(), in.document().chars(), ui.startSB->value(),
                     ui.endSB->value(), ui.showAllCB->isChecked());
    QCOMPARE(table->rowCount(), int(expected.size()));
    // The label column and ten codes.
    QCOMPARE(table->columnCount(), 11);
    for (int row = 0; row < table->rowCount(); ++row) {
        const ExpectedRow &e = expected[row];
        const TableCell *label = cellAt(table, row, 0);
        QVERIFY(label);
        QCOMPARE(label->text(), rowLabel(e.first));
        // A label stands for no character, and -1 cannot be mistaken for a code.
        QCOMPARE(label->code, -1);
        QCOMPARE(table->rowHeight(row), 18);
        for (int column = 1; column <= 10; ++column) {
            const TableCell *cell = cellAt(table, row, column);
            // Past the end of the range there must be no item at all, not an empty one. With 32 to
            // 126 the last row has four texts, so columns 5 to 10 must give null.
            if (column > e.texts.size()) {
                QVERIFY2(!cell, qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(column)));
                continue;
            }
            QVERIFY(cell);
            // Column 0 is the label, so column 1 holds the row's first code: in the row of 32,
            // column 4 is 35.
            const int code = e.first + column - 1;
            QCOMPARE(cell->code, code);
            QCOMPARE(cell->text(), e.texts[column - 1]);
            QCOMPARE(cell->missing, e.texts[column - 1] == QLatin1String("NA"));
        }
    }
    QCOMPARE(table->columnWidth(0), 120);
}

} // namespace

// Each test makes a window of its own, so none depends on what another left behind. What they
// share is the font's coverage, which is checked once before them.
class TableTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaultRange();
    void sameAsRowByRowPass_data();
    void sameAsRowByRowPass();
    void missingChunks_data();
    void missingChunks();
    void rangeWithoutGlyphsKeepsLastRow();
    void customCharacterTheFontHasShowsCst();
    void cellFormats_data();
    void cellFormats();
    void startCorrectedBelowEnd_data();
    void startCorrectedBelowEnd();
    void otherEndMovesAndSays_data();
    void otherEndMovesAndSays();
    void leftOutCodesMarked_data();
    void leftOutCodesMarked();
    void topOfRange();
    void showAllClickRebuildsFromStore();
    void waitCursorDuringRebuild();
    void rowLabelIsTranslated();
    void loadShowsTheFilesCustoms_data();
    void loadShowsTheFilesCustoms();
};

// The row counts expected below hold only if the font has and lacks exactly these codes. A failure
// here makes Qt Test skip the tests, which says more than a string of wrong counts would.
void TableTest::initTestCase()
{
    const QFont font = dejaVuSans();
    for (int code = HexagramStart; code < CjkStart; ++code)
        QVERIFY2(fontHas(font, code), "DejaVu Sans lacks a hexagram symbol");
    // Sixty codes cover the furthest ideograph that a short range here reaches, CjkStart + 49.
    for (int code = CjkStart; code < CjkStart + 60; ++code)
        QVERIFY2(!fontHas(font, code), "DejaVu Sans has a CJK ideograph");
    for (int code = 32; code < 126; ++code)
        QVERIFY2(fontHas(font, code), "DejaVu Sans lacks an ASCII character");
}

void TableTest::defaultRange()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    const QTableWidget *table = in.ui().charListTW;

    QCOMPARE(table->rowCount(), 10);
    for (int row = 0; row < 10; ++row) {
        const int first = 32 + 10 * row;
        QCOMPARE(table->item(row, 0)->text(), rowLabel(first));
        // 32 up to, not including, 126 is 94 codes: nine full rows and four codes in the tenth.
        const int count = row < 9 ? 10 : 4;
        for (int column = 1; column <= 10; ++column) {
            const TableCell *cell = cellAt(table, row, column);
            if (column > count) {
                QVERIFY(!cell);
                continue;
            }
            QVERIFY(cell);
            QCOMPARE(cell->code, first + column - 1);
            QCOMPARE(cell->text(), glyphText(first + column - 1));
            QVERIFY(!cell->missing);
        }
    }
    // Written out in full, so that a mistake in rowLabel cannot hide by being on both sides of the
    // comparison.
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("32 (0x0020)"));
    QCOMPARE(table->item(9, 0)->text(), QStringLiteral("122 (0x007a)"));
    QCOMPARE(cellAt(table, 9, 4)->code, 125);
}

void TableTest::sameAsRowByRowPass_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<QList<int>>("customs");

    const int cjkEnd = CjkStart + 50;
    QTest::newRow("default") << 32 << 126 << false << QList<int>{};
    QTest::newRow("default, custom") << 32 << 126 << false << QList<int>{65, 125};
    // 'A' is inside the range and 125 is its last code.
    QTest::newRow("gap") << HexagramStart << cjkEnd << false << QList<int>{};
    QTest::newRow("gap, shown") << HexagramStart << cjkEnd << true << QList<int>{};
    // 0x4E0C is CjkStart + 12, so the row from CjkStart + 10 stays for its sake while the other
    // full rows of ideographs go.
    QTest::newRow("gap, custom") << HexagramStart << cjkEnd << false << QList<int>{0x4E0C};
    // Fifty codes without a glyph: the first four rows are dropped and only the last is left.
    QTest::newRow("no glyph") << CjkStart << cjkEnd << false << QList<int>{};
    QTest::newRow("no glyph, shown") << CjkStart << cjkEnd << true << QList<int>{};
    // The first row has no glyph but one custom character, which must be enough to keep it when
    // the second row begins.
    QTest::newRow("no glyph, first custom") << CjkStart << cjkEnd << false << QList<int>{CjkStart};
    // The shortest range there can be, a label and one cell.
    QTest::newRow("one code") << 149 << 150 << false << QList<int>{};
    QTest::newRow("top") << 65530 << 65535 << false << QList<int>{};
    // Starting at 32, the rows no longer line up with the gap in the font: the one from 19962
    // holds six hexagrams and four missing codes. CjkStart + 5 is 19973, second in the row from
    // 19972, and 65534 is the last code of the range.
    QTest::newRow("widest") << 32 << 65535 << false << QList<int>{CjkStart + 5, 65534};
    QTest::newRow("widest, shown") << 32 << 65535 << true << QList<int>{CjkStart + 5};
}

void TableTest::sameAsRowByRowPass()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, showAll);
    QFETCH(QList<int>, customs);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    QImage blank(4, 4, QImage::Format_RGB32);
    blank.fill(Qt::white);
    for (int code : customs)
        makeCustom(in.document(), code, blank, 1);
    // The customs, the check box and the range are all in place before the comparison, whichever
    // of them made the table rebuild.
    in.ui().showAllCB->setChecked(showAll);
    setRange(in.ui(), start, end);

    compareWithPass(in);
}

void TableTest::missingChunks_data()
{
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<QList<int>>("rowStarts");

    // Chunks: hexagrams, then four of CJK of which the second holds a
    // custom character.
    const int first = HexagramStart;
    // The rows at +10 and +30 have only missing codes and go. The one at +20 has the custom
    // character, and the one at +40 stays because it is the last.
    QTest::newRow("left out") << false << QList<int>{first, first + 20, first + 40};
    QTest::newRow("shown") << true
                           << QList<int>{first, first + 10, first + 20, first + 30, first + 40};
}

void TableTest::missingChunks()
{
    QFETCH(bool, showAll);
    QFETCH(QList<int>, rowStarts);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    const QTableWidget *table = in.ui().charListTW;
    QImage blank(4, 4, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // CjkStart + 12, a code the font lacks: third in the row that starts at HexagramStart + 20.
    const int custom = HexagramStart + 22;
    makeCustom(in.document(), custom, blank, 1);
    in.ui().showAllCB->setChecked(showAll);
    setRange(in.ui(), HexagramStart, HexagramStart + 50);

    QCOMPARE(table->rowCount(), int(rowStarts.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        QCOMPARE(table->item(row, 0)->text(), rowLabel(rowStarts[row]));
        for (int column = 1; column <= 10; ++column) {
            const TableCell *cell = cellAt(table, row, column);
            QVERIFY(cell);
            const int code = rowStarts[row] + column - 1;
            QCOMPARE(cell->code, code);
            // The custom code has to be tested first, as it is also one of the codes without a
            // glyph.
            const QString text = code == custom ? QStringLiteral("CST")
                                 : code < CjkStart ? glyphText(code)
                                                   : QStringLiteral("NA");
            QCOMPARE(cell->text(), text);
            QCOMPARE(cell->missing, text == QLatin1String("NA"));
        }
    }
}

// 45 missing codes make four full rows and one of five. The table must not end up empty: the last
// row stays, with its codes marked as missing.
void TableTest::rangeWithoutGlyphsKeepsLastRow()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    const QTableWidget *table = in.ui().charListTW;
    setRange(in.ui(), CjkStart, CjkStart + 45);

    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), rowLabel(CjkStart + 40));
    for (int column = 1; column <= 5; ++column) {
        QCOMPARE(cellAt(table, 0, column)->code, CjkStart + 40 + column - 1);
        QCOMPARE(cellAt(table, 0, column)->text(), QStringLiteral("NA"));
        QVERIFY(cellAt(table, 0, column)->missing);
    }
    QVERIFY(!table->item(0, 6));
}

void TableTest::customCharacterTheFontHasShowsCst()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    QImage blank(4, 4, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // The table follows the document: no rebuild is asked for.
    makeCustom(in.document(), 'A', blank, 1);

    // 'A' is 65, which is 33 past the start of 32: row 3, and column 4 after the label.
    const TableCell *cell = cellAt(in.ui().charListTW, 3, 4);
    QCOMPARE(cell->code, int('A'));
    QCOMPARE(cell->text(), QStringLiteral("CST"));
    QVERIFY(!cell->missing);
    QCOMPARE(cellAt(in.ui().charListTW, 3, 5)->text(), QStringLiteral("B"));
}

void TableTest::cellFormats_data()
{
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");

    QTest::newRow("book") << false << false;
    QTest::newRow("bold italic") << true << true;
}

// Every cell of the widest range, by kind.
void TableTest::cellFormats()
{
    QFETCH(bool, bold);
    QFETCH(bool, italic);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    QFont font = dejaVuSans();
    font.setBold(bold);
    font.setItalic(italic);
    // The font goes through the document, as a user's choice would, and the cells have to take up
    // its bold and italic.
    in.document().chooseFont(font, false);
    QImage blank(4, 4, QImage::Format_RGB32);
    blank.fill(Qt::white);
    makeCustom(in.document(), 'A', blank, 1);
    makeCustom(in.document(), CjkStart, blank, 1);
    setRange(in.ui(), 32, 65535);

    const QTableWidget *table = in.ui().charListTW;
    const QString family = in.document().currentFont().family();
    // Editable is not among the flags, so a cell can be picked but not typed into.
    const auto selectable = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    int labels = 0, present = 0, custom = 0, missing = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column <= 10; ++column) {
            const TableCell *cell = cellAt(table, row, column);
            if (!cell)
                continue;
            QCOMPARE(cell->type(), int(QTableWidgetItem::Type));
            QCOMPARE(cell->data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
            QVERIFY(!cell->data(Qt::ToolTipRole).isValid());
            QVERIFY(!cell->data(Qt::ForegroundRole).isValid());
            QVERIFY(!cell->data(Qt::BackgroundRole).isValid());
            QVERIFY(!cell->data(Qt::CheckStateRole).isValid());
            QVERIFY(!cell->data(Qt::DecorationRole).isValid());
            // The cell's font, which hides the font chosen above for the rest of the loop.
            const QFont font = cell->font();
            QCOMPARE(font.pointSize(), 9);
            if (column == 0) {
                ++labels;
                // Enabled but not selectable, so a label cannot become the selected character.
                QCOMPARE(cell->flags(), Qt::ItemIsEnabled);
                QCOMPARE(font.family(), QStringLiteral("Monospace"));
                QCOMPARE(font.styleHint(), QFont::TypeWriter);
                QCOMPARE(font.styleStrategy(), QFont::PreferDefault);
                QVERIFY(!font.bold());
                QVERIFY(!font.italic());
                continue;
            }
            QCOMPARE(cell->flags(), selectable);
            QCOMPARE(font.bold(), bold);
            QCOMPARE(font.italic(), italic);
            // A glyph's text is a single character, so these two words tell the marked cells from
            // the ones showing a glyph.
            if (cell->text() == QLatin1String("CST") || cell->text() == QLatin1String("NA")) {
                // The conditional picks which of the two counters goes up.
                ++(cell->missing ? missing : custom);
                QCOMPARE(cell->missing, cell->text() == QLatin1String("NA"));
                QCOMPARE(font.family(), QStringLiteral("Monospace"));
                QCOMPARE(font.styleHint(), QFont::TypeWriter);
                QCOMPARE(font.styleStrategy(), QFont::PreferDefault);
            } else {
                ++present;
                QCOMPARE(cell->text(), glyphText(cell->code));
                QVERIFY(!cell->missing);
                QCOMPARE(font.family(), family);
                // Without merging, Qt does not borrow a glyph from another font, so the cell shows
                // what the chosen font really has.
                QCOMPARE(font.styleStrategy(), QFont::NoFontMerging);
            }
        }
    }
    QCOMPARE(labels, table->rowCount());
    QVERIFY(present > 0);
    // 'A' and CjkStart. Together with the other counts this makes sure that the loop met every
    // kind of cell.
    QCOMPARE(custom, 2);
    QVERIFY(missing > 0);
}

void TableTest::startCorrectedBelowEnd_data()
{
    QTest::addColumn<int>("newEnd");

    QTest::newRow("end below start") << 150;
    // An end equal to the start would leave no code in the range, so it is corrected too: the
    // start becomes 199.
    QTest::newRow("end at start") << 200;
}

void TableTest::startCorrectedBelowEnd()
{
    QFETCH(int, newEnd);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    Ui_MainWindow &ui = in.ui();
    setRange(ui, 200, 300);
    // The end moves below or onto the start of 200, and the start has to give way while the typed
    // end stands.
    ui.endSB->setValue(newEnd);

    QCOMPARE(ui.startSB->value(), newEnd - 1);
    QCOMPARE(ui.endSB->value(), newEnd);
    const QTableWidget *table = ui.charListTW;
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), rowLabel(newEnd - 1));
    QCOMPARE(cellAt(table, 0, 1)->code, newEnd - 1);
    QVERIFY(!table->item(0, 2));
    if (newEnd == 150)
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("149 (0x0095)"));
    compareWithPass(in);
}

void TableTest::otherEndMovesAndSays_data()
{
    QTest::addColumn<QString>("box"); // typed in
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("note"); // the tool tip at the other box, if any

    // The range is 200..300 first.
    QTest::newRow("start at the end") << QStringLiteral("startSB") << 300 << 300 << 301
                                      << QStringLiteral("The end moved to 301, so that the range still ends after its start.");
    QTest::newRow("start past the end") << QStringLiteral("startSB") << 400 << 400 << 401
                                        << QStringLiteral("The end moved to 401, so that the range still ends after its start.");
    QTest::newRow("end at the start") << QStringLiteral("endSB") << 200 << 199 << 200
                                      << QStringLiteral("The start moved to 199, so that the range still starts before its end.");
    // No correction is needed, so the end stays and no tool tip may show.
    QTest::newRow("within the range") << QStringLiteral("startSB") << 250 << 250 << 300 << QString();
}

// A start typed at or past the end takes the end along, an end at or below
// the start the start; the other box says so.
void TableTest::otherEndMovesAndSays()
{
    QFETCH(QString, box);
    QFETCH(int, value);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, note);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    showActive(*window);
    Ui_MainWindow &ui = in.ui();
    setRange(ui, 200, 300);
    // A tip left over from setting the range must not be taken for the one under test.
    QToolTip::hideText();
    // The box is looked up by its object name, so the data column has to use the names of the
    // form.
    window->findChild<QSpinBox *>(box)->setValue(value);

    QCOMPARE(ui.startSB->value(), start);
    QCOMPARE(ui.endSB->value(), end);
    // The document must agree with the boxes, or the form would show a range that is not the one
    // in use.
    QCOMPARE(in.document().settings().startChar, start);
    QCOMPARE(in.document().settings().endChar, end);
    QCOMPARE(QToolTip::isVisible(), !note.isEmpty());
    if (!note.isEmpty())
        QCOMPARE(QToolTip::text(), note);
    QCOMPARE(ui.charListTW->item(0, 0)->text(), rowLabel(start));
    compareWithPass(in);
}

void TableTest::leftOutCodesMarked_data()
{
    QTest::addColumn<bool>("showAll");
    QTest::newRow("rows of codes left out hidden") << false;
    QTest::newRow("every row") << true;
}

// Codes a character set leaves out are marked OUT, whether or not the font
// has them; rows of nothing but such codes are left out like rows of
// missing codes.
void TableTest::leftOutCodesMarked()
{
    QFETCH(bool, showAll);
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    if (showAll)
        in.ui().showAllCB->click();
    // Thirteen codes: 48 to 57 for the digits, 58 for the colon, 67 for C and 176 for the degree
    // sign. The range becomes 48 up to, not including, 177.
    const CharacterSet set = characterSetOf(QStringLiteral("0123456789:\u00b0C"));
    in.document().applyCharacterSet(set);

    const QTableWidget *table = in.ui().charListTW;
    // 48..57, 58..67 and the last row, 168..176; every row when asked.
    QCOMPARE(table->rowCount(), showAll ? 13 : 3);
    // 168 is 48 + 120, so its row is number 12 when all are shown and number 2 when only the rows
    // with kept codes are.
    QCOMPARE(table->item(showAll ? 12 : 2, 0)->text(), rowLabel(168));
    int kept = 0;
    int out = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 1; column < table->columnCount(); ++column) {
            const TableCell *cell = cellAt(table, row, column);
            if (!cell)
                continue;
            QVERIFY(!cell->missing);
            if (set.codes.contains(cell->code)) {
                ++kept;
                QCOMPARE(cell->text(), glyphText(cell->code));
            } else {
                ++out;
                QCOMPARE(cell->text(), QStringLiteral("OUT"));
                QVERIFY(!cell->toolTip().isEmpty());
            }
        }
    }
    QCOMPARE(kept, int(set.codes.size()));
    // All 129 codes of the range are shown, or the 29 in the three rows that stay. Less the 13
    // kept, that makes 116 or 16 marked OUT.
    QCOMPARE(out, (showAll ? 177 - 48 : 10 + 10 + 9) - kept);
    // A code the font lacks is left out too, not missing.
    if (showAll) {
        // 0x80 is in the row from 128, which has no kept code, so it can be looked up only when
        // every row is shown.
        QVERIFY(!fontHas(in.document().currentFont(), 0x80));
        QCOMPARE(cellOfCode(table, 0x80)->text(), QStringLiteral("OUT"));
    }
    QCOMPARE(in.selectedChar(), int('0'));
}

void TableTest::topOfRange()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    // The highest end the box takes. It is not part of the range, so the last code is 65534, in
    // column 5.
    setRange(in.ui(), 65530, 65535);

    const QTableWidget *table = in.ui().charListTW;
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("65530 (0xfffa)"));
    for (int column = 1; column <= 5; ++column)
        QCOMPARE(cellAt(table, 0, column)->code, 65530 + column - 1);
    QVERIFY(!table->item(0, 6));
}

void TableTest::showAllClickRebuildsFromStore()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    Ui_MainWindow &ui = in.ui();
    const QTableWidget *table = ui.charListTW;
    setRange(ui, HexagramStart, HexagramStart + 50);
    // The row of hexagrams and the last row. The three rows between them have only missing codes.
    QCOMPARE(table->rowCount(), 2);

    // A custom character in a row of missing codes brings the row back.
    QImage blank(4, 4, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const int custom = HexagramStart + 22;
    makeCustom(in.document(), custom, blank, 1);
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(cellAt(table, 1, 3)->text(), QStringLiteral("CST"));

    pressCode(in, custom);

    // A reset of the model shows that the click built the table anew, which the row count alone
    // would not prove.
    QSignalSpy resets(table->model(), &QAbstractItemModel::modelReset);
    ui.showAllCB->click();
    QVERIFY(ui.showAllCB->isChecked());
    QVERIFY(resets.count() > 0);
    QCOMPARE(table->rowCount(), 5);
    // The row from HexagramStart + 10 is back above it, so the custom character moves from row 1
    // to row 2.
    QCOMPARE(cellAt(table, 2, 3)->code, custom);
    QCOMPARE(cellAt(table, 2, 3)->text(), QStringLiteral("CST"));
    compareWithPass(in);
    // The selection stays the current cell, in its new row.
    QCOMPARE(table->currentRow(), 2);
    QCOMPARE(table->currentColumn(), 3);

    ui.showAllCB->click();
    QVERIFY(!ui.showAllCB->isChecked());
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(cellAt(table, 1, 3)->text(), QStringLiteral("CST"));
    compareWithPass(in);
    // Hiding the rows again moves the cell back up. The selection follows the code, not the
    // position it had.
    QCOMPARE(table->currentRow(), 1);
    QCOMPARE(table->currentColumn(), 3);
    QCOMPARE(in.selectedChar(), custom);
}

void TableTest::waitCursorDuringRebuild()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    QWidget *viewport = in.ui().charListTW->viewport();
    // Rows are added in the middle of the pass. The whole window waits: the
    // pointer is on the field that changed the range, not on the table.
    QList<Qt::CursorShape> during;
    // The signal arrives while the rebuild is still running, which is the only time the wait
    // cursor can be seen from here.
    connect(in.ui().charListTW->model(), &QAbstractItemModel::rowsInserted, window.get(), [&] {
        during << window->cursor().shape() << in.ui().endSB->cursor().shape()
               << viewport->cursor().shape();
    });
    in.ui().endSB->setValue(500);
    // Three shapes, one for each widget asked, so the rows must also have been added in a single
    // insertion.
    const QList<Qt::CursorShape> waiting{Qt::WaitCursor, Qt::WaitCursor, Qt::WaitCursor};
    QCOMPARE(during, waiting);
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);

    // After a rebuild the window's own wait cursor (a save's) still shows
    // over the table.
    window->setCursor(Qt::WaitCursor);
    // A widget without a cursor of its own shows its parent's. The rebuild therefore has to take
    // its cursor off the viewport again, not set an arrow there.
    QCOMPARE(viewport->cursor().shape(), Qt::WaitCursor);
}

void TableTest::rowLabelIsTranslated()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // The label's text is settled when its row is built, so the rebuild has to run while the
    // translator is installed. The marks are still there after it is removed.
    access.table().updateTable();
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(access.ui().charListTW->item(0, 0)->text(),
             QStringLiteral("<") + rowLabel(32) + QStringLiteral(">"));
}

void TableTest::loadShowsTheFilesCustoms_data()
{
    QTest::addColumn<QList<int>>("before"); // the window's custom codes before the load
    QTest::addColumn<bool>("rebuilt");
    // The file's custom codes are 'A' and 'x'.
    QTest::newRow("the same codes") << QList<int>{'A', 'x'} << false;
    // As many codes as in the file, but not the same ones: comparing the counts would not be
    // enough.
    QTest::newRow("another code") << QList<int>{'A', 'y'} << true;
    QTest::newRow("one fewer") << QList<int>{'A'} << true;
    // '~' is 126, just past the last code of the default range. A custom code without a cell in
    // the table counts as a difference too.
    QTest::newRow("one more") << QList<int>{'A', 'x', '~'} << true;
    QTest::newRow("none") << QList<int>{} << true;
}

// A load whose custom codes are the table's keeps its rows; any other shows
// the file's, as a table built for it would.
void TableTest::loadShowsTheFilesCustoms()
{
    QFETCH(QList<int>, before);
    QFETCH(bool, rebuilt);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("customs.vkf"));
    QImage dark(4, 4, QImage::Format_RGB32);
    dark.fill(Qt::black);
    {
        auto source = makeDejaVuWindow();
        MainWindowAccess from(*source);
        for (int code : {'A', 'x'})
            makeCustom(from.document(), code, dark, 3);
        // The source window goes at the end of this block, so the file is all that is left of it.
        QVERIFY(from.saveFontFile(path));
    }

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    QImage light(4, 4, QImage::Format_RGB32);
    light.fill(Qt::white);
    for (int code : before)
        makeCustom(in.document(), code, light, 2);
    // 'B' is custom neither here nor in the file, so its cell should stay the current one whether
    // or not the rows are rebuilt.
    pressCode(in, 'B');
    const QTableWidget *table = in.ui().charListTW;
    // Watched only from here on, so that the rebuilds of the set-up are not counted.
    QSignalSpy resets(table->model(), &QAbstractItemModel::modelReset);
    QVERIFY(in.loadFontFile(path));
    // Exactly one reset when the codes differ: the load must not build the table twice.
    QCOMPARE(resets.count(), rebuilt ? 1 : 0);
    compareWithPass(in);
    QCOMPARE(cellAt(table, table->currentRow(), table->currentColumn())->code, int('B'));
    // The file's dark picture, not the window's light one.
    QVERIFY(qGray(in.document().chars()['A'].image.pixel(0, 0)) < 128);
}

QTEST_MAIN(TableTest)
#include "tst_table.moc"
