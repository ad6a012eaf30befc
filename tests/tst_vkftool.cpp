/*
 * Starts vkftool as a child process and judges it by its exit code, its output streams and the
 * files it leaves. What the make command writes is compared byte for byte with what the editor's
 * window, driven in this process, saves for the same settings. The reading commands mostly get a
 * small font file built here by hand, so that sizes, pixels and messages can be worked out in
 * advance. initTestCase writes that file to a temporary folder shared by the tests, and Qt Test
 * runs it first. A slot ending in _data fills a table, and the slot named without the ending runs
 * once per row.
 */
#include "ui_mainwindow.h"

#include "app/charactersetwindow.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/filecompare.h"
#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <vector>

namespace {

// With an exit code of -1 both streams are empty, because runProgram returns before it reads them.
// Tests of a refusal therefore mostly ask for exitCode > 0, which a crash or a timeout does not
// satisfy.
struct ToolRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// An exit code of -1 for a program that crashed or did not end in time.
ToolRun runProgram(const QString &program, const QStringList &arguments,
                   const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                   const std::function<void()> &inChild = {}, int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // The modifier runs in the forked child, after QProcess has connected the standard streams and
    // before the program is executed. Limits and signal settings made there reach the tool and
    // leave the test process as it was.
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(program, arguments);
    ToolRun run;
    // A program that could not be started also ends up here, since waitForFinished returns false
    // for it. QProcess kills a child still running when the object is destroyed, so a timeout
    // leaves no direct child behind.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// VKFTOOL_PATH has to be a macro that expands to a string literal, because QStringLiteral and
// QByteArrayLiteral are built from the literal itself.
ToolRun runTool(const QStringList &arguments,
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                const std::function<void()> &inChild = {}, int timeoutMs = 60000)
{
    return runProgram(QStringLiteral(VKFTOOL_PATH), arguments, environment, inChild, timeoutMs);
}

// The tool given arguments as bytes: QProcess would pass them as UTF-8 text.
ToolRun runToolWithBytes(QList<QByteArray> arguments)
{
    // By convention the first entry of an argument vector is the program's own path. The list was
    // passed by value, so adding to it does not touch the caller's copy.
    arguments.prepend(QByteArrayLiteral(VKFTOOL_PATH));
    // The vector holds pointers into the byte arrays of the list, so the list must neither change
    // nor go away before the child has started. The closing null pointer is what tells execv where
    // the arguments end.
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The child replaces itself with the tool inside the modifier, so the start that QProcess has
    // prepared is not reached unless execv fails. By then the pipes are in place, and output is
    // captured as usual. If execv fails, _exit ends the child with 127 and does not run the exit
    // handlers copied from the test process.
    return runTool({}, QProcessEnvironment::systemEnvironment(), [&argv] {
        ::execv(argv.front(), argv.data());
        ::_exit(127);
    });
}

// A shell script that starts the tool as "$0", with the arguments as $1 on.
ToolRun runThroughShell(const QString &script, const QStringList &arguments,
                        const std::function<void()> &inChild = {})
{
    // With sh -c, the first argument after the script becomes $0 and the following ones $1, $2 and
    // so on. Paths thus reach the script as parameters and need no quoting inside its text. The
    // limit of 30 seconds cuts off a pipeline that hangs.
    return runProgram(QStringLiteral("/bin/sh"),
                      QStringList{QStringLiteral("-c"), script, QStringLiteral(VKFTOOL_PATH)} + arguments,
                      QProcessEnvironment::systemEnvironment(), inChild, 30000);
}

// Whether every byte is one a terminal shows as it is: no control character
// but the line ends, no DEL, no C1 control in UTF-8.
bool printable(const QByteArray &text)
{
    // UTF-8 writes U+0080 to U+009F as 0xc2 followed by 0x80 to 0x9f, so two bytes must be seen
    // together. U+009B (c2 9b) is rejected, while the degree sign U+00B0 (c2 b0) passes. Tab and
    // carriage return count as control characters here.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = quint8(text.at(i));
        if ((byte < 0x20 && byte != '\n') || byte == 0x7f)
            return false;
        if (byte == 0xc2 && i + 1 < text.size() && quint8(text.at(i + 1)) >= 0x80
            && quint8(text.at(i + 1)) < 0xa0)
            return false;
    }
    return true;
}

// Reads a number stored low byte first: 0x7e 0x00 gives 126, and 0xf0 0x07 gives 2032. The casts
// to quint8 keep a byte of 0x80 or more from being extended as a negative char. Both bytes must
// lie inside the array.
int getU16(const QByteArray &bytes, int offset)
{
    return quint8(bytes.at(offset)) | quint8(bytes.at(offset + 1)) << 8;
}

// Two bytes for status and width come before the pixels, which take half a byte each, rounded up
// to a whole byte. A 5 x 7 cell has 35 pixels, so 2 + 36 / 2 = 20 bytes; 255 x 255 gives 2 + 65026
// / 2 = 32515. The sizes are read from offsets 6 and 7 as unsigned bytes.
int recordSizeOf(const QByteArray &file)
{
    return 2 + (quint8(file.at(6)) * quint8(file.at(7)) + 1) / 2;
}

// Names the first differing byte, by record where it lies past the header.
void putU16(QByteArray &bytes, int offset, int value)
{
    // Stores a number low byte first, the order getU16 reads: 2032 is 0x07f0 and becomes 0xf0,
    // 0x07. Bits above the sixteenth are dropped, and the array must already reach past both
    // offsets.
    bytes[offset] = char(value & 0xff);
    bytes[offset + 1] = char((value >> 8) & 0xff);
}

// The first code of every row a sheet of the file shows, read from the
// records' status bytes: of the chunks of ten codes from the start of the
// range, those that hold a character from the font or a custom one, all
// where asked for, and always the last.
QList<int> shownRows(const QByteArray &file, bool everyRow)
{
    // The range in the header includes its start and excludes its end. For the known file, 32 up
    // to 126, the chunks begin at 32, 42 and so on to 122, which makes ten rows, the last of only
    // four codes.
    const int start = getU16(file, 8);
    const int end = getU16(file, 10);
    QList<int> rows;
    for (int first = start; first < end; first += 10) {
        const int last = qMin(first + 10, end);
        bool holdsCharacter = false;
        // Records follow the 149 header bytes in code order, and the status is the first byte of
        // each. For the known file this leaves the rows 32 (' '), 62 ('A' and 'B') and 122, the
        // last being listed although it is empty.
        for (int code = first; code < last; ++code)
            holdsCharacter = holdsCharacter || (file.at(149 + (code - start) * recordSizeOf(file)) & 0x03);
        if (holdsCharacter || everyRow || last == end)
            rows << first;
    }
    return rows;
}

using InkPattern = std::function<int(int x, int y)>;

// A record of a 5 x 7 cell, packed two pixels to a byte by hand.
QByteArray record5x7(int status, int width, const InkPattern &ink)
{
    // Builds the bytes separately from the tool's own code, so that a packing error there cannot
    // hide in the expected data. The pattern has to return 0 to 15 to fit half a byte; the
    // patterns here stay within 0 to 7.
    QByteArray bytes;
    bytes.append(char(status));
    bytes.append(char(width));
    QList<int> levels;
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 5; ++x)
            levels << ink(x, y);
    }
    // The cell has an odd count of 35 pixels, and this 36th level fills the second half of the
    // last byte. Without it the loop below would stop one pixel early and the record would be 19
    // bytes long instead of 20.
    levels << 0;
    // The first pixel of a pair goes into the high half. Rows are not aligned to bytes: with
    // inkOfA the first row is 0 1 2 3 4 and the second begins with 2, so the bytes start 0x01,
    // 0x23, 0x42.
    for (int i = 0; i + 1 < levels.size(); i += 2)
        bytes.append(char((levels[i] << 4) | levels[i + 1]));
    return bytes;
}

// Both patterns change from pixel to pixel and run through the eight levels, so a cell that is
// shifted, mirrored or packed in the wrong order no longer matches. They fill five columns
// whatever the stored width: a fixed pitch shows all five, a proportional font just the first
// WidthOfA or WidthOfB.
int inkOfA(int x, int y) { return (x + 2 * y) % 8; }
int inkOfB(int x, int y) { return 7 - (x + y) % 8; }
// Three different widths make a proportional line sensitive to mistakes: if one character's width
// were taken for another's, the characters after it would be at the wrong x.
constexpr int WidthOfA = 3;
constexpr int WidthOfB = 5;
constexpr int WidthOfSpace = 2;

// Text in the form QFont::toString gives, with the family first and the point size second. It has
// to fit the 128 bytes the header keeps for it at offset 17.
const char *const ExampleDescription = "DejaVu Sans,8,-1,5,400,0,0,0,0,0,0,0,0,0,0,1";

// The header of the font file format's example (cell 5 x 7 trimmed from
// 6 x 9, range 32 up to 126, spacing 1 and 1, borders 2 and 2,
// anti-aliasing, sharpening and centring), with records for ' ' and 'A'
// from the font and 'B' custom, every other code empty. The left border
// may be moved.
QByteArray knownFile(bool proportional = false, int borderLeft = 2)
{
    // A header is 149 bytes long, and starting from zeros means that fields not set below, such as
    // the rest of the description, read as zero. Offsets 6 and 7 hold the cell's width and height,
    // 8 and 10 the range, 12 and 13 the spacing, 14 and 15 the left and top border.
    QByteArray bytes(149, '\0');
    bytes.replace(0, 4, "VKFT");
    putU16(bytes, 4, 105);
    bytes[6] = 5;
    bytes[7] = 7;
    putU16(bytes, 8, 32);
    putU16(bytes, 10, 126);
    bytes[12] = 1;
    bytes[13] = 1;
    bytes[14] = char(borderLeft);
    bytes[15] = 2;
    // 0x19 stands for the three options that infoJsonOfExampleHeader expects to be named:
    // antialias, sharpen and center. The bit 0x02 adds the proportional width, which makes the
    // preview advance by each record's own width instead of the cell's.
    bytes[16] = char(0x19 | (proportional ? 0x02 : 0));
    const QByteArray description(ExampleDescription);
    // Replacing as many bytes as are inserted keeps the array at its length, so the offsets behind
    // the description stay right and zeros remain after the text.
    bytes.replace(17, description.size(), description);
    // The trims lie directly behind the description, at 145 to 148, in the order top, bottom,
    // left, right.
    bytes[145] = 1;
    bytes[146] = 1;
    bytes[147] = 0;
    bytes[148] = 1;
    // The end of the range gets no record: 94 codes of 20 bytes each and 149 for the header make
    // the 2029 bytes that several tests name. Three codes have a character and 91 are empty.
    for (int code = 32; code < 126; ++code) {
        // Status 1 marks a character from the font, 3 a custom one and 0 an empty record. The
        // space is a character too, with a width but no ink, so it counts among the two from the
        // font.
        if (code == ' ')
            bytes += record5x7(1, WidthOfSpace, [](int, int) { return 0; });
        else if (code == 'A')
            bytes += record5x7(1, WidthOfA, inkOfA);
        else if (code == 'B')
            bytes += record5x7(3, WidthOfB, inkOfB);
        else
            bytes += QByteArray(20, '\0');
    }
    return bytes;
}

// A fixed format lets pixels be compared directly with qRgb values, however the PNG stored its
// colours. A file that cannot be read gives a null image, whose size is empty.
QImage readPng(const QString &path)
{
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// The eight levels become steps of 32 from white: 0 gives 255, 1 gives 223 and 7 gives 31.
int gray(int ink) { return 255 - 32 * ink; }
int noInk(int, int) { return 0; }

// The top-left corners of every 5 x 7 block of the image at the read-back
// gray levels of the pattern.
QList<QPoint> findCell(const QImage &image, const InkPattern &ink)
{
    // Tries each position where a whole cell fits and gives it up at the first pixel that differs.
    // Overlapping matches are all reported, so a test that expects one result also proves there is
    // no second copy. An image smaller than a cell gives an empty list.
    QList<QPoint> found;
    for (int top = 0; top + 7 <= image.height(); ++top) {
        for (int left = 0; left + 5 <= image.width(); ++left) {
            bool same = true;
            for (int i = 0; i < 35 && same; ++i) {
                const int level = gray(ink(i % 5, i / 5));
                same = image.pixel(left + i % 5, top + i / 5) == qRgb(level, level, level);
            }
            if (same)
                found << QPoint(left, top);
        }
    }
    return found;
}

// A run of lines, bottom included.
struct Band
{
    int top;
    int bottom;
};

// The index of the first band that shares a line with the lines from y on,
// or -1.
int bandBeside(const QList<Band> &bands, int y, int height)
{
    for (int i = 0; i < bands.size(); ++i) {
        if (y <= bands.at(i).bottom && y + height > bands.at(i).top)
            return i;
    }
    return -1;
}

// The runs of lines that hold anything but the colour of the top-left
// pixel left of x = right.
QList<Band> inkBands(const QImage &image, int right)
{
    // The corner pixel serves as the sample of the background, so the image must not be null and
    // nothing may be drawn in that corner.
    const QRgb background = image.pixel(0, 0);
    QList<Band> bands;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < right && !ink; ++x)
            ink = image.pixel(x, y) != background;
        if (ink && !inBand)
            bands << Band{y, y};
        if (ink)
            bands.last().bottom = y;
        inBand = ink;
    }
    return bands;
}

// Paints what the screen shows of one character of the known file.
void paintKnown(QImage &screen, QChar c, int left, int top, int columns)
{
    // A character other than 'A' or 'B' is painted as plain white, as the space of the known file
    // is. The columns argument cuts the pattern off at the right for proportional widths, and the
    // caller has to keep the cell inside the image.
    const InkPattern ink = c == QLatin1Char('A') ? InkPattern(inkOfA)
                           : c == QLatin1Char('B') ? InkPattern(inkOfB)
                                                   : InkPattern(noInk);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < columns; ++x)
            screen.setPixel(left + x, top + y, qRgb(gray(ink(x, y)), gray(ink(x, y)), gray(ink(x, y))));
    }
}

// One character expected in a preview, with the top-left pixel of its cell. The coordinates are
// those of the screen at scale 1, with the borders included.
struct Placed
{
    QChar c;
    int x;
    int y;
};

// A glyph placed at a code: from the font's own character (or U+XXXX),
// from another family's, or from an image file of the test's folder.
struct Slot
{
    int code;
    // The value is used as the index of the source box in makeWithASetMatchesEditorSave.
    // Reordering these names would therefore pick another source in the editor while placeArgument
    // still wrote the intended one.
    enum Source { ThisFont, OtherFont, ImageFile } source; // in the window's order
    QString from;   // the character, U+XXXX, or the image's file name
    QString family; // for OtherFont
};

// The --place argument of a slot.
QString placeArgument(const Slot &slot, const QString &imageFolder)
{
    // The source is written as the character alone, as character@family, or as a file path: U+2192
    // of DejaVu Sans Mono at 0x81 becomes 0x81=U+2192@DejaVu Sans Mono.
    QString source = slot.from;
    if (slot.source == Slot::OtherFont)
        source += QLatin1Char('@') + slot.family;
    else if (slot.source == Slot::ImageFile)
        source = imageFolder + QLatin1Char('/') + slot.from;
    // The source is filled in last, so a percent sign in a folder or file name is not taken for a
    // placeholder.
    return QStringLiteral("0x%1=%2").arg(slot.code, 0, 16).arg(source);
}

// A black bar of the width on white, with a transparent margin at the right.
QImage barPicture(int inked)
{
    QImage image(inked + 6, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(0, 0, inked + 2, 20, Qt::white);
    painter.fillRect(1, 2, inked - 1, 14, Qt::black);
    return image;
}

// The characters lie far apart, from the space at 32 to the down triangle U+25BC at 9660, so the
// range between them is largely made of codes the text does not use. Repeated characters and a
// line break are in it as well, as they would be in a device's messages.
const QString FirmwareText =
    QStringLiteral("Temp: 23.5\u00b0C  Humidity 45%\nSet 12:30 \u25b2\u25bc \u20ac");

} // namespace
// QTest::addColumn and QFETCH look values up by their metatype, and these macros make the types
// known to it. They have to stand at global scope, outside the unnamed namespace, and before the
// tests that use the types.
Q_DECLARE_METATYPE(Placed)
Q_DECLARE_METATYPE(QList<Placed>)
Q_DECLARE_METATYPE(Slot)
Q_DECLARE_METATYPE(QList<Slot>)

class VkfToolTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the tests through these private slots and runs them in this order, after
    // initTestCase. A new test has to be declared here, and its _data slot must carry exactly the
    // same name before the ending.
    void initTestCase();
    void makeMatchesEditorSave_data();
    void makeMatchesEditorSave();
    void makeNeedsInstalledFamily();
    void makeOnFullDiskKeepsOldFile();
    void makeRefusesBadSettings_data();
    void makeRefusesBadSettings();
    void makeWithASetMatchesEditorSave_data();
    void makeWithASetMatchesEditorSave();
    void makeNamesWhatASetLacks_data();
    void makeNamesWhatASetLacks();
    void makeRefusesSetsAndSlots_data();
    void makeRefusesSetsAndSlots();
    void infoCountsTheSet();

    void infoJsonOfExampleHeader();
    void infoReportsLengthMismatch();
    void infoEscapesDescription_data();
    void infoEscapesDescription();
    void unreadableFilesAreRefused_data();
    void unreadableFilesAreRefused();

    void previewShowsScreen_data();
    void previewShowsScreen();
    void previewScalesAndFrames();

    void sheetShowsEveryCharacter();
    void sheetOfARange_data();
    void sheetOfARange();
    void sheetTooLargeIsRefused();
    void cArrayEmbedsFile();
    void cArrayOfEveryByteValue();
    void writesToStandardOutput_data();
    void writesToStandardOutput();

    void helpForEachCommand_data();
    void helpForEachCommand();
    void runsWithoutDisplay();

    void namesKeepTheirBytes();
    void namesAreEscaped_data();
    void namesAreEscaped();
    void streamsAndDevices_data();
    void streamsAndDevices();
    void outOfMemoryIsOneSentence();
    void cArrayRefusesLargeFiles_data();
    void cArrayRefusesLargeFiles();
    void savingSyncsTheFolder();

private:
    // One folder serves the whole run and is removed with the test object. Tests must choose
    // different file names, which is why those with rows put the row's tag into the name. Tests
    // that list a complete folder make one of their own.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    QString knownFilePath(bool proportional = false) const;
};

void VkfToolTest::initTestCase()
{
    // Written once and then just read: tests that need a changed file alter a copy of the bytes
    // from knownFile and save it under another name.
    QVERIFY(writeFile(knownFilePath(false), knownFile(false)));
    QVERIFY(writeFile(knownFilePath(true), knownFile(true)));
}

QString VkfToolTest::knownFilePath(bool proportional) const
{
    // The base name matters to cArrayEmbedsFile, which expects the identifier known_font and the
    // guard KNOWN_FONT_VKF_H to be derived from it.
    return path(proportional ? QStringLiteral("known-proportional.vkf") : QStringLiteral("known-font.vkf"));
}

void VkfToolTest::makeMatchesEditorSave_data()
{
    // The font is given twice, as a QFont for the editor and as arguments for the tool, and the
    // two have to describe the same face. The remaining columns feed both sides.
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QStringList>("fontArguments");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QList<int>>("trims"); // top, bottom, left, right
    QTest::addColumn<QList<int>>("space");  // right, below

    const QStringList dejaVu{"--font", "DejaVu Sans", "--style", "Book"};
    const QList<int> noTrims{0, 0, 0, 0};
    const QList<int> noSpace{0, 0};
    QTest::newRow("plain") << dejaVuSans(8) << dejaVu << 8 << 32 << 126 << QStringList() << noTrims
                           << noSpace;
    QTest::newRow("antialias, sharpen, centred, trims")
        << dejaVuSans(8) << dejaVu << 8 << 32 << 126
        << QStringList{"--antialias", "--sharpen", "--center"} << QList<int>{1, 1, 0, 1}
        << QList<int>{1, 1};
    QTest::newRow("antialias, merge, proportional")
        << dejaVuSans(11) << dejaVu << 11 << 32 << 126
        << QStringList{"--antialias", "--merge", "--proportional"} << noTrims << QList<int>{2, 0};
    QTest::newRow("proportional, centred, trims, no antialias")
        << dejaVuSans(9) << dejaVu << 9 << 32 << 126 << QStringList{"--proportional", "--center"}
        << QList<int>{0, 2, 1, 1} << QList<int>{0, 3};
    QTest::newRow("merge and sharpen without antialias")
        << dejaVuSans(8) << dejaVu << 8 << 32 << 126 << QStringList{"--merge", "--sharpen"}
        << noTrims << noSpace;
    // No particular result is asked for here. The row states that the tool and the editor limit
    // such trims in the same way.
    QTest::newRow("trims beyond half the cell")
        << dejaVuSans(8) << dejaVu << 8 << 32 << 126 << QStringList{"--antialias", "--center"}
        << QList<int>{40, 0, 30, 99} << QList<int>{1, 1};
    // The range 120 up to 260 takes in the control codes 127 to 159, so records without a glyph
    // lie between ordinary ones.
    QTest::newRow("codes the font lacks, odd cell")
        << dejaVuSans(7) << dejaVu << 7 << 120 << 260 << QStringList{"--antialias", "--proportional"}
        << QList<int>{0, 0, 0, 1} << noSpace;

    // Wide enough for the save to draw in several threads.
    QTest::newRow("the widest range")
        << dejaVuSans(8) << dejaVu << 8 << 32 << 65535
        << QStringList{"--antialias", "--merge", "--sharpen", "--proportional"} << noTrims
        << noSpace;

    // The style name becomes part of the text toString returns, and that text alone goes to --font
    // here, without --style. The size is still passed separately, as in the other rows.
    QFont bold(QStringLiteral("DejaVu Sans"), 10, QFont::Bold);
    bold.setStyleName(QStringLiteral("Bold"));
    QTest::newRow("bold, given as a font description")
        << bold << QStringList{"--font", bold.toString()} << 10 << 32 << 126
        << QStringList{"--antialias"} << noTrims << noSpace;

    // Above 64 pixels Qt fills the glyphs' outlines as paths.
    QTest::newRow("65 points, antialias")
        << dejaVuSans(65) << dejaVu << 65 << 32 << 126 << QStringList{"--antialias"} << noTrims
        << noSpace;
    QTest::newRow("72 points, no antialias")
        << dejaVuSans(72) << dejaVu << 72 << 32 << 126 << QStringList() << noTrims << noSpace;
    QTest::newRow("72 points, antialias, merge")
        << dejaVuSans(72) << dejaVu << 72 << 32 << 126 << QStringList{"--antialias", "--merge"}
        << noTrims << noSpace;
    QTest::newRow("99 points, antialias, merge, sharpen, proportional")
        << dejaVuSans(99) << dejaVu << 99 << 32 << 126
        << QStringList{"--antialias", "--merge", "--sharpen", "--proportional"} << noTrims
        << noSpace;
}

void VkfToolTest::makeMatchesEditorSave()
{
    QFETCH(QFont, font);
    QFETCH(QStringList, fontArguments);
    QFETCH(int, pointSize);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QStringList, flags);
    QFETCH(QList<int>, trims);
    QFETCH(QList<int>, space);

    // The editor, set up as a user would, with the cell measured for the
    // anti-alias setting before the table is built for the range.
    auto window = makeDejaVuWindow(pointSize);
    // Gives the test the window's widgets and document, so that settings pass through the same
    // controls a user operates.
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    access.document().chooseFont(font, false);
    // The members follow the order antialias, merge, sharpen, proportional, center. A flag that is
    // missing from the row becomes false, so the row's list describes the complete state.
    const OptionStates options{flags.contains("--antialias"), flags.contains("--merge"),
                               flags.contains("--sharpen"), flags.contains("--proportional"),
                               flags.contains("--center")};
    ui.antialiasCB->setChecked(options.antialias);
    setRange(ui, start, end);
    setOptions(ui, options, trims, space[0], space[1]);

    // As in a window that has saved before and drawn small text since (the
    // file dialog draws some): each font engine the save uses is made, and a
    // new one would hide a glyph outline moved by that text.
    access.saveFontFile(path(QStringLiteral("editor-first-%1.vkf").arg(QTest::currentDataTag())));
    // This second save is the one compared. The file written just above serves to bring the fonts
    // into the state of a window in use, and its content is not looked at.
    const QString saved = path(QStringLiteral("editor-%1.vkf").arg(QTest::currentDataTag()));
    drawSmallTextAtFraction();
    // The answer has to be ready before exportToFile is called, because the file dialog is handled
    // within that call. A dialog the test did not provide for is recorded and makes it fail.
    DialogAnswerer answerer;
    answerer.acceptFile(saved);
    access.exportToFile();
    QVERIFY2(answerer.unexpected().isEmpty(), qPrintable(answerer.unexpected().join(", ")));
    const QByteArray editorBytes = readFile(saved);
    // More than a bare header must have been written; otherwise two files without records could
    // agree and prove nothing.
    QVERIFY(editorBytes.size() > 149);

    const QString made = path(QStringLiteral("tool-%1.vkf").arg(QTest::currentDataTag()));
    QStringList arguments{"make"};
    arguments << fontArguments << "--size" << QString::number(pointSize) << "--range"
              << QStringLiteral("%1-%2").arg(start).arg(end) << flags << "--trim"
              << QStringLiteral("%1,%2,%3,%4").arg(trims[0]).arg(trims[1]).arg(trims[2]).arg(trims[3])
              << "--space" << QStringLiteral("%1,%2").arg(space[0]).arg(space[1]) << "-o" << made;
    // The tool as a script starts it, whatever scale the window's screen has.
    QProcessEnvironment unscaled = QProcessEnvironment::systemEnvironment();
    // The variable is taken out for the tool alone. If the result depended on a display scale, the
    // comparison with the editor would show it.
    unscaled.remove(QStringLiteral("QT_SCALE_FACTOR"));
    const ToolRun run = runTool(arguments, unscaled);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QByteArray toolBytes = readFile(made);
    // The whole file is compared, header included, so the settings the tool stores are tested
    // along with the glyphs. firstDifference turns a mismatch into a readable place.
    QVERIFY2(toolBytes == editorBytes, qPrintable(firstDifference(toolBytes, editorBytes)));
}

void VkfToolTest::makeNeedsInstalledFamily()
{
    const QString family = QStringLiteral("No Such Family Vkf");
    // If this family did exist, the tool would be right to accept it and the refusal below could
    // not be tested.
    QVERIFY(!QFontDatabase::families().contains(family));
    const QString refused = path(QStringLiteral("substitute-refused.vkf"));
    const QStringList arguments{"make", "--font", family, "--size", "8", "--range", "32-126"};

    const ToolRun run = runTool(arguments + QStringList{"-o", refused});
    QVERIFY(run.exitCode != 0);
    QVERIFY2(run.err.contains(family.toUtf8()), run.err.constData());
    QVERIFY(!QFile::exists(refused));

    const QString substituted = path(QStringLiteral("substituted.vkf"));
    const ToolRun allowed = runTool(arguments + QStringList{"--allow-substitute", "-o", substituted});
    QVERIFY2(allowed.exitCode == 0, allowed.err.constData());
    // The description starts at offset 17. It must keep the family that was asked for, followed by
    // the size 8, and not the name of the font that stood in for it.
    QVERIFY(readFile(substituted).mid(17).startsWith((family + ",8,").toLatin1()));
}

void VkfToolTest::makeOnFullDiskKeepsOldFile()
{
    // The target has to exist beforehand, since the test is about a failed save leaving it as it
    // was.
    const QString target = path(QStringLiteral("full-disk.vkf"));
    QVERIFY(writeFile(target, "old content"));
    // A file size limit stands in for a full disk: writes past it fail (with
    // the signal ignored) instead of killing the tool. The file is a little
    // over the limit, so only the last write of its buffer fails.
    const ToolRun run = runTool(
            {"make", "--font", "DejaVu Sans", "--style", "Book", "--size", "8", "--range", "32-126",
             "-o", target},
            QProcessEnvironment::systemEnvironment(), [] {
                // This lambda runs in the child. Ignored signals and resource limits both outlive
                // the start of a new program, so the tool inherits them; the test process can
                // still write files of any length.
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit small{};
                // Reading the limit first keeps the hard limit as it is; just the soft one is
                // lowered to 512 bytes.
                getrlimit(RLIMIT_FSIZE, &small);
                small.rlim_cur = 512;
                setrlimit(RLIMIT_FSIZE, &small);
            });
    QVERIFY(run.exitCode > 0);
    QVERIFY2(run.err.startsWith("vkftool make: Could not write"), run.err.constData());
    // A cause, also where the system took part of a write and refused the
    // rest without saying why.
    QVERIFY2(!run.err.contains("Unknown error") && !run.err.contains(": ."), run.err.constData());
    QCOMPARE(readFile(target), QByteArray("old content"));
    // The pattern also matches a temporary file named after the target, so a remainder of the
    // failed save would appear in the list beside the old file.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("full-disk*")}, QDir::Files),
             QStringList(QStringLiteral("full-disk.vkf")));
}

void VkfToolTest::makeRefusesBadSettings_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");

    const QStringList font{"make", "--font", "DejaVu Sans", "--size", "8"};
    const QString out = QStringLiteral("refused.vkf");
    // Where there is a limit, the row lies one step beyond it: 31 for the start, 125 and 65536 for
    // the end, 3 and 100 for the size, 11 for the spacing. Values such as 32, 126, 65535 and 99
    // are accepted in makeMatchesEditorSave.
    QTest::newRow("start below 32") << font + QStringList{"--range", "31-126"} << out;
    QTest::newRow("end below 126") << font + QStringList{"--range", "32-125"} << out;
    QTest::newRow("end above 65535") << font + QStringList{"--range", "32-65536"} << out;
    QTest::newRow("end not above start") << font + QStringList{"--range", "300-300"} << out;
    QTest::newRow("range without a dash") << font + QStringList{"--range", "32:126"} << out;
    QTest::newRow("size 3") << QStringList{"make", "--font", "DejaVu Sans", "--size", "3", "--range", "32-126"}
                            << out;
    QTest::newRow("size 100")
        << QStringList{"make", "--font", "DejaVu Sans", "--size", "100", "--range", "32-126"} << out;
    QTest::newRow("spacing above 10") << font + QStringList{"--range", "32-126", "--space", "11,0"} << out;
    QTest::newRow("three trims") << font + QStringList{"--range", "32-126", "--trim", "1,1,1"} << out;
    QTest::newRow("no characters of the range")
        << font + QStringList{"--range", "19968-20000", "--trim", "1,1,1,1"} << out;
    QTest::newRow("output directory missing")
        << font + QStringList{"--range", "32-126"} << QStringLiteral("missing/dir/refused.vkf");
}

void VkfToolTest::makeRefusesBadSettings()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    // The row depends on the installed font having no glyph from 19968 to 19999. Checking that
    // first keeps a different font from being mistaken for an error of the tool. Comparing with a
    // QByteArray compares the text of the tag and not its address.
    if (QTest::currentDataTag() == QByteArray("no characters of the range")) {
        const QRawFont raw = QRawFont::fromFont(dejaVuSans(8), QFontDatabase::Any);
        for (uint code = 19968; code < 20000; ++code)
            QVERIFY(!raw.supportsCharacter(code));
    }

    const QString target = path(output);
    // In the row with the missing folder no earlier file can exist, so there the test asks that
    // none appears. In the other rows an old file is put in place and must keep its content.
    const bool directoryExists = QFileInfo(target).dir().exists();
    if (directoryExists)
        QVERIFY(writeFile(target, "old content"));
    const ToolRun run = runTool(arguments + QStringList{"-o", target});
    QVERIFY(run.exitCode > 0);
    // One sentence on one line, nothing on standard output.
    QVERIFY2(run.err.count('\n') == 1 && run.err.endsWith(".\n"), run.err.constData());
    QVERIFY(run.out.isEmpty());
    if (directoryExists)
        QCOMPARE(readFile(target), QByteArray("old content"));
    else
        QVERIFY(!QFile::exists(target));
}

void VkfToolTest::makeWithASetMatchesEditorSave_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QList<Slot>>("placed");

    // The set runs from '0' (0x30) to the degree sign (0xb0). The slots used below, 0x80 to 0x82
    // as well as 'W' and 'M', lie inside that range without belonging to the set.
    const QString digits = QStringLiteral("0123456789:\u00b0C");
    QTest::newRow("firmware strings") << 12 << QStringList() << FirmwareText << false << QList<Slot>();
    QTest::newRow("anti-aliased, proportional, trimmed and spaced, from a file")
        << 12 << QStringList{"--antialias", "--proportional", "--center", "--trim", "1,1,0,1", "--space", "1,1"}
        << FirmwareText << true << QList<Slot>();
    // ° reaches past 0x80, so the free codes there can take glyphs.
    QTest::newRow("the euro sign of the font at 0x80")
        << 12 << QStringList() << digits << false << QList<Slot>{{0x80, Slot::ThisFont, "\u20ac", {}}};
    // One slot for each value of Slot::Source, at neighbouring codes, so that the character, the
    // other family and the image file pass through both programs in a single file.
    QTest::newRow("every source, proportional and anti-aliased")
        << 10 << QStringList{"--antialias", "--proportional"} << digits << false
        << QList<Slot>{{0x80, Slot::ThisFont, "U+20AC", {}},
                       {0x81, Slot::OtherFont, "U+2192", "DejaVu Sans Mono"},
                       {0x82, Slot::ImageFile, "bar.png", {}}};
    // 'W' is left out and wider than any digit: taken back, it widens the
    // cell, and the glyphs placed before are fitted to it.
    QTest::newRow("a code taken back widens the cell")
        << 12 << QStringList{"--proportional"} << digits << false
        << QList<Slot>{{0x82, Slot::ImageFile, "bar.png", {}}, {'W', Slot::OtherFont, "W", "DejaVu Sans Mono"},
                       {'M', Slot::ThisFont, "\u2192", {}}};
}

void VkfToolTest::makeWithASetMatchesEditorSave()
{
    QFETCH(int, pointSize);
    QFETCH(QStringList, flags);
    QFETCH(QString, text);
    QFETCH(bool, fromFile);
    QFETCH(QList<Slot>, placed);

    // Written before either program runs, because the editor and the tool both read this same
    // picture.
    QVERIFY(barPicture(5).save(path(QStringLiteral("bar.png"))));
    // The editor, as a user sets it up: the options, then the set, then
    // each glyph placed in the Character Set window.
    auto window = makeDejaVuWindow(pointSize);
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    // Takes one number out of the list that follows an option: with --trim and 1,1,0,1 the call
    // listed("--trim", 2) gives 0 and listed("--trim", 3) gives 1. An option that is absent counts
    // as 0. One that is present must have its value as the next entry, or the index runs past the
    // list.
    const auto listed = [&flags](const char *option, int at) {
        const int index = flags.indexOf(QLatin1String(option));
        return index < 0 ? 0 : flags.at(index + 1).split(',').at(at).toInt();
    };
    setOptions(ui, {flags.contains("--antialias"), false, false, flags.contains("--proportional"),
                    flags.contains("--center")},
               {listed("--trim", 0), listed("--trim", 1), listed("--trim", 2), listed("--trim", 3)},
               listed("--space", 0), listed("--space", 1));
    // The window is opened through its action and its widgets are found by object name, so a
    // renamed widget breaks these lines at run time and not when compiling.
    window->findChild<QAction *>(QStringLiteral("characterSetAction"))->trigger();
    auto *sets = window->findChild<CharacterSetWindow *>(QStringLiteral("characterSetWindow"));
    QVERIFY(sets);
    sets->findChild<QPlainTextEdit *>(QStringLiteral("charSetTextTE"))->setPlainText(text);
    QCoreApplication::processEvents(); // the window's figures, which enable the button
    sets->findChild<QPushButton *>(QStringLiteral("charSetApplyPB"))->click();
    // Confirms that the click took effect before glyphs are placed: the range now begins at the
    // set's first code.
    QCOMPARE(access.document().settings().startChar, characterSetOf(text).codes.first());
    DialogAnswerer answerer;
    for (const Slot &slot : placed) {
        // The source is chosen first and the fields that belong to it are filled afterwards. The
        // click comes last and acts on what the fields hold by then.
        sets->findChild<QComboBox *>(QStringLiteral("charSetSourceCB"))->setCurrentIndex(int(slot.source));
        sets->findChild<QSpinBox *>(QStringLiteral("charSetSlotSB"))->setValue(slot.code);
        if (slot.source == Slot::ImageFile)
            sets->findChild<QLineEdit *>(QStringLiteral("charSetImageLE"))->setText(path(slot.from));
        else
            sets->findChild<QLineEdit *>(QStringLiteral("charSetSourceCharLE"))->setText(slot.from);
        if (slot.source == Slot::OtherFont)
            sets->findChild<QFontComboBox *>(QStringLiteral("charSetFamilyCB"))->setCurrentFont(QFont(slot.family));
        sets->findChild<QPushButton *>(QStringLiteral("charSetPlacePB"))->click();
        QVERIFY2(access.document().charAt(slot.code).custom(), qPrintable(placeArgument(slot, dir.path())));
    }
    // A message box during the placing would mean that the editor objected to something, and the
    // saved file would then be no fair model for the tool.
    QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.messageTexts().join(", ")));
    const QString saved = path(QStringLiteral("editor-set-%1.vkf").arg(QTest::currentDataTag()));
    QVERIFY(access.saveFontFile(saved));
    const QByteArray editorBytes = readFile(saved);
    QVERIFY(editorBytes.size() > 149);

    const QString made = path(QStringLiteral("tool-set-%1.vkf").arg(QTest::currentDataTag()));
    QStringList arguments{"make", "--font", "DejaVu Sans", "--style", "Book", "--size",
                          QString::number(pointSize)};
    arguments << flags;
    if (fromFile) {
        const QString textFile = path(QStringLiteral("set-%1.txt").arg(QTest::currentDataTag()));
        QVERIFY(writeFile(textFile, text.toUtf8()));
        arguments << "--chars-file" << textFile;
    } else {
        arguments << "--chars" << text;
    }
    // The order of the slots is kept, because it can change the result: in the last row a code
    // taken back widens the cell after another glyph has already been placed.
    for (const Slot &slot : placed)
        arguments << "--place" << placeArgument(slot, dir.path());
    const ToolRun run = runTool(arguments << "-o" << made);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QByteArray toolBytes = readFile(made);
    QVERIFY2(toolBytes == editorBytes, qPrintable(firstDifference(toolBytes, editorBytes)));
}

void VkfToolTest::makeNamesWhatASetLacks_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("named"); // empty: no such note
    QTest::newRow("all in the font") << QStringList{"--chars", "AB"} << QString();
    // U+4E2D is a Chinese character. The expected sentence holds the character itself as well as
    // its code, so the encoding of the tool's message is tested too.
    QTest::newRow("one the font lacks")
        << QStringList{"--chars", "AB\u4e2d"}
        << "DejaVu Sans has no glyph for this character of the set, saved empty: '\u4e2d' (0x4e2d).";
    // Placing a glyph at the missing code has to silence the note, since the character is no
    // longer saved empty.
    QTest::newRow("that one placed") << QStringList{"--chars", "AB\u4e2d", "--place", "0x4e2d=A"} << QString();
}

// As the editor's character set window lists them, so that a script sees
// which characters the device will show empty.
void VkfToolTest::makeNamesWhatASetLacks()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, named);
    // The rows rest on the font lacking this character, so a DejaVu Sans that has it stops the
    // test here.
    QVERIFY(!QRawFont::fromFont(dejaVuSans(12)).supportsCharacter(0x4e2d));
    const QString made = path(QStringLiteral("lacking-%1.vkf").arg(QTest::currentDataTag()));
    const ToolRun run = runTool(QStringList{"make", "--font", "DejaVu Sans", "--size", "12"} + extra
                                + QStringList{"-o", made});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // The message is decoded from UTF-8 first, because the expected text contains a character
    // outside ASCII.
    const QString err = QString::fromUtf8(run.err);
    // The tool may write other notes, so the row without a missing character just asks that this
    // one is absent.
    if (named.isEmpty())
        QVERIFY2(!err.contains(QLatin1String("has no glyph")), qPrintable(err));
    else
        QVERIFY2(err.contains(named), qPrintable(err));
}

void VkfToolTest::makeRefusesSetsAndSlots_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments"); // as bytes: some are not UTF-8
    QTest::addColumn<QByteArray>("words");

    // The literal is split because a hexadecimal escape takes in as many hex digits as follow: in
    // "\xb0C" the C would belong to the number. The byte stands behind the seven characters of
    // "Temp 23", which gives the offset 7 in the expected messages.
    QVERIFY(writeFile(path(QStringLiteral("latin1.txt")), "Temp 23\xb0" "C"));
    // The name ends in .png but the content is text, so the file opens and then fails to decode,
    // unlike the missing.png of another row.
    QVERIFY(writeFile(path(QStringLiteral("text.png")), "no picture\n"));
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QList<QByteArray> font{"make", "--font", "DejaVu Sans", "--size", "12"};
    QTest::newRow("a text file that is not UTF-8")
        << font + QList<QByteArray>{"--chars-file", folder + "latin1.txt"}
        << QByteArray("latin1.txt is not UTF-8 text: the byte 0xb0 at offset 7");
    QTest::newRow("a text that is not UTF-8")
        << font + QList<QByteArray>{"--chars", "Temp 23\xb0" "C"}
        << QByteArray("--chars is not UTF-8 text: the byte 0xb0 at offset 7");
    // The four bytes are the UTF-8 form of U+1F600, a character that does not fit the 16-bit codes
    // of the file.
    QTest::newRow("a character above U+FFFE")
        << font + QList<QByteArray>{"--chars", "ok \xf0\x9f\x98\x80"} << QByteArray("0x1f600 (above U+FFFE)");
    QTest::newRow("a control character")
        << font + QList<QByteArray>{"--chars", "ok\x07"} << QByteArray("0x0007 (a control character)");
    // A line end and a tab alone do not count as characters, so the set is empty. Another control
    // character, as in the row before, is refused by name instead.
    QTest::newRow("no character") << font + QList<QByteArray>{"--chars", "\n\t"}
                                  << QByteArray("The set has no character");
    QTest::newRow("a device that never ends")
        << font + QList<QByteArray>{"--chars-file", "/dev/zero"} << QByteArray("/dev/zero goes on past");
    QTest::newRow("a text file that is not there")
        << font + QList<QByteArray>{"--chars-file", folder + "missing.txt"}
        << QByteArray("missing.txt: No such file or directory");
    QTest::newRow("a range besides the set")
        << font + QList<QByteArray>{"--chars", "abc", "--range", "32-126"} << QByteArray("--range");
    // The set "abc" begins at 97. Its last character is 99, but the message gives 125 as the last
    // code, in line with the rule that the end, which is excluded, may not lie below 126. The
    // other rows use 0x62, which is 'b' and inside the range.
    QTest::newRow("a slot outside the range")
        << font + QList<QByteArray>{"--chars", "abc", "--place", "0x20=a"}
        << QByteArray("the code 0x20 lies outside the range 97 to 125");
    QTest::newRow("a slot of no CODE=SOURCE")
        << font + QList<QByteArray>{"--chars", "abc", "--place", "a"} << QByteArray("CODE=SOURCE");
    QTest::newRow("an image that cannot be read")
        << font + QList<QByteArray>{"--chars", "abc", "--place", "0x62=" + folder + "text.png"}
        << QByteArray("text.png cannot be read");
    QTest::newRow("an image that is not there")
        << font + QList<QByteArray>{"--chars", "abc", "--place", "0x62=" + folder + "missing.png"}
        << QByteArray("missing.png: No such file or directory");
    QTest::newRow("a family that is not installed")
        << font + QList<QByteArray>{"--chars", "abc", "--place", "0x62=U+2192@No Such Family Vkf"}
        << QByteArray("\"No Such Family Vkf\" of --place 0x62=U+2192@No Such Family Vkf is not installed");
    // The expected bytes e4 b8 ad are U+4E2D in UTF-8. The request names the character by its
    // number, and the answer shows both forms.
    QTest::newRow("a character the font lacks")
        << font + QList<QByteArray>{"--chars", "abc", "--place", "0x62=U+4E2D"}
        << QByteArray("DejaVu Sans has no character '\xe4\xb8\xad' (0x4e2d)");
}

void VkfToolTest::makeRefusesSetsAndSlots()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QByteArray, words);

    const QString target = path(QStringLiteral("refused-set.vkf"));
    QVERIFY(writeFile(target, "old content"));
    // The arguments go through as raw bytes, since QProcess could not hand over the rows that are
    // not valid UTF-8.
    const ToolRun run = runToolWithBytes(arguments << "-o" << QFile::encodeName(target));
    QVERIFY(run.exitCode > 0);
    // One sentence on one line, nothing on standard output, nothing written.
    QVERIFY2(run.err.count('\n') == 1 && run.err.endsWith(".\n"), run.err.constData());
    QVERIFY2(run.err.contains(words), run.err.constData());
    QVERIFY(run.out.isEmpty());
    QCOMPARE(readFile(target), QByteArray("old content"));
}

void VkfToolTest::infoCountsTheSet()
{
    const QString made = path(QStringLiteral("set-info.vkf"));
    const ToolRun run = runTool({"make", "--font", "DejaVu Sans", "--style", "Book", "--size", "12",
                                 "--chars", FirmwareText, "--place", "0x80=U+2192", "-o", made});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const ToolRun info = runTool({"info", "--json", made});
    QVERIFY2(info.exitCode == 0, info.err.constData());
    const QJsonObject json = QJsonDocument::fromJson(info.out).object();

    // Kept: the set's characters and the glyph placed; left out: every
    // other code of the range that the font has.
    const CharacterSet set = characterSetOf(FirmwareText);
    const QRawFont raw = QRawFont::fromFont(dejaVuSans(12), QFontDatabase::Any);
    int leftOut = 0;
    // A code counts as left out when the font has it, the text does not use it and no glyph was
    // placed there. Adding 1 or 0 for each code gives the total.
    for (int code = set.codes.first(); code <= set.codes.last(); ++code)
        leftOut += raw.supportsCharacter(uint(code)) && !set.codes.contains(code) && code != 0x80 ? 1 : 0;
    // One more than the size of the set is kept, because the arrow placed at 0x80 is a character
    // of the file without being one of the text. It is also the one custom record.
    QCOMPARE(json["set"].toObject(),
             (QJsonObject{{"kept", int(set.codes.size()) + 1}, {"leftOut", leftOut}, {"custom", 1}}));
    const ToolRun plain = runTool({"info", made});
    QVERIFY2(plain.out.contains(QStringLiteral("Set:          %1 kept (1 custom); %2 of the font's characters left out")
                                    .arg(set.codes.size() + 1).arg(leftOut).toUtf8()),
             plain.out.constData());
}

void VkfToolTest::infoJsonOfExampleHeader()
{
    const ToolRun run = runTool({"info", "--json", knownFilePath()});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QJsonParseError error;
    const QJsonObject info = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);

    // The figures follow from knownFile: 126 - 32 = 94 codes, 149 + 94 * 20 = 2029 bytes, and 94 -
    // 3 = 91 empty records.
    QCOMPARE(info["cell"].toObject(), (QJsonObject{{"width", 5}, {"height", 7}}));
    QCOMPARE(info["range"].toObject(), (QJsonObject{{"start", 32}, {"end", 126}, {"count", 94}}));
    QCOMPARE(info["spacing"].toObject(), (QJsonObject{{"right", 1}, {"below", 1}}));
    QCOMPARE(info["borders"].toObject(), (QJsonObject{{"left", 2}, {"top", 2}}));
    QCOMPARE(info["options"].toArray(), (QJsonArray{"antialias", "sharpen", "center"}));
    QCOMPARE(info["optionBits"].toInt(), 0x19);
    QCOMPARE(info["trims"].toObject(),
             (QJsonObject{{"top", 1}, {"bottom", 1}, {"left", 0}, {"right", 1}}));
    QCOMPARE(info["fontDescription"].toString(), QString::fromLatin1(ExampleDescription));
    QCOMPARE(info["recordSize"].toInt(), 20);
    QCOMPARE(info["records"].toObject(), (QJsonObject{{"empty", 91}, {"fromFont", 2}, {"custom", 1}}));
    // DejaVu Sans has every code of the range: each empty record is left out.
    QCOMPARE(info["set"].toObject(), (QJsonObject{{"kept", 3}, {"leftOut", 91}, {"custom", 1}}));
    QCOMPARE(info["fileSize"].toInt(), 2029);
    QCOMPARE(info["expectedSize"].toInt(), 2029);
    QCOMPARE(info["lengthMatches"].toBool(), true);

    // The plain form says the same in words.
    const ToolRun plain = runTool({"info", knownFilePath()});
    QCOMPARE(plain.exitCode, 0);
    // Each piece is looked for on its own, so the layout of the plain form may change as long as
    // the wording stays.
    for (const char *words : {"5 x 7", "antialias, sharpen, center", "91 empty, 2 from the font, 1 custom",
                              "3 kept (1 custom); 91 of the font's characters left out", "20 bytes",
                              ExampleDescription})
        QVERIFY2(plain.out.contains(words), words);
}

void VkfToolTest::infoReportsLengthMismatch()
{
    const QString longer = path(QStringLiteral("longer.vkf"));
    // Three extra bytes turn 2029 into 2032. A file longer than its header announces is still
    // described, with the mismatch reported; one that is a single byte too short is refused, as
    // unreadableFilesAreRefused shows.
    QVERIFY(writeFile(longer, knownFile() + QByteArray(3, '\x55')));
    const ToolRun run = runTool({"info", "--json", longer});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QJsonObject info = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(info["fileSize"].toInt(), 2032);
    QCOMPARE(info["expectedSize"].toInt(), 2029);
    QCOMPARE(info["lengthMatches"].toBool(), false);
}

void VkfToolTest::infoEscapesDescription_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QByteArray>("shown");

    // If shown as it is, this description would add a line that looks like one of the report's
    // own. Escaping keeps it on the line of the font.
    QTest::newRow("newline") << QByteArray("Evil\nRecords: 0 empty") << QByteArray("Evil\\nRecords: 0 empty");
    QTest::newRow("escape sequence") << QByteArray("\x1b[2J\x1b[31mred") << QByteArray("\\x1b[2J\\x1b[31mred");
    QTest::newRow("tab and return") << QByteArray("a\tb\rc") << QByteArray("a\\tb\\rc");
    // Latin-1's own control introducer, and the backslash that escapes begin with.
    QTest::newRow("C1 control") << QByteArray("x\x9b" "2J") << QByteArray("x\\x9b" "2J");
    QTest::newRow("DEL") << QByteArray("a\x7f" "b") << QByteArray("a\\x7f" "b");
    // The backslash is doubled so that this text cannot be confused with the escaped form of a
    // real line end.
    QTest::newRow("backslash") << QByteArray("a\\nb") << QByteArray("a\\\\nb");
    QTest::newRow("Latin-1 letters stay") << QByteArray("Caf\xe9") << QString::fromLatin1("Caf\xe9").toUtf8();
}

void VkfToolTest::infoEscapesDescription()
{
    QFETCH(QByteArray, description);
    QFETCH(QByteArray, shown);

    QByteArray file = knownFile();
    // The padding fills the field to exactly 128 bytes, so the trims and records behind it stay at
    // their offsets and no earlier description shows through.
    file.replace(17, 128, description.leftJustified(128, '\0'));
    const QString odd = path(QStringLiteral("described-%1.vkf").arg(QTest::currentDataTag()));
    QVERIFY(writeFile(odd, file));

    const ToolRun plain = runTool({"info", odd});
    QVERIFY2(plain.exitCode == 0, plain.err.constData());
    const QList<QByteArray> lines = plain.out.split('\n');
    // Splitting at the line ends leaves an empty piece after the last one, hence 13 for twelve
    // lines. A description that broke its line would raise the count and move the line looked at
    // next.
    QCOMPARE(lines.size(), 13); // twelve lines and the end
    QCOMPARE(lines.at(7), "Font:         " + shown);
    for (const char c : plain.out)
        QVERIFY2(c == '\n' || quint8(c) >= 0x20, plain.out.toHex().constData());

    // JSON escapes by its own rules: the text itself, DEL and C1 as \u escapes.
    const ToolRun json = runTool({"info", "--json", odd});
    QCOMPARE(json.exitCode, 0);
    QVERIFY2(printable(json.out), json.out.constData());
    // The field is Latin-1, one byte to a character, so the text read back from JSON must equal
    // the original bytes decoded that way.
    QCOMPARE(QJsonDocument::fromJson(json.out).object()["fontDescription"].toString(),
             QString::fromLatin1(description));
}

void VkfToolTest::unreadableFilesAreRefused_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("reason");

    // One byte less than the 2029 the header announces, the smallest possible cut.
    const QByteArray truncated = knownFile().left(2028);
    QByteArray otherMagic = knownFile();
    // Offset 3 is the last letter of the mark VKFT, and offset 4 the low byte of the version, 105
    // in the known file. Everything else stays valid, so the reason given must come from that one
    // byte.
    otherMagic[3] = 'X';
    QByteArray otherVersion = knownFile();
    otherVersion[4] = 104;
    QTest::newRow("info, truncated") << QStringList{"info"} << truncated << QByteArray("truncated");
    QTest::newRow("preview, truncated") << QStringList{"preview", "--text", "A", "-o", "out.png"}
                                        << truncated << QByteArray("truncated");
    QTest::newRow("sheet, truncated") << QStringList{"sheet", "-o", "out.png"} << truncated
                                      << QByteArray("truncated");
    QTest::newRow("c-array, truncated") << QStringList{"c-array", "-o", "out.h"} << truncated
                                        << QByteArray("truncated");
    // A header has 149 bytes, so 148 is the longest file that still cannot hold one.
    QTest::newRow("shorter than a header") << QStringList{"info"} << knownFile().left(148)
                                           << QByteArray("148 bytes");
    QTest::newRow("other magic") << QStringList{"preview", "--text", "A", "-o", "out.png"} << otherMagic
                                 << QByteArray("VKFT");
    QTest::newRow("other version") << QStringList{"c-array", "-o", "out.h"} << otherVersion
                                   << QByteArray("104");
}

void VkfToolTest::unreadableFilesAreRefused()
{
    QFETCH(QStringList, command);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, reason);

    // A folder of its own lets the last check list everything in it and so find an output file or
    // a temporary one the tool left behind.
    QTemporaryDir work;
    const QString file = work.filePath(QStringLiteral("bad.vkf"));
    QVERIFY(writeFile(file, content));
    QStringList arguments = command;
    // The rows name their output without a folder, and it is moved into the work folder here. This
    // comes before the input file is inserted, because the insertion shifts the index just found.
    // The info command has no -o, and indexOf then gives -1.
    const int output = arguments.indexOf("-o");
    if (output >= 0)
        arguments[output + 1] = work.filePath(arguments[output + 1]);
    arguments.insert(1, file);

    const ToolRun run = runTool(arguments);
    QVERIFY(run.exitCode > 0);
    QVERIFY2(run.err.count('\n') == 1 && run.err.contains(reason), run.err.constData());
    QVERIFY(run.out.isEmpty());
    QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList{"bad.vkf"});
}

void VkfToolTest::previewShowsScreen_data()
{
    QTest::addColumn<bool>("proportional");
    QTest::addColumn<int>("borderLeft");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Placed>>("cells");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<int>("dropped"); // characters the note says were left out

    // Cells of 5 x 7 at a pitch of 6 x 8 from the borders (2, 2): forty to
    // a row, the forty-first wraps.
    QList<Placed> wrapped;
    // The fortieth cell starts at 2 + 6 * 39 = 236 and ends, with its spacing, at 242, within the
    // 244 columns. The next would end at 248, so it goes to the second row at y = 10, and the line
    // break then leads to the third at y = 18.
    for (int column = 0; column < 40; ++column)
        wrapped << Placed{QLatin1Char(column % 2 ? 'B' : 'A'), 2 + 6 * column, 2};
    wrapped << Placed{QLatin1Char('A'), 2, 10};
    wrapped << Placed{QLatin1Char('B'), 2, 18};
    QString text;
    for (int column = 0; column < 41; ++column)
        text += QLatin1Char(column % 2 ? 'B' : 'A');
    QTest::newRow("fixed pitch, wrap, line break") << false << 2 << text + QStringLiteral("\nB") << wrapped
                                                  << QStringList() << 0;

    // Widths 3, 5 and 2, each with one pixel of spacing.
    QTest::newRow("proportional")
        << true << 2 << QStringLiteral("AB A")
        << QList<Placed>{{'A', 2, 2}, {'B', 6, 2}, {' ', 12, 2}, {'A', 15, 2}} << QStringList() << 0;

    // A code outside the range and an empty record take a whole empty cell,
    // not a proportional width.
    QTest::newRow("missing characters")
        << true << 2 << QStringLiteral("A\u00e9ZA") << QList<Placed>{{'A', 2, 2}, {'A', 18, 2}}
        << QStringList{"0x00e9", "'Z' (0x005a)"} << 0;

    // Eight rows fit (the last at y = 58 ends at 66); what follows is left
    // out, the line breaks in it not counted as characters.
    QStringList lines;
    // The ninth row would start at 66 and end at 74, below the 68 lines of the screen. Its "BA"
    // and the 'B' of the line after it make up the 3 characters of the note.
    QList<Placed> eightRows;
    for (int row = 0; row < 8; ++row) {
        lines << QStringLiteral("AB");
        eightRows << Placed{QLatin1Char('A'), 2, 2 + 8 * row} << Placed{QLatin1Char('B'), 8, 2 + 8 * row};
    }
    QTest::newRow("past the last row, after a line break")
        << false << 2 << lines.join(QLatin1Char('\n')) + QStringLiteral("\nBA\nB") << eightRows
        << QStringList() << 3;
    // 8 * 40 = 320 cells fill the screen without a line break. As a row has an even number of
    // cells, each row begins with 'A'. The two characters behind them are the ones dropped.
    QString screenful;
    QList<Placed> fullScreen;
    for (int cell = 0; cell < 8 * 40; ++cell) {
        screenful += QLatin1Char(cell % 2 ? 'B' : 'A');
        fullScreen << Placed{screenful.back(), 2 + 6 * (cell % 40), 2 + 8 * (cell / 40)};
    }
    QTest::newRow("past the last row, wrapping") << false << 2 << screenful + QStringLiteral("BA")
                                                 << fullScreen << QStringList() << 2;

    // From x = 240 only 4 columns are left: a cell of 5 with its spacing
    // never fits, however often it wraps; a proportional 'A' of 3 does.
    QTest::newRow("cell wider than the room after the border")
        << false << 240 << QStringLiteral("AB") << QList<Placed>() << QStringList() << 2;
    // An 'A' needs 3 + 1 = 4 columns and just fits from 240 on, so the second one wraps to y = 10.
    // The 'B' needs 6 and fits nowhere, and what follows it is left out as well, although the last
    // 'A' would fit: 'B', ' ' and 'A' make 3.
    QTest::newRow("proportional cell wider than the room after the border")
        << true << 240 << QStringLiteral("AAB A") << QList<Placed>{{'A', 240, 2}, {'A', 240, 10}}
        << QStringList() << 3;
}

void VkfToolTest::previewShowsScreen()
{
    QFETCH(bool, proportional);
    QFETCH(int, borderLeft);
    QFETCH(QString, text);
    QFETCH(QList<Placed>, cells);
    QFETCH(QStringList, missing);
    QFETCH(int, dropped);

    const QString font = path(QStringLiteral("preview-%1.vkf").arg(QTest::currentDataTag()));
    QVERIFY(writeFile(font, knownFile(proportional, borderLeft)));
    const QString png = path(QStringLiteral("preview-%1.png").arg(QTest::currentDataTag()));
    const ToolRun run = runTool({"preview", font, "--text", text, "--scale", "1", "-o", png});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    for (const QString &code : missing)
        QVERIFY2(run.err.contains(code.toUtf8()), run.err.constData());
    const QByteArray leftOut =
        "preview: " + QByteArray::number(dropped) + " characters of the text did not fit";
    // The first check asks for the note with the right number, the second for no such note with
    // any other number when nothing was dropped.
    QVERIFY2(run.err.contains(leftOut) == (dropped > 0), run.err.constData());
    QVERIFY2(run.err.contains("did not fit") == (dropped > 0), run.err.constData());
    if (missing.isEmpty() && dropped == 0)
        QVERIFY2(run.err.isEmpty(), run.err.constData());

    // The expected screen is painted here from the table, on white of 244 x 68 pixels, so the
    // borders, gaps and empty cells are compared as well as the characters.
    QImage expected(244, 68, QImage::Format_RGB32);
    expected.fill(Qt::white);
    for (const Placed &cell : cells) {
        // With a fixed pitch the five stored columns are shown even for an 'A' whose width is 3; a
        // proportional font shows just the columns of the width.
        const int width = !proportional                  ? 5
                          : cell.c == QLatin1Char('A') ? WidthOfA
                          : cell.c == QLatin1Char('B') ? WidthOfB
                                                       : WidthOfSpace;
        paintKnown(expected, cell.c, cell.x, cell.y, width);
    }
    const QImage screen = readPng(png);
    QCOMPARE(screen.size(), QSize(244, 68));
    // A loop instead of a comparison of the images, so that a failure names the first wrong pixel
    // and both gray values.
    for (int y = 0; y < 68; ++y) {
        for (int x = 0; x < 244; ++x) {
            if (screen.pixel(x, y) != expected.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, not %4")
                                     .arg(x).arg(y)
                                     .arg(qGray(screen.pixel(x, y)))
                                     .arg(qGray(expected.pixel(x, y)))));
        }
    }
}

void VkfToolTest::previewScalesAndFrames()
{
    const QString plain = path(QStringLiteral("scale1.png"));
    const QString framed = path(QStringLiteral("scale3.png"));
    QCOMPARE(runTool({"preview", knownFilePath(), "--text", "AB", "--scale", "1", "-o", plain}).exitCode, 0);
    QCOMPARE(runTool({"preview", knownFilePath(), "--text", "AB", "--scale", "3", "--frame", "-o", framed})
                 .exitCode,
             0);
    const QImage screen = readPng(plain);
    const QImage big = readPng(framed);
    // The frame is as thick as one enlarged pixel, 3 on each side, so the picture is 738 x 210.
    QCOMPARE(big.size(), QSize(244 * 3 + 6, 68 * 3 + 6));
    for (int y = 0; y < 68; ++y) {
        for (int x = 0; x < 244; ++x) {
            for (int d = 0; d < 9; ++d) {
                if (big.pixel(3 + 3 * x + d % 3, 3 + 3 * y + d / 3) != screen.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("block of pixel (%1, %2) differs").arg(x).arg(y)));
            }
        }
    }
    // The frame is not any gray the screen can show.
    const QRgb frame = big.pixel(0, 0);
    // The screen's colours are grays, with red, green and blue equal. A frame in which two of them
    // differ cannot be mistaken for part of the screen.
    QVERIFY(qRed(frame) != qGreen(frame) || qGreen(frame) != qBlue(frame));
    QCOMPARE(big.pixel(big.width() - 1, big.height() - 1), frame);

    // A scale of 0 would give a picture without pixels and has to be refused. The earlier plain
    // picture is already in memory, so reusing its name does no harm here.
    QCOMPARE(runTool({"preview", knownFilePath(), "--text", "A", "--scale", "0", "-o", plain}).exitCode, 1);
}

void VkfToolTest::sheetShowsEveryCharacter()
{
    const QString compact = path(QStringLiteral("sheet.png"));
    const QString every = path(QStringLiteral("sheet-all.png"));
    QCOMPARE(runTool({"sheet", knownFilePath(), "--scale", "1", "-o", compact}).exitCode, 0);
    QCOMPARE(runTool({"sheet", knownFilePath(), "--scale", "1", "--all", "-o", every}).exitCode, 0);
    const QImage sheet = readPng(compact);
    const QImage all = readPng(every);
    QVERIFY(!sheet.isNull());
    // Showing all rows makes the sheet taller but not wider: 10 rows stand against the 3 of the
    // compact form.
    QVERIFY(all.height() > sheet.height());
    QCOMPARE(all.width(), sheet.width());

    // Each of 'A' and 'B' appears once, at its read-back gray levels, 'B'
    // to the right of 'A' in the same row.
    const QList<QPoint> a = findCell(sheet, inkOfA);
    const QList<QPoint> b = findCell(sheet, inkOfB);
    QCOMPARE(a.size(), 1);
    QCOMPARE(b.size(), 1);
    QCOMPARE(b.first().y(), a.first().y());
    QVERIFY(b.first().x() > a.first().x() + 5);

    // One label per row shown, left of the first column, where ' ' lies;
    // rows of only empty codes (42..61, 72..121) are left out unless asked
    // for, and 'A' stands in the row of 62.
    const int rowOfA = 'A' - ('A' - 32) % 10;
    for (const bool everyRow : {false, true}) {
        const QImage &image = everyRow ? all : sheet;
        // The space is the one cell of plain white pixels. Finding it once also shows that empty
        // codes are not drawn as white cells, or there would be many matches.
        const QList<QPoint> space = findCell(image, noInk);
        const QList<QPoint> aHere = findCell(image, inkOfA);
        QCOMPARE(space.size(), 1);
        QCOMPARE(aHere.size(), 1);
        // The space lies in the first column, so what is inked to the left of it belongs to the
        // labels. Stopping one pixel earlier keeps whatever touches the cell out of the bands.
        const QList<Band> labels = inkBands(image, space.first().x() - 1);
        const QList<int> rows = shownRows(knownFile(), everyRow);
        QCOMPARE(labels.size(), rows.size());
        // The label beside 'A' must have the same position among the labels as 62 has among the
        // rows: index 1 in the compact sheet and index 3 with every row.
        QCOMPARE(bandBeside(labels, aHere.first().y(), 7), rows.indexOf(rowOfA));
    }
}

void VkfToolTest::sheetOfARange_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("the row of A and B") << "62-72" << 0 << QByteArray();
    QTest::newRow("reaching past the file") << "62-200" << 0 << QByteArray();
    QTest::newRow("past every code") << "62-70000" << 1 << QByteArray("0 to 65535");
    QTest::newRow("beyond the file") << "200-300" << 1 << QByteArray("32 up to 126");
    QTest::newRow("backwards") << "70-60" << 1 << QByteArray("70-60");
    // Text that is no range at all ends with 2, whereas a range that can be read but not used ends
    // with 1. Scripts can tell the two apart by the exit code.
    QTest::newRow("not a range") << "A-B" << 2 << QByteArray("START-END");
}

void VkfToolTest::sheetOfARange()
{
    QFETCH(QString, range);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);

    const QString png = path(QStringLiteral("range-%1.png").arg(QTest::currentDataTag()));
    const ToolRun run = runTool({"sheet", knownFilePath(), "--scale", "1", "--range", range, "-o", png});
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode != 0) {
        QVERIFY2(run.err.contains(message), run.err.constData());
        // Each row has its own picture name, so a file found here could come from this run alone.
        QVERIFY(!QFile::exists(png));
        return;
    }
    // One row: 'A' and 'B', without ' ' of the row of 32.
    const QImage sheet = readPng(png);
    QCOMPARE(findCell(sheet, inkOfA).size(), 1);
    QCOMPARE(findCell(sheet, inkOfB).size(), 1);
    QCOMPARE(findCell(sheet, noInk).size(), 0);
    const QString whole = path(QStringLiteral("range-whole.png"));
    QCOMPARE(runTool({"sheet", knownFilePath(), "--scale", "1", "-o", whole}).exitCode, 0);
    // Fewer rows may change the height but not the width, so the part has the same columns as the
    // whole sheet.
    QCOMPARE(readPng(whole).width(), sheet.width());
    QVERIFY(readPng(whole).height() > sheet.height());
}

// A sheet of 2000 codes of the largest cell, all of its rows asked for,
// would be over 50000 pixels tall.
void VkfToolTest::sheetTooLargeIsRefused()
{
    QByteArray header = knownFile().left(149);
    // 255 is the largest value a byte holds. With 2000 codes in rows of ten, the sheet would have
    // 200 rows of more than 255 pixels each, beyond 51000 in all.
    header[6] = char(255);
    header[7] = char(255);
    putU16(header, 8, 32);
    putU16(header, 10, 2032);
    const QString large = path(QStringLiteral("large-cell.vkf"));
    QVERIFY(writeFile(large, header));
    QFile file(large);
    // The size has to match what the header announces, 149 + 2000 * 32515 = 65030149 bytes, or the
    // file would be refused as truncated before the sheet's size mattered. Growing the file fills
    // it with zeros, which read as status 0.
    QVERIFY(file.resize(149 + 2000 * qint64(2 + (255 * 255 + 1) / 2))); // empty records, a hole

    const QString png = path(QStringLiteral("large.png"));
    const ToolRun refused = runTool({"sheet", large, "--scale", "1", "--all", "-o", png});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("--range START-END"), refused.err.constData());
    QVERIFY(!QFile::exists(png));

    const ToolRun part = runTool({"sheet", large, "--scale", "1", "--all", "--range", "32-132", "-o", png});
    QVERIFY2(part.exitCode == 0, part.err.constData());
    const QImage sheet = readPng(png);
    // Codes 32 up to 132 make ten rows, so the height lies between 2550 and 2905 pixels. This
    // shows that the advice given in the refusal works for the same file.
    QVERIFY(sheet.height() > 10 * 255 && sheet.height() < 11 * 255 + 100);
}

void VkfToolTest::cArrayEmbedsFile()
{
    const QString header = path(QStringLiteral("font.h"));
    const ToolRun run = runTool({"c-array", knownFilePath(), "-o", header});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QString text = QString::fromUtf8(readFile(header));
    QVERIFY2(text.contains("const unsigned char known_font[] = {"), qPrintable(text.left(400)));
    QVERIFY(text.contains("#define KNOWN_FONT_LENGTH 2029u"));
    QVERIFY(text.contains("5 x 7"));
    QVERIFY(text.contains("32 up to but not including 126"));
    QVERIFY(text.contains("antialias, sharpen, center"));

    // The whole text, twelve bytes to a line.
    QString expected = QStringLiteral(
        "/* VKD612 font file known-font.vkf, made into C by vkftool.\n"
        " * Cell 5 x 7 pixels, codes 32 up to but not including 126, options: antialias, sharpen, center.\n"
        " * Define it in one source file only. */\n"
        "#ifndef KNOWN_FONT_VKF_H\n#define KNOWN_FONT_VKF_H\n\n"
        "#define KNOWN_FONT_LENGTH 2029u\n\n"
        "const unsigned char known_font[] = {\n");
    const QByteArray file = knownFile();
    // 2029 is 169 * 12 + 1, so the last line holds a single byte and the case of an incomplete
    // line is covered.
    for (int first = 0; first < file.size(); first += 12) {
        QStringList line;
        for (const char byte : file.mid(first, 12))
            line << QString::asprintf("0x%02x,", quint8(byte));
        expected += QStringLiteral("    ") + line.join(QLatin1Char(' ')) + QLatin1Char('\n');
    }
    expected += QStringLiteral("};\n\n#endif\n");
    // Compared as lists of lines, so that a failure points to the first line that differs and does
    // not print both texts.
    QCOMPARE(text.split(QLatin1Char('\n')), expected.split(QLatin1Char('\n')));

    // A second check that does not depend on the layout: the numbers between the braces are read
    // back as a compiler would take them and must give the original file.
    QByteArray bytes;
    const QString body = text.section('{', 1).section('}', 0, 0);
    const QRegularExpression hexByte(QStringLiteral("0x([0-9a-f]{2}),"));
    for (auto it = hexByte.globalMatch(body); it.hasNext();)
        bytes.append(char(it.next().captured(1).toInt(nullptr, 16)));
    QCOMPARE(bytes, knownFile());

    const ToolRun named = runTool({"c-array", knownFilePath(), "--name", "lcd_font", "-o", header});
    QCOMPARE(named.exitCode, 0);
    QVERIFY(readFile(header).contains("const unsigned char lcd_font[] = {"));

    // A C identifier may not begin with a digit.
    const ToolRun badName = runTool({"c-array", knownFilePath(), "--name", "9lives", "-o", header});
    QCOMPARE(badName.exitCode, 1);
    // The name given is named, not asked for.
    QVERIFY2(badName.err.contains("--name \"9lives\" is not a C identifier"), badName.err.constData());
    QVERIFY(!badName.err.contains("give one with --name"));
}

// A file of some 800 kB, every byte value at every place of a line, read
// and written in more than one piece: the text is the same throughout,
// also where one piece ends and the next begins.
void VkfToolTest::cArrayOfEveryByteValue()
{
    QByteArray file = knownFile().left(149);
    file[6] = char(255);
    file[7] = char(255);
    // The start stays at 32 from the known header, so the range has 25 codes. With records of
    // 32515 bytes the file has 149 + 812875 = 813024 bytes, the length expected in the text below.
    putU16(file, 10, 32 + 25);
    const qsizetype size = 149 + 25 * qsizetype(recordSizeOf(file));
    // As 7 is odd, i * 7 runs through the 256 byte values in 256 steps. The second term moves that
    // sequence on by one every 4099 bytes; without it the content would repeat, and pieces written
    // twice or in the wrong order could look right.
    for (qsizetype i = 149; i < size; ++i)
        file.append(char((i * 7 + i / 4099) & 0xff));
    const QString font = path(QStringLiteral("every-byte.vkf"));
    QVERIFY(writeFile(font, file));
    const QString header = path(QStringLiteral("every-byte.h"));
    const ToolRun run = runTool({"c-array", font, "-o", header});
    QVERIFY2(run.exitCode == 0, run.err.constData());

    QByteArray expected = "const unsigned char every_byte[] = {\n";
    for (qsizetype first = 0; first < file.size(); first += 12) {
        // Three spaces here and one before each number give the indent of four and single gaps
        // between the bytes, with none at the end of a line.
        QByteArray line = "   ";
        for (const char byte : file.mid(first, 12))
            line += " 0x" + QByteArray::number(quint8(byte), 16).rightJustified(2, '0') + ',';
        expected += line + '\n';
    }
    expected += "};\n\n#endif\n";
    const QByteArray text = readFile(header);
    QVERIFY(text.startsWith("/* VKD612 font file every-byte.vkf, made into C by vkftool.\n"));
    QVERIFY(text.contains("\n#define EVERY_BYTE_LENGTH 813024u\n\n"));
    const qsizetype body = text.indexOf("const unsigned char");
    // The lengths are compared first, so the loop below can go through the expected text alone and
    // still miss nothing added at the end.
    QCOMPARE(text.size() - body, expected.size());
    // The text is nearly 5 MB long. Comparing it by 4096 bytes lets a failure report the place and
    // a short extract instead of the whole.
    for (qsizetype at = 0; at < expected.size(); at += 4096) {
        const QByteArray got = text.mid(body + at, 4096);
        const QByteArray want = expected.mid(at, 4096);
        if (got != want)
            QFAIL(qPrintable(QStringLiteral("the text differs after byte %1 of the array: \"%2\"")
                                 .arg(at).arg(QString::fromLatin1(got.left(200)))));
    }
}

void VkfToolTest::writesToStandardOutput_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("c-array") << QStringList{"c-array"};
    QTest::newRow("preview") << QStringList{"preview", "--text", "AB"};
}

// Standard output is a pipe here: written to as it is, it gets what a file
// would.
void VkfToolTest::writesToStandardOutput()
{
    QFETCH(QStringList, command);
    QStringList arguments = command;
    arguments.insert(1, knownFilePath());
    const QString file = path(QStringLiteral("to-file-%1").arg(QTest::currentDataTag()));
    const ToolRun toFile = runTool(arguments + QStringList{"-o", file});
    QVERIFY2(toFile.exitCode == 0, toFile.err.constData());
    // A pipe cannot be replaced by renaming a finished file over it, so this output has to be
    // written directly. Both runs read the same input, and the text or picture must not depend on
    // where it goes.
    const ToolRun toPipe = runTool(arguments + QStringList{"-o", "/dev/stdout"});
    QVERIFY2(toPipe.exitCode == 0, toPipe.err.constData());
    QVERIFY(!toPipe.out.isEmpty());
    QCOMPARE(toPipe.out, readFile(file));
}

void VkfToolTest::helpForEachCommand_data()
{
    QTest::addColumn<QString>("command");
    for (const char *command : {"make", "info", "preview", "sheet", "c-array"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void VkfToolTest::helpForEachCommand()
{
    QFETCH(QString, command);
    const ToolRun run = runTool({command, "--help"});
    QCOMPARE(run.exitCode, 0);
    // Help that was asked for goes to standard output with exit code 0, unlike the messages about
    // errors.
    QVERIFY2(run.out.startsWith(("Usage: vkftool " + command + ' ').toUtf8()), run.out.constData());
    QVERIFY(run.out.contains("--help"));
}

void VkfToolTest::runsWithoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The environment of the test run may itself choose a platform for Qt. With that and both
    // display variables gone, the tool has to manage without help from outside.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const QString png = path(QStringLiteral("no-display.png"));
    const ToolRun run = runTool({"preview", knownFilePath(), "--text", "A", "-o", png}, environment);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // A warning of Qt about a missing display would also fail the test here.
    QVERIFY(run.err.isEmpty());
    // No --scale is given, so this also fixes the default of 4: a picture of 976 x 272.
    QCOMPARE(readPng(png).size(), QSize(244 * 4, 68 * 4));
}

namespace {

// Removes files by their bytes, which QTemporaryDir cannot name.
struct RemovedByBytes
{
    QList<QByteArray> names;
    // Also runs when a failed check returns early from the test. The object is declared after the
    // temporary folder and so destroyed before it, which lets the folder be empty of these names
    // when it is removed. Names that were not created are passed over, as the result of unlink is
    // not used.
    ~RemovedByBytes()
    {
        for (const QByteArray &name : names)
            ::unlink(name.constData());
    }
};

} // namespace

void VkfToolTest::namesKeepTheirBytes()
{
    // Qt's file names would take both as "\xef\xbf\xbd.vkf".
    QTemporaryDir work;
    const QByteArray folder = QFile::encodeName(work.path()) + '/';
    const QByteArray ff = folder + "\xff.vkf";
    const QByteArray fe = folder + "\xfe.vkf";
    const RemovedByBytes made{{ff, fe, folder + "\xfe.png", folder + "\x80.h"}};
    // The two files get different ranges, 94 and 168 codes, so that their size and their end show
    // later which of them was opened.
    for (const QByteArray &name : {ff, fe}) {
        const ToolRun made = runToolWithBytes({"make", "--font", "DejaVu Sans", "--size", "8", "--range",
                                               name == ff ? "32-126" : "32-200", "-o", name});
        QVERIFY2(made.exitCode == 0, made.err.constData());
    }
    // The word struct is needed, because stat is the name of a function as well.
    struct stat info {};
    // No file may exist under the replacement character's name. If both names had been converted,
    // the second run would have overwritten the first one's file there.
    QCOMPARE(::stat((folder + "\xef\xbf\xbd.vkf").constData(), &info), -1);
    QCOMPARE(::stat(ff.constData(), &info), 0);
    const qint64 sizeOfFf = info.st_size;
    QCOMPARE(::stat(fe.constData(), &info), 0);
    QVERIFY(info.st_size > sizeOfFf);

    // Each read by its own name, which is shown with its byte escaped.
    const ToolRun info200 = runToolWithBytes({"info", "--json", fe});
    QVERIFY2(info200.exitCode == 0, info200.err.constData());
    QCOMPARE(QJsonDocument::fromJson(info200.out).object()["range"].toObject()["end"].toInt(), 200);
    const ToolRun plain = runToolWithBytes({"info", ff});
    QVERIFY2(plain.out.startsWith("File:         " + folder + "\\xff.vkf\n"), plain.out.constData());

    // Pictures and headers under such names too.
    QCOMPARE(runToolWithBytes({"sheet", ff, "-o", folder + "\xfe.png"}).exitCode, 0);
    QCOMPARE(runToolWithBytes({"c-array", fe, "--name", "font", "-o", folder + "\x80.h"}).exitCode, 0);
    QCOMPARE(::stat((folder + "\xfe.png").constData(), &info), 0);
    QCOMPARE(::stat((folder + "\x80.h").constData(), &info), 0);

    // A name that is not there is not found under another.
    const ToolRun missing = runToolWithBytes({"info", folder + "\xfd.vkf"});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.contains("\\xfd.vkf for reading"), missing.err.constData());
}

void VkfToolTest::namesAreEscaped_data()
{
    QTest::addColumn<QStringList>("arguments"); // FILE stands for a file of the evil name
    QTest::addColumn<bool>("onStandardOutput");

    QTest::newRow("info on the file") << QStringList{"info", "FILE"} << true;
    QTest::newRow("a file that is not there") << QStringList{"info", "FILE.missing"} << false;
    // The path goes through a regular file as if it were a folder, so the output cannot be
    // created, whatever rights the user has.
    QTest::newRow("an output that cannot be made")
        << QStringList{"c-array", knownFilePath(), "-o", "FILE/font.h"} << false;
    QTest::newRow("a C name given") << QStringList{"c-array", knownFilePath(), "--name", "EVIL", "-o",
                                                   path(QStringLiteral("evil.h"))}
                                    << false;
    QTest::newRow("a command") << QStringList{"EVIL"} << false;
}

// A name or text given can hold what a terminal takes as its commands:
// clearing the screen, setting the window's title.
void VkfToolTest::namesAreEscaped()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, onStandardOutput);

    // The text holds an escape sequence that clears the screen, one that sets a title and ends
    // with the bell, and the one-character control introducer U+009B. It contains no slash, so it
    // can serve as a file name.
    const QString evil = QStringLiteral("\x1b[2J\x1b]0;pwned\x07\u009b6n");
    const QByteArray shown("\\x1b[2J\\x1b]0;pwned\\x07\\x9b6n");
    const QString file = path(evil + QStringLiteral(".vkf"));
    QVERIFY(writeFile(file, knownFile()));
    // The words are replaced inside longer arguments too, so FILE.missing and FILE/font.h become
    // paths that start with the file's name.
    for (QString &argument : arguments) {
        argument.replace(QLatin1String("FILE"), file);
        argument.replace(QLatin1String("EVIL"), evil);
    }
    const ToolRun run = runTool(arguments);
    QVERIFY(run.exitCode >= 0);
    // The column has two meanings: where the name is expected to appear, and whether the command
    // succeeds. Just the row that succeeds prints the name on standard output.
    QCOMPARE(run.exitCode == 0, onStandardOutput);
    QVERIFY2(printable(run.out), run.out.toHex().constData());
    QVERIFY2(printable(run.err), run.err.toHex().constData());
    // That the output is printable would also hold if the name were dropped, so the escaped form
    // has to be found as well.
    QVERIFY2((onStandardOutput ? run.out : run.err).contains(shown), (run.out + run.err).constData());
}

void VkfToolTest::streamsAndDevices_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QByteArray>("reason");

    const QByteArray cut = "is truncated: its header announces 2029 bytes, but it has only 2028.";
    QTest::newRow("a device of endless zeros")
        << "device" << QByteArray("/dev/zero is not a font file: it does not begin with \"VKFT\".");
    // The figure is the header and 65535 records of the largest cell: 149 + 65535 * 32515 =
    // 2130870674. It bounds the reading of a stream that does not end, here one that starts with a
    // complete and valid file.
    QTest::newRow("a file, then endless zeros")
        << "endless" << QByteArray("/dev/stdin is not a font file: it goes on past 2130870674 bytes");
    QTest::newRow("a FIFO of a cut file") << "fifo" << cut;
    QTest::newRow("a pipe of a cut file") << "pipe" << cut;
}

// Read once, as far as the format allows, and refused with the figures of
// the bytes read: a FIFO read again waits for ever, a pipe gives nothing.
void VkfToolTest::streamsAndDevices()
{
    QFETCH(QString, feed);
    QFETCH(QByteArray, reason);

    QTemporaryDir work;
    const QString cut = work.filePath(QStringLiteral("cut.vkf"));
    QVERIFY(writeFile(cut, knownFile().left(2028)));
    ToolRun run;
    if (feed == QLatin1String("device")) {
        run = runTool({"info", "/dev/zero"}, QProcessEnvironment::systemEnvironment(), {}, 30000);
    } else if (feed == QLatin1String("endless")) {
        // The exit code of a pipeline is that of its last command, so the tool's own code comes
        // back. Once the tool stops reading, cat ends with a broken pipe.
        run = runThroughShell(QStringLiteral("cat \"$1\" /dev/zero | \"$0\" info /dev/stdin"),
                              {knownFilePath()});
    } else if (feed == QLatin1String("pipe")) {
        run = runThroughShell(QStringLiteral("cat \"$1\" | \"$0\" info /dev/stdin"), {cut});
    } else {
        const QString fifo = work.filePath(QStringLiteral("fifo.vkf"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QProcess writer;
        // Opening a FIFO waits until the other end is opened too, so the writer has to be started,
        // without waiting for it, before the tool. The word sh fills $0, which makes the cut file
        // $1 and the FIFO $2.
        writer.start(QStringLiteral("/bin/sh"), {"-c", "cat \"$1\" > \"$2\"", "sh", cut, fifo});
        run = runTool({"info", fifo}, QProcessEnvironment::systemEnvironment(), {}, 30000);
        // If the tool did not open the FIFO, the writer is still waiting for a reader and would
        // not end by itself.
        if (writer.state() != QProcess::NotRunning)
            writer.kill();
        writer.waitForFinished();
        // In this row the sentence begins with a path that is known only now. The table gives the
        // part after it, which the pipe shares.
        reason.prepend(QFile::encodeName(fifo) + ' ');
    }
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.count('\n') == 1 && run.err.contains(reason), run.err.constData());
    QVERIFY(run.out.isEmpty());
}

void VkfToolTest::outOfMemoryIsOneSentence()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer needs more address space than the limit leaves");
#endif
    // A header announcing the longest file, whose records a pipe would bring.
    QByteArray header = knownFile().left(149);
    // 65503 codes, 32 up to 65535, with records of 32515 bytes announce 2129830194 bytes, about
    // four times the memory allowed below. The pipe brings 249 of them, so the failure has to come
    // from the announced size and not from the data.
    header[6] = char(255);
    header[7] = char(255);
    putU16(header, 10, 65535);
    const QString file = path(QStringLiteral("announces-the-most.vkf"));
    QVERIFY(writeFile(file, header + QByteArray(100, 'x')));
    // The limit is set in the shell's process and handed down to the programs it starts. It is 512
    // MiB of address space, and the hard limit is left as it was.
    const ToolRun run = runThroughShell(QStringLiteral("cat \"$1\" | \"$0\" info /dev/stdin"), {file}, [] {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = rlim_t(512) << 20;
        setrlimit(RLIMIT_AS, &limit);
    });
    QCOMPARE(run.exitCode, 1);
    // The whole of standard error is compared, so a second line, for instance from an exception
    // that was not caught, would fail the test.
    QCOMPARE(run.err, QByteArray("vkftool info: There is not enough memory to read /dev/stdin.\n"));
}

void VkfToolTest::cArrayRefusesLargeFiles_data()
{
    QTest::addColumn<bool>("force");
    QTest::newRow("refused") << false;
    QTest::newRow("given --force") << true;
}

// A large, sparse file takes little disk, its header six times its length.
void VkfToolTest::cArrayRefusesLargeFiles()
{
    QFETCH(bool, force);
    QByteArray header = knownFile().left(149);
    header[6] = char(255);
    header[7] = char(255);
    // 516 records of 32515 bytes and the header make 16777889, while 515 would give 16745374 and
    // stay under the limit of 16777216. This is the shortest file of this cell size that is
    // refused.
    putU16(header, 10, 32 + 516); // 16777889 bytes, just over 16 MiB
    QTemporaryDir work;
    const QString large = work.filePath(QStringLiteral("large.vkf"));
    QVERIFY(writeFile(large, header));
    QFile file(large);
    QVERIFY(file.resize(16777889));
    const QString out = work.filePath(QStringLiteral("large.h"));

    QStringList arguments{"c-array", large, "-o", out};
    if (force)
        arguments << "--force";
    const ToolRun run = runTool(arguments);
    if (!force) {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("16777889 bytes long, more than the 16 MiB (16777216 bytes)")
                     && run.err.contains("--force"),
                 run.err.constData());
        QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList{"large.vkf"});
        return;
    }
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QFile text(out);
    QVERIFY(text.open(QIODevice::ReadOnly));
    // A byte takes five characters such as 0x00, with its comma and a space or a line end after
    // it, so the text has more than 100 million characters. Its length is checked without loading
    // it, and just the beginning is read.
    QVERIFY(text.size() > 6 * 16777889);
    QVERIFY(text.read(4096).contains("#define LARGE_LENGTH 16777889u"));
}

// A rename is on disk only once its folder is: without that sync a power
// cut after a save that succeeded brings the old file back.
void VkfToolTest::savingSyncsTheFolder()
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed");
    QTemporaryDir work;
    // With symbolic links resolved, the path equals the one the tracer prints for an open folder.
    // Otherwise a linked temporary folder would make the search below fail.
    const QString folder = QFileInfo(work.path()).canonicalFilePath();
    const QString target = folder + QStringLiteral("/synced.vkf");
    QVERIFY(writeFile(target, "an earlier file"));
    const QString log = folder + QStringLiteral("/trace");
    // LeakSanitizer, where the tool has it, cannot run under a tracer.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Options already set are kept and the new one is added behind them, separated by a colon.
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + QStringLiteral(":detect_leaks=0"));
    // The tracer follows threads and child processes (-f), prints the path behind each file
    // descriptor (-y) and logs just the calls for syncing and renaming. They go to a file of their
    // own, apart from the tool's messages.
    const ToolRun run = runProgram(strace, {"-f", "-y", "-qq", "-e", "trace=fsync,rename,renameat,renameat2",
                                            "-o", log, VKFTOOL_PATH, "make", "--font", "DejaVu Sans",
                                            "--size", "8", "--range", "32-126", "-o", target},
                                   environment);
    // Without a log the tracer itself could not work, which says nothing about the tool. If there
    // is a log, a failing exit code counts as a failure.
    if (run.exitCode != 0 && !QFile::exists(log))
        QSKIP("strace cannot trace here");
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QList<QByteArray> calls = readFile(log).split('\n');
    qsizetype renamed = -1;
    // Looks for the first rename with the target as its last argument, which the closing quote and
    // bracket after the name show. A call that moved the old file away from that name would not
    // match.
    for (qsizetype i = 0; i < calls.size() && renamed < 0; ++i) {
        if (calls.at(i).contains("rename") && calls.at(i).contains("synced.vkf\")"))
            renamed = i;
    }
    QVERIFY2(renamed >= 0, readFile(log).constData());
    // The path is escaped because it goes into a pattern. As the closing bracket must follow it
    // directly, the sync of a file inside the folder does not match.
    const QRegularExpression folderSync(QStringLiteral("fsync\\(\\d+<%1>\\)")
                                            .arg(QRegularExpression::escape(folder)));
    bool synced = false;
    // The search starts behind the rename, since a sync of the folder made earlier could not have
    // covered it.
    for (qsizetype i = renamed + 1; i < calls.size(); ++i)
        synced = synced || folderSync.match(QString::fromUtf8(calls.at(i))).hasMatch();
    QVERIFY2(synced, readFile(log).constData());
}

// Supplies main with the application object that the editor's widgets need. The class with
// Q_OBJECT is defined in a source file, so the code moc generates for it has to be included below,
// after the class.
QTEST_MAIN(VkfToolTest)
#include "tst_vkftool.moc"
