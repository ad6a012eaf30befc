// The font document without any window: its settling rules, its history
// and the history's memory bound, its modified state and its files.

#include "core/document/characterset.h"
#include "core/document/fontdocument.h"
#include "core/fontfile/savepipeline.h"
#include "core/fontfile/vkfformat.h"
#include "core/render/glyph.h"
#include "tests/support/testfonts.h"

#include <QFile>
#include <QFontInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

using Field = FontDocument::Field;
using DocumentScript = std::function<void(FontDocument &)>;
// What a row expects of the settings, from those before and the cell after.
using SettingsExpectation = std::function<void(FontSettings &, QSize)>;

// Rows carry whole settings and whole scripts, so these types go through the metatype system that
// addColumn and QFETCH use. The declarations must stand outside any namespace and before the first
// addColumn that names them.
Q_DECLARE_METATYPE(FontSettings)
Q_DECLARE_METATYPE(DocumentScript)
Q_DECLARE_METATYPE(SettingsExpectation)

namespace {

constexpr int NotInDejaVu = 0xE000; // private use: no glyph in DejaVu Sans

// Every ink level a file keeps, out to the image's corners, differently for
// each seed: a cut and a regrowth of the cell cannot give it back.
void inkPattern(QImage &image, int seed)
{
    // The level is the pixel's place modulo eight: with seed 1, the pixel at x 0, y 2 gets (0 + 6
    // + 1) % 8 = 7 and its right neighbour wraps to 0. Seeds eight apart draw the same picture, so
    // a test that needs two different ones must pick seeds that differ modulo eight.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int gray = vkf::grayForInk((x + 3 * y + seed) % 8);
            image.setPixel(x, y, qRgb(gray, gray, gray));
        }
    }
}

// Options are given as 0 or 1 and numbers as they are, even outside their limits: the document
// settles what it is asked. Both arguments are captured by value, because the script runs long
// after the row that made it.
DocumentScript field(Field which, int value)
{
    return [which, value](FontDocument &d) { d.setField(which, value); };
}

// An edit of the whole picture as one step of the history, whose text is the one given here. No
// stroke number goes with it, unlike the strokePixel scripts of undoAndRedo_data. Seed and text
// are copied into the inner and outer functions, as both outlive this call.
DocumentScript inked(int code, int seed, const QString &text = QStringLiteral("Draw"))
{
    return [code, seed, text](FontDocument &d) {
        d.changeChar(code, text, [seed](QImage &image) { inkPattern(image, seed); });
    };
}

DocumentScript sansMono(int pointSize, bool dropCustomChars)
{
    // The font is asked for only when the script runs, not when the row is built.
    return [pointSize, dropCustomChars](FontDocument &d) {
        d.chooseFont(bookFont(QStringLiteral("DejaVu Sans Mono"), pointSize), dropCustomChars);
    };
}

// Runs scripts in the order given, which matters wherever a later one settles against the cell or
// the options an earlier one left. The result is a script itself, so lists nest.
DocumentScript all(std::initializer_list<DocumentScript> scripts)
{
    // The scripts are copied into a vector because the array behind an initializer_list dies with
    // the calling expression, while the returned script is kept in a test row or in someCustoms.
    return [list = std::vector<DocumentScript>(scripts)](FontDocument &d) {
        for (const DocumentScript &script : list)
            script(d);
    };
}

// Custom characters of every origin: drawn over the font, in and out of the
// range, and blank for a code the font lacks.
const DocumentScript someCustoms = all({inked('A', 1), inked('g', 2), inked(0x100, 3),
                                        [](FontDocument &d) { d.createBlankChar(NotInDejaVu); },
                                        inked(NotInDejaVu, 4)});

std::unique_ptr<FontDocument> dejaVuDocument(int pointSize = 8)
{
    // The choice of font is part of the starting point, not of the test: after markUnmodified the
    // tests expect an unmodified document and count its history steps from zero.
    auto document = std::make_unique<FontDocument>();
    document->chooseFont(dejaVuSans(pointSize), true);
    document->markUnmodified();
    return document;
}

// Everything undo and redo bring back.
struct State
{
    FontSettings settings;
    // The cell follows from the settings, yet it is kept apart: an undo that restores the settings
    // without measuring again would otherwise go unnoticed.
    QSize cell;
    std::vector<std::pair<int, CharEntry>> entries;
};

// The parts are held by value, so a state taken before a step stays as it was while the document
// goes on changing.
State stateOf(const FontDocument &d)
{
    return {d.settings(), d.cell(), d.chars().keptEntries()};
}

// What differs between two states, for a failure to name; empty when none.
QString difference(const State &a, const State &b)
{
    // Callers compare the joined names with an empty QString, so a failing test prints which parts
    // differ instead of a bare false.
    QStringList parts;
    const FontSettings &s = a.settings;
    const FontSettings &t = b.settings;
    const auto note = [&parts](bool same, const char *name) {
        if (!same)
            parts << QString::fromLatin1(name);
    };
    note(s.font == t.font, "font");
    note(s.pointSize == t.pointSize, "pointSize");
    note(s.startChar == t.startChar, "startChar");
    note(s.endChar == t.endChar, "endChar");
    note(s.antialias == t.antialias, "antialias");
    note(s.merge == t.merge, "merge");
    note(s.sharpen == t.sharpen, "sharpen");
    note(s.proportional == t.proportional, "proportional");
    note(s.center == t.center, "center");
    note(s.trims.top == t.trims.top, "trimTop");
    note(s.trims.bottom == t.trims.bottom, "trimBottom");
    note(s.trims.left == t.trims.left, "trimLeft");
    note(s.trims.right == t.trims.right, "trimRight");
    note(s.spaceRight == t.spaceRight, "spaceRight");
    note(s.spaceBelow == t.spaceBelow, "spaceBelow");
    note(s.leftOut == t.leftOut, "leftOut");
    // The fields above are compared one by one to name them; this asks the type's own comparison
    // as well. If it stands alone in a failure, the two disagree: a field is missing from the list
    // above, or from the operator.
    note(a.settings == b.settings, "settings ==");
    note(a.cell == b.cell, "cell");
    // Entries are paired by position, which means something only when both lists are of one
    // length. With different lengths the counts are reported and no pair is looked at.
    if (a.entries.size() != b.entries.size()) {
        parts << QStringLiteral("%1 entries, not %2").arg(a.entries.size()).arg(b.entries.size());
    } else {
        for (std::size_t i = 0; i < a.entries.size(); ++i) {
            if (a.entries[i] != b.entries[i])
                parts << QStringLiteral("entry of %1").arg(a.entries[i].first);
        }
    }
    return parts.join(QStringLiteral(", "));
}

// A size or font step fits every custom character to the new cell.
bool customsFitCell(const FontDocument &d)
{
    // With no custom characters this is true at once, as after a font choice that drops them all.
    for (int code : d.chars().customCodes()) {
        if (d.charAt(code).image.size() != d.cell())
            return false;
    }
    return true;
}

// The codes in the order the signal came, repeats included: two undone strokes on one character
// give its code twice.
QList<int> restoredCodes(const QSignalSpy &spy)
{
    QList<int> codes;
    for (const QList<QVariant> &arguments : spy)
        codes << arguments.at(0).toInt();
    return codes;
}

// The settings a document or a save would hold: the font recorded.
FontSettings recorded(FontSettings s)
{
    // The point size goes into the font, so this must come after the last change to pointSize.
    // Expected settings that skip it would differ in their font from what settling returns.
    s.font = recordedFont(s.font, s.pointSize);
    return s;
}

FontSettings dejaVuSettings(const std::function<void(FontSettings &)> &change = {})
{
    // The font is made at 8 points, while pointSize stays at the default of FontSettings unless
    // change sets it. The two agree only once recorded() or settledSettings has been applied.
    FontSettings s;
    s.font = dejaVuSans(8);
    // An empty function, as from with({}), leaves the base settings alone.
    if (change)
        change(s);
    return s;
}

QByteArray readAll(const QString &path)
{
    // A file that cannot be opened reads as empty bytes, so a comparison with real content fails
    // instead of passing by accident.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the whole array was taken. The file closes as the function returns, so what
    // follows can open it and find the bytes there.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

} // namespace

// QtTest runs the private slots in the order they are declared, each with the rows of its _data
// slot where it has one, and initTestCase before them all. Every test makes its own documents;
// what they share is the temporary folder, so names of files in it must not clash between tests.
class DocumentTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void settledSettingsRules_data();
    void settledSettingsRules();
    void documentSettles_data();
    void documentSettles();
    void undoAndRedo_data();
    void undoAndRedo();
    void historyMemoryBound();
    void modifiedState_data();
    void modifiedState();
    void saveAndLoad();
    void refusedLoad_data();
    void refusedLoad();
    void saveFailure_data();
    void saveFailure();
    void customRecordWithoutArea();
    void documentsAreIndependent();
    void missingCodeDrawnBlank_data();
    void missingCodeDrawnBlank();
    void leftOutCell_data();
    void leftOutCell();
    void leftOutRoundTrip_data();
    void leftOutRoundTrip();

private:
    // The file need not exist: some rows ask for a path precisely because nothing is there.
    QString path(const QString &name) const { return files.filePath(name); }
    // One folder for the whole run, deleted with its content when the test object goes.
    QTemporaryDir files;
};

// Checks the ground the other tests stand on. A failure here ends the run, which is better than
// many failures about cells and pictures that stem from a missing font.
void DocumentTest::initTestCase()
{
    QVERIFY(files.isValid());
    const QFont font = dejaVuSans();
    // Qt quietly substitutes another font when a family is not installed. QFontInfo tells the
    // family really used, where QFont would only repeat the one asked for.
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(QFontInfo(bookFont(QStringLiteral("DejaVu Sans Mono"), 8)).family(),
             QStringLiteral("DejaVu Sans Mono"));
    // These are the codes that the scripts draw over. They must be in the font so that an edit
    // starts from a character of the font and a revert has one to go back to.
    for (int code : {int('A'), int('g'), 0x100})
        QVERIFY2(fontHas(font, code), qPrintable(QString::number(code)));
    QVERIFY(!fontHas(font, NotInDejaVu));
}

void DocumentTest::settledSettingsRules_data()
{
    QTest::addColumn<FontSettings>("asked");
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<FontSettings>("settled");
    // Merge and sharpen need anti-aliasing. This says whether settling had to turn either of them
    // off, which it reports in its notes.
    QTest::addColumn<bool>("mergeOrSharpenDropped");
    // {asked, kept} of top, bottom, left, right; -1 where not lowered.
    QTest::addColumn<QList<int>>("lowered");

    // Both sides are odd, so the rows show that half the cell is rounded down: at most 13 / 2 = 6
    // off the top or bottom and 7 / 2 = 3 off the left or right.
    const QSize cell(7, 13);
    const QList<int> none(8, -1);
    const auto with = [](const std::function<void(FontSettings &)> &change) {
        return dejaVuSettings(change);
    };
    // The expected side of a row also needs its font recorded, since settling does that even when
    // it changes nothing else.
    const auto same = [](const FontSettings &s) { return recorded(s); };

    FontSettings s = with([](FontSettings &s) { s.merge = true; });
    QTest::newRow("merge without anti-aliasing") << s << cell << same(with({})) << true << none;
    s = with([](FontSettings &s) { s.sharpen = true; });
    QTest::newRow("sharpen without anti-aliasing") << s << cell << same(with({})) << true << none;
    // The counterpart of the two rows above: with anti-aliasing on, both options stay and no note
    // is made.
    s = with([](FontSettings &s) { s.antialias = s.merge = s.sharpen = true; });
    QTest::newRow("merge and sharpen with anti-aliasing") << s << cell << same(s) << false << none;

    // Top 7 goes down to 6 and left 4 down to 3, and both are noted as asked and kept. Bottom 6
    // and right 3 are exactly at half the cell, so they stay and their notes keep the -1.
    s = with([](FontSettings &s) { s.trims = {7, 6, 4, 3}; });
    QTest::newRow("trims above half the cell")
        << s << cell << same(with([](FontSettings &s) { s.trims = {6, 6, 3, 3}; })) << false
        << QList<int>{7, 6, -1, -1, 4, 3, -1, -1};
    // With no cell there is nothing to trim, so every trim becomes 0, and each one is noted, for
    // instance 2 asked and 0 kept at the bottom.
    s = with([](FontSettings &s) { s.trims = {1, 2, 1, 1}; });
    QTest::newRow("cell without area") << s << QSize(-1, -1) << same(with({})) << false
                                       << QList<int>{1, 0, 2, 0, 1, 0, 1, 0};

    // Each number is one step outside its range, or well outside it. Half of the 255 cell is 127,
    // so the bottom trim of 100 is lowered by the fixed limit of 99 and not by the cell. The notes
    // are about the cell alone, so none is expected.
    s = with([](FontSettings &s) {
        s.pointSize = 3;
        s.startChar = 31;
        s.endChar = 125;
        s.spaceRight = -1;
        s.spaceBelow = 11;
        s.trims = {-1, 100, 0, 0};
    });
    QTest::newRow("below and above the limits")
        << s << QSize(255, 255) << same(with([](FontSettings &s) {
               s.pointSize = 4;
               s.startChar = 32;
               s.endChar = 126;
               s.spaceBelow = 10;
               s.trims = {0, 99, 0, 0};
           }))
        << false << none;
    // The end may be 65535 at most, and the start has to stay below it: 65535 becomes 65534 and
    // 65536 becomes 65535.
    s = with([](FontSettings &s) {
        s.pointSize = 100;
        s.startChar = 65535;
        s.endChar = 65536;
    });
    QTest::newRow("range and size at the top") << s << cell << same(with([](FontSettings &s) {
        s.pointSize = 99;
        s.startChar = 65534;
        s.endChar = 65535;
    })) << false << none;
    // When settings arrive as a whole, the end wins and the start is put one below it: 300 and 300
    // become 299 and 300. A start set through the document does the opposite and takes the end
    // along, as the rows of documentSettles_data show.
    s = with([](FontSettings &s) { s.startChar = s.endChar = 300; });
    QTest::newRow("start at the end") << s << cell << same(with([](FontSettings &s) {
        s.startChar = 299;
        s.endChar = 300;
    })) << false << none;
    s = with([](FontSettings &s) {
        s.startChar = 500;
        s.endChar = 300;
    });
    QTest::newRow("start above the end") << s << cell << same(with([](FontSettings &s) {
        s.startChar = 299;
        s.endChar = 300;
    })) << false << none;
}

void DocumentTest::settledSettingsRules()
{
    QFETCH(FontSettings, asked);
    QFETCH(QSize, cell);
    QFETCH(FontSettings, settled);
    QFETCH(bool, mergeOrSharpenDropped);
    QFETCH(QList<int>, lowered);

    SettlingNotes notes;
    const FontSettings result = settledSettings(asked, cell, &notes);
    // Cells and entries are left empty on both sides, so only the settings take part in the
    // comparison.
    QCOMPARE(difference({result, {}, {}}, {settled, {}, {}}), QString());
    // The size is held twice, in the settings and in the font. After settling the two must agree,
    // also where a limit changed the size.
    QCOMPARE(result.font.pointSize(), result.pointSize);
    // Without this strategy Qt would borrow a glyph from another font for a code this one lacks,
    // and the code would no longer count as missing.
    QVERIFY(result.font.styleStrategy() & QFont::NoFontMerging);
    QCOMPARE(notes.mergeOrSharpenDropped, mergeOrSharpenDropped);
    // Flattened in the order of the lowered column: asked and kept for top, bottom, left and
    // right.
    const QList<int> noted = {notes.top.asked,  notes.top.kept,  notes.bottom.asked,
                              notes.bottom.kept, notes.left.asked, notes.left.kept,
                              notes.right.asked, notes.right.kept};
    QCOMPARE(noted, lowered);
    // Settled settings stay as they are.
    SettlingNotes again;
    // Settling its own result must change nothing and note nothing. Otherwise a save and load, or
    // any later step, would move the settings again.
    const FontSettings twice = settledSettings(result, cell, &again);
    QCOMPARE(difference({twice, {}, {}}, {result, {}, {}}), QString());
    QVERIFY(!again.mergeOrSharpenDropped && again.left.asked == -1 && again.top.asked == -1);
}

void DocumentTest::documentSettles_data()
{
    QTest::addColumn<DocumentScript>("script");
    // Changes the settings taken before the script into those expected after it. It is also given
    // the cell as the script left it, since the limit of a trim depends on the font as it is drawn
    // and cannot be written down here.
    QTest::addColumn<SettingsExpectation>("expect");
    // The number of steps left in the history, which can be smaller than the number of changes
    // asked for.
    QTest::addColumn<int>("steps");

    const SettingsExpectation unchanged = [](FontSettings &, QSize) {};
    // The option is dropped at once, so the settings end as they began, and a change that comes to
    // nothing leaves no step.
    QTest::newRow("merge without anti-aliasing") << field(Field::Merge, 1) << unchanged << 0;
    QTest::newRow("sharpen without anti-aliasing") << field(Field::Sharpen, 1) << unchanged << 0;
    // Turning anti-aliasing off takes the other two with it, so the settings are back at the
    // start. The history still holds four steps: options are recorded one by one, and nothing
    // cancels them against each other.
    QTest::newRow("anti-aliasing off drops merge and sharpen")
        << all({field(Field::Antialias, 1), field(Field::Merge, 1), field(Field::Sharpen, 1),
                field(Field::Antialias, 0)})
        << unchanged << 4;
    // 99 is within the fixed limit of a trim but more than half a cell at this size, so the cell
    // decides. Four different fields never join, hence four steps.
    QTest::newRow("trims to half the cell")
        << all({field(Field::TrimTop, 99), field(Field::TrimBottom, 99), field(Field::TrimLeft, 99),
                field(Field::TrimRight, 99)})
        << SettingsExpectation([](FontSettings &s, QSize cell) {
               s.trims = {cell.height() / 2, cell.height() / 2, cell.width() / 2, cell.width() / 2};
           })
        << 4;
    // The cell of the anti-aliased drawing, measured again.
    QTest::newRow("trims to half the anti-aliased cell")
        << all({field(Field::Antialias, 1), field(Field::TrimRight, 99)})
        << SettingsExpectation([](FontSettings &s, QSize cell) {
               s.antialias = true;
               s.trims.right = cell.width() / 2;
           })
        << 2;
    // The trims are first held to half of the large cell at 30 points, then lowered again when 5
    // points make the cell small. The two size changes do not join, because the trims come between
    // them.
    QTest::newRow("a smaller size lowers the trims")
        << all({field(Field::PointSize, 30), field(Field::TrimLeft, 99), field(Field::TrimTop, 99),
                field(Field::PointSize, 5)})
        << SettingsExpectation([](FontSettings &s, QSize cell) {
               s.pointSize = 5;
               s.font = recordedFont(s.font, 5);
               s.trims.left = cell.width() / 2;
               s.trims.top = cell.height() / 2;
           })
        << 4;
    // 2 is raised to 4, and the font has to be recorded at 4 as well: it carries its own size, and
    // an expectation that changed only pointSize would fail.
    QTest::newRow("size below its limit") << field(Field::PointSize, 2)
                                          << SettingsExpectation([](FontSettings &s, QSize) {
                                                 s.pointSize = 4;
                                                 s.font = recordedFont(s.font, 4);
                                             })
                                          << 1;
    QTest::newRow("size above its limit") << field(Field::PointSize, 150)
                                          << SettingsExpectation([](FontSettings &s, QSize) {
                                                 s.pointSize = 99;
                                                 s.font = recordedFont(s.font, 99);
                                             })
                                          << 1;
    // The run comes back to the start it began at: no step at all.
    QTest::newRow("start below its limit")
        << all({field(Field::Start, 40), field(Field::Start, 10)}) << unchanged << 0;
    // Changes of one number in a row are one step, and when the last of them brings back the first
    // value that step goes too: 2, 1, 0 ends at the 0 it began from.
    QTest::newRow("a run back where it started")
        << all({field(Field::TrimTop, 2), field(Field::TrimTop, 1), field(Field::TrimTop, 0)})
        << unchanged << 0;
    // An end of 50 is raised to the lowest one allowed, 126, where the document already stands, so
    // it makes no step. The start and the second end, held to 65535, make the two.
    QTest::newRow("end outside its limits")
        << all({field(Field::End, 50), field(Field::Start, 100), field(Field::End, 70000)})
        << SettingsExpectation([](FontSettings &s, QSize) {
               s.startChar = 100;
               s.endChar = 65535;
           })
        << 2;
    // SpaceRight is held to 10. The two values for SpaceBelow follow each other directly, so they
    // make a single step that ends at 2.
    QTest::newRow("spacings outside their limits")
        << all({field(Field::SpaceRight, 11), field(Field::SpaceBelow, -1),
                field(Field::SpaceBelow, 2)})
        << SettingsExpectation([](FontSettings &s, QSize) {
               s.spaceRight = 10;
               s.spaceBelow = 2;
           })
        << 2;
    // A start typed at or past the end takes the end along.
    QTest::newRow("start at the end") << field(Field::Start, 126)
                                      << SettingsExpectation([](FontSettings &s, QSize) {
                                             s.startChar = 126;
                                             s.endChar = 127;
                                         })
                                      << 1;
    QTest::newRow("start past the end") << field(Field::Start, 500)
                                        << SettingsExpectation([](FontSettings &s, QSize) {
                                               s.startChar = 500;
                                               s.endChar = 501;
                                           })
                                        << 1;
    // A new end below the start pulls the start down: with the start at 200, an end of 150 gives
    // 149 and 150. The two changes of the end are separate steps because the start was changed in
    // between.
    QTest::newRow("end moved below the start")
        << all({field(Field::End, 300), field(Field::Start, 200), field(Field::End, 150)})
        << SettingsExpectation([](FontSettings &s, QSize) {
               s.startChar = 149;
               s.endChar = 150;
           })
        << 3;
}

void DocumentTest::documentSettles()
{
    QFETCH(DocumentScript, script);
    QFETCH(SettingsExpectation, expect);
    QFETCH(int, steps);

    const auto document = dejaVuDocument();
    // A copy, taken before the script runs; a reference would change along with the document and
    // make the comparison empty.
    FontSettings expected = document->settings();
    script(*document);
    // Only after the script, because the expectation needs the cell that the script produced.
    expect(expected, document->cell());
    QCOMPARE(difference({document->settings(), {}, {}}, {expected, {}, {}}), QString());
    QCOMPARE(document->history()->count(), steps);
    // The state a save describes is the settled one.
    QCOMPARE(document->exportSettings().trims.left, expected.trims.left);
    // The widest character a save announces is the width of the cell, so a cell that was not
    // measured again would end up in the file.
    QCOMPARE(document->exportSettings().maxCharWidth, document->cell().width());
}

void DocumentTest::undoAndRedo_data()
{
    QTest::addColumn<DocumentScript>("setup");
    QTest::addColumn<DocumentScript>("step");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("text");       // of the latest step
    // Listed in the order of undoing, the newest step first; redoing must give the same list
    // backwards. Steps that change settings announce no code, even when they refit or drop custom
    // characters.
    QTest::addColumn<QList<int>>("restored"); // charRestored of undoing them all
    // Negative where the step takes custom characters away.
    QTest::addColumn<int>("newCustoms");      // custom characters the step adds

    const DocumentScript nothing = [](FontDocument &) {};
    const QList<int> noCode;

    // One change for each field that works on its own; merge and sharpening follow below, since
    // they need anti-aliasing first. The text serves both as the name of the row and as the text
    // expected in the history.
    const struct
    {
        Field field;
        int value;
        const char *text;
    } fields[] = {
        {Field::Antialias, 1, "Change anti-aliasing"},
        {Field::Proportional, 1, "Change proportional spacing"},
        {Field::Center, 1, "Change centring"},
        {Field::TrimTop, 2, "Change top trim"},
        {Field::TrimBottom, 2, "Change bottom trim"},
        {Field::TrimLeft, 2, "Change left trim"},
        {Field::TrimRight, 2, "Change right trim"},
        {Field::SpaceRight, 3, "Change spacing right"},
        {Field::SpaceBelow, 3, "Change spacing below"},
        {Field::Start, 48, "Change start character"},
        {Field::End, 300, "Change end character"},
        {Field::PointSize, 12, "Change point size"},
    };
    // All of these start from a document with custom characters in it, so undoing a setting must
    // also leave every one of them as it was.
    for (const auto &f : fields) {
        QTest::newRow(f.text) << someCustoms << field(f.field, f.value) << 1
                              << QString::fromLatin1(f.text) << noCode << 0;
    }
    // Without this in the setup, merge or sharpening would be dropped at once and there would be
    // no step to undo.
    const DocumentScript antialiased = field(Field::Antialias, 1);
    QTest::newRow("Change merge") << antialiased << field(Field::Merge, 1) << 1
                                  << QStringLiteral("Change merge") << noCode << 0;
    QTest::newRow("Change sharpening") << antialiased << field(Field::Sharpen, 1) << 1
                                       << QStringLiteral("Change sharpening") << noCode << 0;
    // One step switches off three options, so a single undo has to bring all three back.
    QTest::newRow("anti-aliasing off with merge and sharpen")
        << all({antialiased, field(Field::Merge, 1), field(Field::Sharpen, 1)})
        << field(Field::Antialias, 0) << 1 << QStringLiteral("Change anti-aliasing") << noCode << 0;
    QTest::newRow("a run of one number joins")
        << nothing
        << all({field(Field::TrimTop, 1), field(Field::TrimTop, 2), field(Field::TrimTop, 3)})
        << 1 << QStringLiteral("Change top trim") << noCode << 0;
    QTest::newRow("two numbers are two steps")
        << nothing << all({field(Field::TrimTop, 1), field(Field::TrimBottom, 1)}) << 2
        << QStringLiteral("Change bottom trim") << noCode << 0;
    // Options do not join as numbers do: each click can be undone by itself. Three clicks rather
    // than two, so that the end state differs from the first, which undoAndRedo insists on.
    QTest::newRow("every click is a step")
        << nothing
        << all({field(Field::Center, 1), field(Field::Center, 0), field(Field::Center, 1)}) << 3
        << QStringLiteral("Change centring") << noCode << 0;

    // The characters are inked out to the corners of a large cell and then cut to a small one.
    // Growing them again could not give the lost ink back, so undo passes only if the step kept
    // the earlier pictures.
    QTest::newRow("smaller size cuts the customs")
        << all({field(Field::PointSize, 14), someCustoms}) << field(Field::PointSize, 5) << 1
        << QStringLiteral("Change point size") << noCode << 0;
    // Both trims stand at half the cell of 20 points and have to shrink with the cell of 6. They
    // must come back with the size in one undo, not as steps of their own.
    QTest::newRow("smaller size lowers trims")
        << all({field(Field::PointSize, 20), field(Field::TrimLeft, 99),
                field(Field::TrimBottom, 99)})
        << DocumentScript([](FontDocument &d) { d.setPointSize(6); }) << 1
        << QStringLiteral("Change point size") << noCode << 0;
    QTest::newRow("font keeping customs")
        << someCustoms
        << sansMono(5, false)
        << 1 << QStringLiteral("Choose font") << noCode << 0;
    // The four customs of the setup, A, g, 0x100 and the private use code, all go, hence -4, and
    // undo has to return every one with its picture.
    QTest::newRow("font dropping customs")
        << someCustoms
        << sansMono(12, true)
        << 1 << QStringLiteral("Choose font") << noCode << -4;

    QTest::newRow("Apply character set")
        << someCustoms << DocumentScript([](FontDocument &d) {
               d.applyCharacterSet(characterSetOf(QStringLiteral("0123456789:\u00b0C")));
           })
        << 1 << QStringLiteral("Apply character set") << noCode << 0;
    QTest::newRow("Leave out characters")
        << nothing << DocumentScript([](FontDocument &d) { d.setLeftOut({'A', 'W'}, true); }) << 1
        << QStringLiteral("Leave out characters") << noCode << 0;
    // Only W is taken back, so A must still be left out after the step, and after undoing it both
    // must be.
    QTest::newRow("Take back characters")
        << DocumentScript([](FontDocument &d) { d.setLeftOut({'A', 'W'}, true); })
        << DocumentScript([](FontDocument &d) { d.setLeftOut({'W'}, false); }) << 1
        << QStringLiteral("Take back characters") << noCode << 0;

    // The character comes from the font until it is edited; the first edit gives it a picture of
    // its own, hence one custom more. Undo must make it a character of the font again, not just
    // restore how it looked.
    QTest::newRow("first edit makes custom")
        << nothing << inked('A', 1, QStringLiteral("Invert")) << 1 << QStringLiteral("Invert")
        << QList<int>{'A'} << 1;
    QTest::newRow("edit of a custom") << inked('A', 1) << inked('A', 5, QStringLiteral("Flip")) << 1
                                      << QStringLiteral("Flip") << QList<int>{'A'} << 0;
    // Turning the pixel over makes sure that each call changes something: a fixed colour might
    // already be there, and then there would be no step to count.
    const auto strokePixel = [](int code, int stroke, int x) {
        return [code, stroke, x](FontDocument &d) {
            // The pixel turned over, whatever the font drew there.
            d.changeChar(code, QStringLiteral("Paint"), [x](QImage &image) {
                const int gray = qGray(image.pixel(x, 1)) < 128 ? 255 : 0;
                image.setPixel(x, 1, qRgb(gray, gray, gray));
            }, stroke);
        };
    };
    // A drag of the mouse arrives as many small changes. They share one stroke number and so
    // become one step, and one undo takes all three pixels back.
    QTest::newRow("one stroke joins")
        << nothing
        << DocumentScript([strokePixel](FontDocument &d) {
               const int stroke = d.newStroke();
               for (int x = 0; x < 3; ++x)
                   strokePixel('B', stroke, x)(d);
           })
        << 1 << QStringLiteral("Paint") << QList<int>{'B'} << 1;
    // The same character in the same way, but with a new stroke number for the second pixel: two
    // steps, B announced twice, and only the first of them adds a custom character.
    QTest::newRow("two strokes")
        << nothing
        << DocumentScript([strokePixel](FontDocument &d) {
               const int first = d.newStroke();
               strokePixel('B', first, 0)(d);
               strokePixel('B', d.newStroke(), 1)(d);
           })
        << 2 << QStringLiteral("Paint") << QList<int>{'B', 'B'} << 1;
    // A step belongs to one character, so the same stroke number on another code starts a new
    // step. C was painted last and is undone first.
    QTest::newRow("one stroke over two codes")
        << nothing
        << DocumentScript([strokePixel](FontDocument &d) {
               const int stroke = d.newStroke();
               strokePixel('B', stroke, 0)(d);
               strokePixel('C', stroke, 0)(d);
           })
        << 2 << QStringLiteral("Paint") << QList<int>{'C', 'B'} << 2;
    // The font has no such character to begin with, so undoing this must leave the code without an
    // entry at all.
    QTest::newRow("blank character")
        << nothing
        << DocumentScript([](FontDocument &d) { QVERIFY(d.createBlankChar(NotInDejaVu)); })
        << 1 << QStringLiteral("Create character") << QList<int>{NotInDejaVu} << 1;
    QTest::newRow("revert")
        << inked('A', 1) << DocumentScript([](FontDocument &d) { d.revertChar('A'); }) << 1
        << QStringLiteral("Revert character") << QList<int>{'A'} << -1;
    // Widths behave like the numbers of the settings: 2, 3 and 4 for one character join, and one
    // undo goes back to the width before the run.
    QTest::newRow("a run of widths joins")
        << all({field(Field::Proportional, 1), inked('A', 1)})
        << DocumentScript([](FontDocument &d) {
               for (int width = 2; width <= 4; ++width)
                   d.setCharWidth('A', width);
           })
        << 1 << QStringLiteral("Change width") << QList<int>{'A'} << 0;
    // Widths of different characters do not join, though both steps carry the same text.
    QTest::newRow("widths of two codes")
        << all({inked('A', 1), inked('B', 2)})
        << DocumentScript([](FontDocument &d) {
               d.setCharWidth('A', 2);
               d.setCharWidth('B', 2);
           })
        << 2 << QStringLiteral("Change width") << QList<int>{'B', 'A'} << 0;
}

void DocumentTest::undoAndRedo()
{
    QFETCH(DocumentScript, setup);
    QFETCH(DocumentScript, step);
    QFETCH(int, steps);
    QFETCH(QString, text);
    QFETCH(QList<int>, restored);
    QFETCH(int, newCustoms);

    const auto document = dejaVuDocument();
    setup(*document);
    // Separates the setup from the step under test: its steps must not be counted below, nor be
    // reached by undo.
    document->markUnmodified();
    const State before = stateOf(*document);
    const int customsBefore = document->chars().customCount();

    QSignalSpy restoredSpy(document.get(), &FontDocument::charRestored);
    step(*document);
    const State after = stateOf(*document);
    // A step that changed nothing would make the checks of undo and redo pass without proving
    // anything.
    QVERIFY(!difference(before, after).isEmpty());
    QCOMPARE(document->history()->count(), steps);
    QCOMPARE(document->history()->text(steps - 1), text);
    QCOMPARE(document->chars().customCount() - customsBefore, newCustoms);
    // The signal is for undo and redo alone; making the change in the first place must not send
    // it.
    QCOMPARE(restoredCodes(restoredSpy), QList<int>());
    const bool refits =
        text == QLatin1String("Change point size") || text == QLatin1String("Choose font");
    if (refits)
        QVERIFY(customsFitCell(*document));

    // Exactly as many undos as there are steps have to reach the beginning, so canUndo must be
    // false afterwards.
    for (int i = 0; i < steps; ++i)
        document->undo();
    QVERIFY(!document->canUndo());
    QCOMPARE(difference(stateOf(*document), before), QString());
    QCOMPARE(restoredCodes(restoredSpy), restored);

    // Forgets the signals of undoing, so that the list compared below holds those of redoing only.
    restoredSpy.clear();
    for (int i = 0; i < steps; ++i)
        document->redo();
    QVERIFY(!document->canRedo());
    QCOMPARE(difference(stateOf(*document), after), QString());
    if (refits)
        QVERIFY(customsFitCell(*document));
    // Redo goes forward again, oldest step first: C, B on the way back becomes B, C here.
    std::reverse(restored.begin(), restored.end());
    QCOMPARE(restoredCodes(restoredSpy), restored);
}

void DocumentTest::historyMemoryBound()
{
    // The largest size gives the largest pictures, so the budget is reached with the fewest
    // characters.
    const auto document = dejaVuDocument(SettingLimits::MaxPointSize);
    const QSize cell = document->cell();
    // Enough custom characters that each size step holds about a fifth of
    // the budget: the oldest must go after a few.
    const qint64 perChar = qint64(cell.width() + 3) / 4 * 4 * cell.height();
    // A pixel is counted as one byte and each row is rounded up to a multiple of four: a cell 61
    // wide takes 64 bytes a row. The division rounds down, so the added one brings all customs
    // together to just above a fifth of the budget.
    const int customs = int(FontDocument::HistoryPictureBudget / 5 / perChar) + 1;
    for (int i = 0; i < customs; ++i) {
        const int code = 0x4000 + i;
        QVERIFY(document->createBlankChar(code));
        inked(code, i)(*document);
    }
    QCOMPARE(document->chars().customCount(), customs);
    // Making the characters took steps of its own. They must be out of the count, or the ten size
    // steps below could not be compared with it.
    document->markUnmodified();

    // Sizes that cut each character and grow it back.
    const int sizes[] = {60, 99, 60, 99, 60, 99, 60, 99, 60, 99};
    // The state before any size step is number 0, so states[n] is what the document looked like
    // after n steps.
    std::vector<State> states{stateOf(*document)};
    for (int size : sizes) {
        document->setPointSize(size);
        // Checked after every step, not just at the end: the bound has to hold while the history
        // grows.
        QVERIFY(document->historyPictureBytes() <= FontDocument::HistoryPictureBudget);
        QVERIFY(customsFitCell(*document));
        states.push_back(stateOf(*document));
    }
    const int steps = int(std::size(sizes));
    // All ten steps stay in the list although the pictures of the oldest are given up. What is
    // lost is the way back through them, not their number.
    QCOMPARE(document->history()->count(), steps);

    int undone = 0;
    // Stops where the document says it can go no further, which is before the first step. Each
    // state on the way must be exact: a step whose pictures were given up must not be undone
    // halfway.
    while (document->canUndo()) {
        document->undo();
        ++undone;
        QCOMPARE(difference(stateOf(*document), states[std::size_t(steps - undone)]), QString());
    }
    // The newest steps still undo; the oldest went first.
    QVERIFY2(undone >= 2 && undone < steps, qPrintable(QString::number(undone)));
    // The index stays at the floor instead of going to 0. With ten steps and four undone it would
    // be 6.
    QCOMPARE(document->history()->index(), steps - undone);
    // An undo at the floor changes nothing.
    document->undo();
    QCOMPARE(document->history()->index(), steps - undone);
    QCOMPARE(difference(stateOf(*document), states[std::size_t(steps - undone)]), QString());

    // Giving up old steps must not harm the newer ones: from the floor, redo has to lead to the
    // very last state, still within the budget.
    while (document->canRedo())
        document->redo();
    QCOMPARE(difference(stateOf(*document), states.back()), QString());
    QVERIFY(document->historyPictureBytes() <= FontDocument::HistoryPictureBudget);
}

void DocumentTest::modifiedState_data()
{
    QTest::addColumn<DocumentScript>("script");
    QTest::addColumn<bool>("modified");

    const DocumentScript undo = [](FontDocument &d) { d.undo(); };
    const DocumentScript redo = [](FontDocument &d) { d.redo(); };
    // Each row writes the same file anew. A failing QCOMPARE in here leaves only this function, so
    // the rest of the script still runs, but the test is marked as failed.
    const DocumentScript save = [this](FontDocument &d) {
        QCOMPARE(d.save(path(QStringLiteral("modified.vkf"))), FontDocument::SaveResult::Written);
    };
    // Reads the file that save wrote, so a script must save before it loads.
    const DocumentScript load = [this](FontDocument &d) {
        QCOMPARE(d.load(path(QStringLiteral("modified.vkf"))).outcome,
                 FontDocument::LoadResult::Loaded);
    };
    const DocumentScript edit = inked('A', 1);

    QTest::newRow("start") << DocumentScript([](FontDocument &) {}) << false;
    QTest::newRow("option on") << field(Field::Antialias, 1) << true;
    QTest::newRow("option on and off")
        << all({field(Field::Antialias, 1), field(Field::Antialias, 0)}) << false;
    // Modified is a comparison with the saved state, not a note that something happened: a trim
    // that returns to 0 is no change.
    QTest::newRow("number run back")
        << all({field(Field::TrimTop, 2), field(Field::TrimTop, 0)}) << false;
    QTest::newRow("option undone") << all({field(Field::Center, 1), undo}) << false;
    QTest::newRow("character edit") << edit << true;
    // The store is as saved again, whatever the history holds.
    QTest::newRow("character edit and revert")
        << all({edit, [](FontDocument &d) { d.revertChar('A'); }}) << false;
    QTest::newRow("character edit undone") << all({edit, undo}) << false;
    QTest::newRow("character edit undone and redone") << all({edit, undo, redo}) << true;
    QTest::newRow("saved") << all({edit, save}) << false;
    // The file holds the edited character and the document no longer does, so going back before
    // the save counts as a modification too.
    QTest::newRow("undone past the save") << all({edit, save, undo}) << true;
    QTest::newRow("back to the save") << all({edit, save, undo, redo}) << false;
    // The undone step came after the save, so undoing it lands on the saved state and not before
    // it.
    QTest::newRow("setting after the save, undone")
        << all({edit, save, field(Field::Center, 1), undo}) << false;
    // No character changed since the save and the header is the saved one.
    QTest::newRow("setting made again after undoing past the save")
        << all({field(Field::Center, 1), save, undo, field(Field::Center, 1)}) << false;
    QTest::newRow("loaded") << all({edit, save, inked('B', 2), load}) << false;
    // Each size step fits the custom character anew: new pictures, even
    // where the size comes back.
    const DocumentScript sizesThereAndBack = all({field(Field::PointSize, 12), field(Field::PointSize, 8)});
    // By hand it stays modified although the size is 8 again, because the pictures were made anew
    // on both steps. The next row reaches the same size by undo, which brings the saved pictures
    // back, and is unmodified.
    QTest::newRow("size step and back by hand") << all({edit, save, sizesThereAndBack}) << true;
    QTest::newRow("size steps undone to the save")
        << all({edit, save, sizesThereAndBack, undo, undo}) << false;
}

void DocumentTest::modifiedState()
{
    QFETCH(DocumentScript, script);
    QFETCH(bool, modified);

    const auto document = dejaVuDocument();
    QVERIFY(!document->isModified());
    // Set up after the document was prepared, so it hears only what the script causes.
    QSignalSpy spy(document.get(), &FontDocument::modifiedChanged);
    script(*document);
    QCOMPARE(document->isModified(), modified);
    // The signal tells every change, the last one as it stands.
    if (!spy.isEmpty())
        QCOMPARE(spy.last().at(0).toBool(), document->isModified());
    else
        QVERIFY(!document->isModified());
}

void DocumentTest::saveAndLoad()
{
    const QString file = path(QStringLiteral("roundtrip.vkf"));
    const auto saved = dejaVuDocument(10);
    // The end at 300 brings the custom character 0x100, which is 256, into the range that is
    // saved. Trims of 99 settle to half the cell, so a good part of each picture is cut from the
    // file, and the comparison below has to allow for it.
    all({field(Field::End, 300), field(Field::Antialias, 1), field(Field::Merge, 1),
         field(Field::Proportional, 1), field(Field::Center, 1), field(Field::TrimTop, 99),
         field(Field::TrimRight, 99), field(Field::SpaceRight, 1), field(Field::SpaceBelow, 2),
         inked('A', 1), inked('g', 2), inked(0x100, 3),
         [](FontDocument &d) { d.setCharWidth('g', 3); }})(*saved);
    QCOMPARE(saved->chars().customCount(), 3);

    QSignalSpy savedName(saved.get(), &FontDocument::fileNameChanged);
    QCOMPARE(saved->save(file), FontDocument::SaveResult::Written);
    const QByteArray bytes = readAll(file);
    // What reaches the disk must be byte for byte what the exporter makes of this document.
    QCOMPARE(bytes, vkf::exportFontFile(saved->exportSettings(), saved->chars().data()));
    QCOMPARE(saved->fileName(), file);
    QCOMPARE(savedName.count(), 1);
    QVERIFY(!saved->isModified());

    // Another document, with a history and characters of its own, and a
    // cell too small for the file's trims.
    FontDocument loaded;
    // The state that a load has to replace completely: other settings, another custom character
    // and steps to undo. Anything of it that stays shows up in the comparisons below.
    all({sansMono(4, true), inked('Z', 4), field(Field::SpaceBelow, 5)})(loaded);
    QSignalSpy changed(&loaded, &FontDocument::changed);
    QSignalSpy loadedName(&loaded, &FontDocument::fileNameChanged);
    const FontDocument::LoadResult result = loaded.load(file);
    QCOMPARE(result.outcome, FontDocument::LoadResult::Loaded);
    QVERIFY(result.fontKnown);
    // One signal for the whole load, sent once rather than for each setting or character, so that
    // a listener does not see a document half replaced.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(loadedName.count(), 1);
    QCOMPARE(loaded.fileName(), file);
    QVERIFY(!loaded.isModified());
    // The old steps belong to the old content; undoing them in the loaded font would mix the two.
    QCOMPARE(loaded.history()->count(), 0);
    QVERIFY(!loaded.canUndo());

    // The entries are left out on purpose: the file does not hold the trimmed edges, so the
    // characters are compared one by one below, within the part that was kept.
    QCOMPARE(difference({loaded.settings(), loaded.cell(), {}},
                        {saved->settings(), saved->cell(), {}}),
             QString());
    QCOMPARE(loaded.chars().customCodes(), saved->chars().customCodes());
    for (int code : saved->chars().customCodes()) {
        const CharEntry &mine = saved->charAt(code);
        const CharEntry &theirs = loaded.charAt(code);
        // The file keeps the cell without its trims, and no wider a width.
        const LcdTrims &trims = saved->settings().trims;
        // The part inside the trims. A cell of 10 by 16 with 8 off the top and 5 off the right,
        // for example, keeps 5 by 8 pixels starting at x 0, y 8.
        const QRect kept(trims.left, trims.top, saved->cell().width() - trims.left - trims.right,
                         saved->cell().height() - trims.top - trims.bottom);
        // A width beyond the kept part is cut to it: with 5 columns kept, a width of 9 is read
        // back as 5 and one of 3 stays 3.
        QCOMPARE(theirs.width, qMin(mine.width, kept.width()));
        QCOMPARE(theirs.image.size(), mine.image.size());
        // Both sides are brought to one format first, because QImage calls images of different
        // formats unequal even when they look alike.
        QCOMPARE(theirs.image.copy(kept).convertToFormat(QImage::Format_Grayscale8),
                 mine.image.copy(kept).convertToFormat(QImage::Format_Grayscale8));
    }
    // What it would save is the file it read.
    QCOMPARE(vkf::exportFontFile(loaded.exportSettings(), loaded.chars().data()), bytes);
}

void DocumentTest::refusedLoad_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("refusal"); // after the file's name

    // A valid file with one custom character in it; each damaged row is made from a copy with a
    // single thing wrong, so the refusal can have only one reason.
    const auto source = dejaVuDocument();
    inked('A', 1)(*source);
    const QByteArray good = vkf::exportFontFile(source->exportSettings(), source->chars().data());

    QByteArray badMagic = good;
    badMagic[vkf::MagicOffset] = 'X';
    // The version after the one this program writes, which the message gives as 106 against 105.
    QByteArray otherVersion = good;
    otherVersion[vkf::VersionOffset] = char(vkf::Version + 1);
    const int invalid = int(FontDocument::LoadResult::Invalid);
    QTest::newRow("bad magic") << badMagic << invalid
                               << QStringLiteral(" is not a font file: it does not begin with \"VKFT\".");
    QTest::newRow("other version")
        << otherVersion << invalid
        << QStringLiteral(" is a font file of version 106, but only version 105 can be read.");
    // One byte short is enough: the size follows from the header, and the message must give both
    // the size announced and the size found.
    QTest::newRow("truncated records")
        << good.left(good.size() - 1) << invalid
        << QStringLiteral(" is truncated: its header announces %1 bytes, but it has only %2.")
               .arg(good.size())
               .arg(good.size() - 1);
    QTest::newRow("truncated header")
        << good.left(vkf::HeaderSize - 1) << invalid
        << QStringLiteral(" is not a font file: it has 148 bytes, fewer than the 149 of a header.");
    // Nothing is written for this row, so the load fails at opening the file. Its text is left
    // empty here, which means it is not compared.
    QTest::newRow("missing") << QByteArray() << int(FontDocument::LoadResult::Unreadable)
                             << QString();
}

void DocumentTest::refusedLoad()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, outcome);
    QFETCH(QString, refusal);

    // Named after the row, so that no row finds the file of another, above all the one that needs
    // its file to be missing.
    const QString name = QStringLiteral("refused-%1.vkf").arg(QTest::currentDataTag());
    const QString refused = path(name);
    if (!bytes.isEmpty())
        QVERIFY(writeAll(refused, bytes));

    // A document with a file, a history past it and a change unsaved.
    const auto document = dejaVuDocument(12);
    all({field(Field::Antialias, 1), inked('A', 1), inked(NotInDejaVu, 2)})(*document);
    QCOMPARE(document->save(path(QStringLiteral("kept.vkf"))), FontDocument::SaveResult::Written);
    // Leaves a trim changed since the save and the edit of B undone but ready to be redone. A
    // refused load must keep both: the place in the history as well as the steps beyond it.
    all({field(Field::TrimTop, 2), inked('B', 3), [](FontDocument &d) { d.undo(); }})(*document);
    const State before = stateOf(*document);
    const int count = document->history()->count();
    const int index = document->history()->index();
    const QString fileName = document->fileName();
    QVERIFY(document->isModified());

    // The spies come after all the preparation, so that any signal they count was sent by the
    // refused load.
    QSignalSpy changed(document.get(), &FontDocument::changed);
    QSignalSpy modified(document.get(), &FontDocument::modifiedChanged);
    QSignalSpy renamed(document.get(), &FontDocument::fileNameChanged);
    const FontDocument::LoadResult result = document->load(refused);
    QCOMPARE(int(result.outcome), outcome);
    // Which file and why, with the figures of the bytes read.
    if (!refusal.isEmpty())
        QCOMPARE(result.refusal, name + refusal);

    QCOMPARE(difference(stateOf(*document), before), QString());
    QCOMPARE(document->history()->count(), count);
    QCOMPARE(document->history()->index(), index);
    QCOMPARE(document->fileName(), fileName);
    QVERIFY(document->isModified());
    // Counts cannot be negative, so a sum of 0 means that none of the three signals was sent.
    QCOMPARE(changed.count() + modified.count() + renamed.count(), 0);
    // Its history still works.
    document->undo();
    // The edit of B was already undone, so the next step back is the top trim, from 2 to 0.
    QCOMPARE(document->settings().trims.top, 0);
}

void DocumentTest::documentsAreIndependent()
{
    const auto one = dejaVuDocument();
    const auto other = dejaVuDocument();
    const State otherBefore = stateOf(*other);
    // The rendered picture is compared too, since a font or a drawing shared between documents
    // could change without the settings showing it.
    const QImage otherA = other->renderChar('A');
    QSignalSpy otherChanged(other.get(), &FontDocument::changed);
    QSignalSpy otherModified(other.get(), &FontDocument::modifiedChanged);

    // Touches each kind of state once: an option, the range, a character and the size, which gives
    // four steps.
    all({field(Field::Antialias, 1), field(Field::End, 300), inked('A', 1),
         [](FontDocument &d) { d.setPointSize(20); }})(*one);
    QCOMPARE(one->history()->count(), 4);
    QVERIFY(one->isModified());

    QCOMPARE(difference(stateOf(*other), otherBefore), QString());
    QCOMPARE(other->renderChar('A'), otherA);
    QCOMPARE(other->history()->count(), 0);
    QVERIFY(!other->isModified());
    QCOMPARE(otherChanged.count() + otherModified.count(), 0);

    // An edit of the other leaves the first's character and history as they are.
    const State oneAfter = stateOf(*one);
    // Now the other way round: the same code edited and undone in the second document, while the
    // first has its own picture and its own step for it.
    inked('A', 6)(*other);
    other->undo();
    QCOMPARE(difference(stateOf(*one), oneAfter), QString());
    QCOMPARE(one->history()->index(), 4);
}

void DocumentTest::saveFailure_data()
{
    QTest::addColumn<QString>("target"); // in the test's folder
    QTest::addColumn<QString>("failure");

    // The two causes look alike to the user but are different errors of the system: here the
    // folder does not exist, while in the next row a part of the path exists and is a file.
    QTest::newRow("no such folder") << QStringLiteral("none/out.vkf")
                                    << QStringLiteral("Could not create out.vkf: no such file or directory.");
    QTest::newRow("folder is a file") << QStringLiteral("plain/out.vkf")
                                      << QStringLiteral("Could not create out.vkf: not a directory.");
}

// A save that cannot create its file says which and why, and changes nothing.
void DocumentTest::saveFailure()
{
    QFETCH(QString, target);
    QFETCH(QString, failure);
    // Makes the file that the second row uses as if it were a folder.
    QVERIFY(writeAll(path(QStringLiteral("plain")), "a file, not a folder"));

    const auto document = dejaVuDocument();
    inked('A', 1)(*document);
    QSignalSpy renamed(document.get(), &FontDocument::fileNameChanged);
    QCOMPARE(document->save(path(target)), FontDocument::SaveResult::CannotCreate);
    QCOMPARE(document->saveFailure(), failure);
    QVERIFY(document->isModified());
    // The document was never saved, so it has no name, and a failed save must not give it the one
    // it tried.
    QCOMPARE(document->fileName(), QString());
    QCOMPARE(renamed.count(), 0);

    // A save that succeeds leaves no failure behind.
    QCOMPARE(document->save(path(QStringLiteral("written.vkf"))), FontDocument::SaveResult::Written);
    QCOMPARE(document->saveFailure(), QString());
}

void DocumentTest::missingCodeDrawnBlank_data()
{
    QTest::addColumn<int>("code");
    // The font draws its box for a glyph it lacks.
    QTest::newRow("private use") << NotInDejaVu;
    // Other fonts of the machine have it: none may stand in.
    QTest::newRow("CJK ideograph") << 0x4E00;
}

// What the editor shows of a code the font lacks is what a file would hold
// of it: nothing. Once custom, the character is its own picture.
void DocumentTest::missingCodeDrawnBlank()
{
    QFETCH(int, code);
    const auto document = dejaVuDocument(12);
    // The font and the document are asked separately, so that a wrong choice of code is told apart
    // from a document that misjudges it.
    QVERIFY(!fontHas(document->currentFont(), code));
    QVERIFY(document->isMissing(code));

    QImage white(document->cell(), QImage::Format_RGB32);
    white.fill(Qt::white);
    const QImage drawn = document->renderChar(code);
    QCOMPARE(drawn.convertToFormat(QImage::Format_RGB32), white);
    // Whatever the anti-aliased drawing would be.
    document->setField(Field::Antialias, 1);
    // The white picture is made anew because anti-aliasing may change the cell, and images of
    // different sizes are never equal.
    white = QImage(document->cell(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QCOMPARE(document->renderChar(code).convertToFormat(QImage::Format_RGB32), white);

    QVERIFY(document->createBlankChar(code));
    inked(code, 3)(*document);
    QCOMPARE(document->renderChar(code).convertToFormat(QImage::Format_RGB32),
             document->charAt(code).image.convertToFormat(QImage::Format_RGB32));
    // Guards the comparison above, which two blank pictures would pass as well.
    QVERIFY(document->renderChar(code) != white);
}

void DocumentTest::leftOutCell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("antialias");

    // Digits, a colon, degrees and C: a thermometer's characters.
    const QString thermometer = QStringLiteral("0123456789:\u00b0C");
    QTest::newRow("thermometer") << thermometer << false;
    QTest::newRow("thermometer, anti-aliased") << thermometer << true;
    // Far apart: a range of thousands, three characters kept.
    QTest::newRow("far apart") << QStringLiteral("i.\u2026") << false;
}

// A character set makes the range that covers it, leaves out every other
// code, and the cell is that of the kept characters alone.
void DocumentTest::leftOutCell()
{
    QFETCH(QString, text);
    QFETCH(bool, antialias);
    const auto document = dejaVuDocument(12);
    // Set before markUnmodified, so that applying the set is the only step in the history, also in
    // the anti-aliased row.
    document->setField(Field::Antialias, antialias);
    document->markUnmodified();
    const CharacterSet set = characterSetOf(text);
    QVERIFY(!set.empty());

    document->applyCharacterSet(set);

    const FontSettings &s = document->settings();
    QCOMPARE(s.startChar, set.codes.first());
    // The end itself is not part of the range, hence one past the last code. The degree sign is
    // 176, so the thermometer ends at 177, while a set that ends low is raised to the lowest end
    // allowed.
    QCOMPARE(s.endChar, qMax(set.codes.last() + 1, SettingLimits::MinEnd));
    // Checked in both directions: the codes of the set must not be left out, and all others in the
    // range must be.
    for (int code = s.startChar; code < s.endChar; ++code) {
        QCOMPARE(document->isLeftOut(code), !set.codes.contains(code));
    }
    QCOMPARE(document->history()->count(), 1);
    QCOMPARE(document->history()->text(0), QStringLiteral("Apply character set"));
    QVERIFY(document->isModified());

    // Starts from a size without area and grows to hold each glyph of the set, at the same size
    // and with the same anti-aliasing as the document. This is worked out without the document, so
    // it can tell a wrong cell.
    QSize kept(-1, -1);
    for (int code : set.codes)
        kept = kept.expandedTo(measureGlyph(dejaVuSans(12), 12, code, antialias));
    QCOMPARE(document->cell(), kept);
    // The codes left out would have set another cell.
    QVERIFY(measureCell(dejaVuSans(12), 12, s.startChar, s.endChar, antialias) != kept);
    QCOMPARE(document->exportSettings().maxCharWidth, kept.width());
}

void DocumentTest::leftOutRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    // The code that gets a picture of its own. It must be one of the set and in the font, because
    // its record is expected to hold a character.
    QTest::addColumn<int>("custom");

    // Every code of the range in the font.
    QTest::newRow("letters") << QStringLiteral("HELO") << int('L');
    // Across the controls 0x7F to 0x9F, which the font lacks, and with a
    // code of the set that it lacks too: both are saved empty, yet neither
    // can be told from a record the font would fill.
    QTest::newRow("thermometer") << QStringLiteral("0123456789:\u00b0C") + QChar(NotInDejaVu)
                                 << int('7');
}

// A set saved and loaded again: the same codes left out, the same bytes
// saved, and every code left out an empty record.
void DocumentTest::leftOutRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(int, custom);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString first = path(tag + QStringLiteral(".vkf"));
    const QString second = path(tag + QStringLiteral("-again.vkf"));
    const CharacterSet set = characterSetOf(text);
    const auto saved = dejaVuDocument(12);
    saved->applyCharacterSet(set);
    inked(custom, 2)(*saved);
    QCOMPARE(saved->save(first), FontDocument::SaveResult::Written);
    const QByteArray bytes = readAll(first);

    // The bytes are read here without a document, so an error made alike in saving and loading
    // cannot hide itself.
    vkf::FontFileData file;
    QVERIFY(file.parse(bytes));
    const vkf::FontFileHeader &header = file.header();
    QCOMPARE(int(header.startChar), set.codes.first());
    QCOMPARE(int(header.endChar), qMax(set.codes.last() + 1, SettingLimits::MinEnd));
    const int pixels = int(header.cellWidth) * int(header.cellHeight);
    for (int code = header.startChar; code < header.endChar; ++code) {
        const vkf::CharRecord record = file.record(code);
        // Being in the set is not enough: a code that the font lacks has nothing to draw, and its
        // record is empty just as that of a code left out.
        const bool kept = set.codes.contains(code) && fontHas(saved->currentFont(), code);
        QCOMPARE(record.holdsCharacter(), kept);
        if (kept)
            continue;
        // Empty means all three: no status, no width and no ink in any pixel. Ink left in such a
        // record would show in a reader that does not look at the status.
        QCOMPARE(int(record.status), int(vkf::StatusNone));
        QCOMPARE(int(record.charWidth), 0);
        for (int n = 0; n < pixels; ++n)
            QCOMPARE(record.ink(n), 0);
    }
    QCOMPARE(int(file.record(custom).status), int(vkf::StatusCustom));

    FontDocument loaded;
    QCOMPARE(loaded.load(first).outcome, FontDocument::LoadResult::Loaded);
    // An empty record of a code the font has was left out; one of a code
    // it lacks is a code it lacks.
    bool lacking = false;
    for (int code = header.startChar; code < header.endChar; ++code) {
        const bool has = fontHas(saved->currentFont(), code);
        // Remembers whether the range holds any code the font lacks, which decides how much can be
        // compared below.
        lacking = lacking || !has;
        // The private use code was never left out and is not after loading either. The controls
        // were left out, but their empty records cannot say so, and they come back as merely
        // missing.
        QCOMPARE(loaded.isLeftOut(code), saved->isLeftOut(code) && has);
    }
    // Only when the font has every code of the range can the list of codes left out come back the
    // same; otherwise the missing ones have dropped out of it.
    if (!lacking)
        QCOMPARE(loaded.settings().leftOut, saved->settings().leftOut);
    QCOMPARE(loaded.cell(), saved->cell());
    QVERIFY(!loaded.isModified());
    QCOMPARE(loaded.save(second), FontDocument::SaveResult::Written);
    // Although the list may have changed, the file must not: codes left out and codes missing are
    // written alike, so saving again gives the same bytes.
    QCOMPARE(readAll(second), bytes);
}

void DocumentTest::customRecordWithoutArea()
{
    // Variation selectors advance nothing: a cell of no width, which a save
    // writes as it is.
    const auto made = dejaVuDocument(8);
    // The range becomes the sixteen codes from 65024 to 65039, with no other character in it to
    // widen the cell.
    made->setField(FontDocument::Field::End, 65040);
    made->setField(FontDocument::Field::Start, 65024);
    QCOMPARE(made->cell().width(), 0);
    QVERIFY(made->cell().height() > 0);
    QByteArray bytes = vkf::exportFontFile(made->exportSettings(), made->chars().data());
    vkf::FontFileData parsed;
    QVERIFY(parsed.parse(bytes));
    // Looks for the first code whose record was written from the font; only such a record is a
    // character at all, and it is the one turned into a custom one below.
    int marked = -1;
    for (int code = 65024; code < 65040 && marked < 0; ++code) {
        if (parsed.status(code) == vkf::StatusFromFont)
            marked = code;
    }
    QVERIFY(marked >= 0);
    // Records follow the header in the order of their codes and are all of one size, so the second
    // code, 65025, begins one record size after the header.
    const qint64 record = vkf::HeaderSize + qint64(marked - 65024) * parsed.header().recordSize();
    // Only the status byte is changed, so the file still parses, but it now claims a custom
    // character that has no pixels.
    bytes[int(record + vkf::RecordStatusOffset)] = char(vkf::StatusCustom);
    const QString file = path(QStringLiteral("no area.vkf"));
    {
        // The braces around this close the file, and with it write out what is buffered, before
        // the document reads it.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    }

    const auto document = dejaVuDocument(8);
    const FontDocument::LoadResult result = document->load(file);
    // The odd record is no reason to refuse the file: the range and the cell still have to arrive
    // as saved.
    QCOMPARE(int(result.outcome), int(FontDocument::LoadResult::Loaded));
    QCOMPARE(document->settings().startChar, 65024);
    QCOMPARE(document->cell(), made->cell());
    // Nothing of it is custom: it has no pixel to keep.
    QVERIFY(!document->charAt(marked).custom());
}

// Supplies main and the application object that fonts need before they can be measured. The
// included moc file belongs here because the class with Q_OBJECT is declared in a source file and
// not in a header.
QTEST_MAIN(DocumentTest)
#include "tst_document.moc"
