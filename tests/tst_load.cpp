/*
 * Loads font files into the editor window and checks what the window then holds, or that a refused
 * file leaves it as it was. A test gets its file either by saving from a second window or by
 * building a header and records with the vkf helpers. It writes the file to a temporary directory,
 * passes the path to loadThroughDialog, and compares the window's controls, its FontDocument and
 * sometimes the character table with the expected values. MainWindowAccess gives the tests the
 * controls and the document, and ErrorWindowWatch lets one test look at the window while an error
 * is being shown.
 */
#include "ui_mainwindow.h"

#include "tests/support/editorstate.h"
#include "core/fontfile/vkfformat.h"
#include "tests/support/fontfiles.h"
#include "tests/support/windowaccess.h"
#include "tests/support/testutil.h"
#include "core/render/glyph.h"

#include <QErrorMessage>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// Gives the gray value a pixel has after a save and a load: its color is reduced to an ink level,
// and that level is turned back into gray. Expected images have to pass through this, because the
// file does not keep the original colors.
int readBack(QRgb pixel)
{
    return vkf::grayForInk(vkf::inkLevel(pixel));
}

// Runs a check of the window's state whenever an error window opens.
class ErrorWindowWatch : public QObject
{
public:
    // The filter sits on the application object, so it sees events for widgets the test has no
    // pointer to, such as the error window. Qt removes the filter when this object is destroyed,
    // so the watch has to stay in scope for the whole load.
    explicit ErrorWindowWatch(std::function<void()> check) : onShow(std::move(check))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The check runs while the Show event is being delivered, before the window handles it, so
        // it sees the editor's state at exactly that moment.
        if (event->type() == QEvent::Show && qobject_cast<QErrorMessage *>(watched))
            onShow();
        // False passes the event on, so the error window still opens normally.
        return false;
    }

private:
    std::function<void()> onShow;
};

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data, or once if
// there is none. The class has no fields, and each test builds its own windows and temporary
// directory, so the tests do not depend on their order.
class LoadTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void mergeWithoutAntialiasing();
    void refused_data();
    void refused();
    void range_data();
    void range();
    void pointSizeOfTheCharacters();
    void rejectedDescription();
    void emptyRange();
    void pointSizeAboveTheLimit_data();
    void pointSizeAboveTheLimit();
    void familyNotInstalled();
    void fontRecordOfACodeTheFontLacks();
};

void LoadTest::roundTrip_data()
{
    // These columns come first, so the values of a row must be given in the same order: the saved
    // settings, then the target's family and size.
    addSettingsColumns();
    QTest::addColumn<QString>("targetFamily");
    QTest::addColumn<int>("targetSize");

    const QString sans = QStringLiteral("DejaVu Sans");
    QTest::newRow("trims on all sides, other size")
            << 32 << 126 << true << false << true << true << true << QList<int>{1, 2, 1, 2} << 2
            << 1 << sans << 12;
    QTest::newRow("no trims, merge, other range")
            << 120 << 170 << true << true << false << false << false << QList<int>{0, 0, 0, 0}
            << 0 << 3 << sans << 8;
    // Same size and range in a font of a narrower cell: nothing but the load
    // itself measures the loaded font before the characters are fitted.
    QTest::newRow("into a narrower font")
            << 32 << 126 << false << false << false << true << false << QList<int>{0, 1, 0, 1}
            << 1 << 0 << QStringLiteral("DejaVu Sans Mono") << 8;
}

void LoadTest::roundTrip()
{
    const SavedSettings settings = fetchSettings();
    QFETCH(QString, targetFamily);
    QFETCH(int, targetSize);

    auto source = makeDejaVuWindow(8);
    MainWindowAccess src(*source);
    applySettings(src.ui(), settings);
    const int w = src.document().maxCharWidth();
    const int h = src.document().maxCharHeight();
    // The end of the range is exclusive, so the last code is end - 1. For 32 to 126 the codes are
    // 32, 37 and 125, which covers both edges of the range and a character inside it.
    const QList<int> codes{settings.start, settings.start + 5, settings.end - 1};
    for (int i = 0; i < codes.size(); ++i)
        makeCustom(src.document(), codes[i], patternImage(w, h, i), 2 + i);
    // Taken from the source window before the save, as the state the target's controls must reach.
    const QStringList saved = controlsOf(*source);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("font.vkf"));
    saveThroughDialog(*source, path);

    auto target = makeDejaVuWindow(targetSize);
    MainWindowAccess dst(*target);
    FontDocument &loaded = dst.document();
    if (targetFamily != QLatin1String("DejaVu Sans"))
        loaded.chooseFont(bookFont(targetFamily, targetSize), false);
    // A custom character the load has to discard. Code 40 is not among the saved codes in any row,
    // so if it survived, the custom count below would be too high.
    makeCustom(loaded, 40, patternImage(loaded.maxCharWidth(), loaded.maxCharHeight(), 9), 1);
    // Makes sure the row tests what it claims to: if the other font's cell were not narrower,
    // keeping the old measurements could go unnoticed.
    if (targetFamily != QLatin1String("DejaVu Sans"))
        QVERIFY(loaded.maxCharWidth() < w);
    const int selected = dst.selectedChar();

    // A load must reach listeners as one change, however many settings, characters and font
    // properties it replaces.
    QSignalSpy changes(&loaded, &FontDocument::changed);
    loadThroughDialog(*target, path);
    QCOMPARE(changes.count(), 1);

    QCOMPARE(controlsOf(*target), saved);
    QCOMPARE(loaded.currentFont().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(loaded.currentFont().pointSize(), 8);
    QCOMPARE(loaded.maxCharWidth(), w);
    QCOMPARE(loaded.maxCharHeight(), h);
    // A selection the loaded range lacks moves to its first character.
    int expectedSelection = selected;
    if (selected < settings.start || selected >= settings.end) {
        expectedSelection = settings.start;
        // The first code of the range may have no glyph in the font, so the expected selection
        // moves up to the first code that has one.
        while (!fontHas(dejaVuSans(8), expectedSelection))
            ++expectedSelection;
    }
    QCOMPARE(dst.selectedChar(), expectedSelection);
    QCOMPARE(loaded.chars().customCount(), codes.size());
    const QList<int> &trims = settings.trims;
    // The trims are ordered top, bottom, left, right. With {1, 2, 1, 2} a cell of width w keeps w
    // - 1 - 2 columns, starting at x = 1.
    const int cellWidth = w - trims[2] - trims[3];
    for (int i = 0; i < codes.size(); ++i) {
        const CharEntry &entry = loaded.charAt(codes[i]);
        QVERIFY(entry.custom());
        // A proportional font keeps the width given to the character, here 2, 3 or 4, but no more
        // than the trimmed cell holds. Without that option each character is as wide as the
        // trimmed cell.
        QCOMPARE(entry.width, settings.options.proportional ? qMin(2 + i, cellWidth) : cellWidth);
        const QImage original = patternImage(w, h, i);
        const QImage &image = entry.image;
        // The image comes back in the full cell size although the trimmed borders were not stored.
        QCOMPARE(image.size(), QSize(w, h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool kept = x >= trims[2] && x < w - trims[3] && y >= trims[0]
                                  && y < h - trims[1];
                // Pixels inside the trims return at their quantized gray. Those in the trimmed
                // borders are lost in the save and come back white, whatever the pattern had
                // there.
                const int gray = kept ? readBack(original.pixel(x, y)) : 255;
                QCOMPARE(image.pixel(x, y), qRgb(gray, gray, gray));
            }
        }
    }
}

void LoadTest::mergeWithoutAntialiasing()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    // Everything the file should switch off is switched on first, so a load that left these boxes
    // alone would fail.
    in.ui().antialiasCB->setChecked(true);
    in.ui().mergeAACB->setChecked(true);
    in.ui().darkenCB->setChecked(true);

    vkf::FontFileHeader h = dejaVuHeader(32, 126);
    // Merge and sharpen are set without the antialias bit they depend on. The load must clear and
    // disable both boxes, while the independent proportional bit still takes effect.
    h.options = vkf::MergeBit | vkf::SharpenBit | vkf::ProportionalBit;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("merge.vkf"));
    QVERIFY(writeFile(path, fileAsSaved(h)));
    loadThroughDialog(*window, path);

    Ui_MainWindow &ui = in.ui();
    QVERIFY(!ui.antialiasCB->isChecked());
    QVERIFY(!ui.mergeAACB->isChecked());
    QVERIFY(!ui.mergeAACB->isEnabled());
    QVERIFY(!ui.darkenCB->isChecked());
    QVERIFY(!ui.darkenCB->isEnabled());
    QVERIFY(ui.proportionalCB->isChecked());
}

void LoadTest::refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    const QString invalid = QStringLiteral("Could not read file. Font file is invalid, or wrong version.");
    // Unlike editedWindow() in every setting, so that a partial load shows.
    vkf::FontFileHeader h = dejaVuHeader(32, 126);
    h.options = vkf::AntialiasBit | vkf::ProportionalBit | vkf::CenterBit;
    h.trimLeft = 1;
    h.spaceRight = 3;
    const QByteArray valid = emptyFile(h);

    QTest::newRow("cannot open") << QStringLiteral("socket") << QByteArray()
                                 << QStringLiteral("Could not open the specified file for reading.");
    // The described sentence first, then the file and the reason.
    const auto refused = [&invalid](const QString &reason) {
        // The file name is part of the expected text, so refused() has to write its file under
        // exactly this name.
        return invalid + QStringLiteral("\nrefused.vkf ") + reason;
    };
    const QString announced = QString::number(valid.size());
    QTest::newRow("empty") << QStringLiteral("file") << QByteArray()
                           << refused("is not a font file: it has 0 bytes, fewer than the 149 of a header.");
    // One byte short of a full header, the largest size that still fails this check.
    QTest::newRow("shorter than the header")
        << QStringLiteral("file") << valid.left(148)
        << refused("is not a font file: it has 148 bytes, fewer than the 149 of a header.");
    QByteArray magic = valid;
    magic[0] = 'W';
    QTest::newRow("wrong magic") << QStringLiteral("file") << magic
                                 << refused("is not a font file: it does not begin with \"VKFT\".");
    QByteArray version = valid;
    // The version is the byte right after the four magic bytes. The magic stays intact, so the
    // file gets past that check and is refused for its version.
    version[4] = 104;
    QTest::newRow("wrong version")
        << QStringLiteral("file") << version
        << refused("is a font file of version 104, but only version 105 can be read.");
    QTest::newRow("truncated records")
        << QStringLiteral("file") << valid.left(valid.size() - 1)
        << refused(QStringLiteral("is truncated: its header announces %1 bytes, but it has only %2.")
                       .arg(announced, QString::number(valid.size() - 1)));
    // The Start box begins at 32: the next save would drop the codes below.
    vkf::FontFileHeader control = h;
    control.startChar = 0;
    QByteArray belowFirstCode = emptyFile(control);
    // A record begins with its status byte. Five records past the header is code 5 when the range
    // starts at 0, so the file holds a custom character among the control codes.
    belowFirstCode[vkf::HeaderSize + 5 * control.recordSize()] = char(vkf::StatusCustom);
    QTest::newRow("codes below 32")
        << QStringLiteral("file") << belowFirstCode
        << refused("holds codes from 0 on, but those below 32 are control characters, which the "
                   "editor cannot keep: they would be lost at its next save.");
    // The header is complete and valid here, so the refusal has to come from comparing the
    // announced size with the real one.
    QTest::newRow("header alone, records announced")
        << QStringLiteral("file") << valid.left(149)
        << refused(QStringLiteral("is truncated: its header announces %1 bytes, but it has only 149.")
                       .arg(announced));
}

void LoadTest::refused()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);

    auto window = editedWindow();
    // The window already has edits and undo steps, so a refusal that cleared or replaced any of
    // them would show in the comparison after the load.
    const EditorState before = stateOf(*window);
    const FontDocument &document = MainWindowAccess(*window).document();
    const int steps = document.history()->count();
    QVERIFY(document.canUndo());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refused.vkf"));
    int socketFd = -1;
    if (kind == QLatin1String("socket")) {
        // Exists for the dialog, but cannot be opened as a file, even by root.
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socketFd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        // The strict comparison leaves room for a terminating zero, which is already there because
        // the address is zero-initialized.
        QVERIFY(size_t(native.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    } else {
        QVERIFY(writeFile(path, bytes));
    }

    loadThroughDialog(*window, path, message);
    if (socketFd >= 0)
        ::close(socketFd);

    const EditorState after = stateOf(*window);
    QCOMPARE(after.controls, before.controls);
    QCOMPARE(after.window, before.window); // the font among them
    QCOMPARE(after.table, before.table);
    QCOMPARE(differenceOf(before, after), QString());
    // The same number of steps means the failed load neither added an undo step nor cleared the
    // history.
    QCOMPARE(document.history()->count(), steps);
    QVERIFY(document.canUndo());
    QVERIFY(document.isModified());
    // The path of a refused file must not become the document's file name.
    QCOMPARE(document.fileName(), QString());
}

void LoadTest::range_data()
{
    QTest::addColumn<int>("currentStart");
    QTest::addColumn<int>("currentEnd");
    QTest::addColumn<int>("fileStart");
    QTest::addColumn<int>("fileEnd");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    // The rows place the file's range above, at the edge of, across and below the window's current
    // one. If the new start were checked against the old end, a file from 200 to 300 loaded over
    // 32 to 126 would end up with a wrong start.
    QTest::newRow("above the current range") << 32 << 126 << 200 << 300 << 200 << 300;
    QTest::newRow("starting at the current end") << 32 << 126 << 126 << 200 << 126 << 200;
    QTest::newRow("overlapping the current range") << 32 << 126 << 100 << 300 << 100 << 300;
    QTest::newRow("below the current range") << 400 << 500 << 200 << 300 << 200 << 300;
    QTest::newRow("far below") << 1000 << 1100 << 32 << 126 << 32 << 126;
    // The spin boxes' own correction decides an inverted range.
    QTest::newRow("inverted") << 32 << 126 << 300 << 200 << 199 << 200;
}

void LoadTest::range()
{
    QFETCH(int, currentStart);
    QFETCH(int, currentEnd);
    QFETCH(int, fileStart);
    QFETCH(int, fileEnd);
    QFETCH(int, start);
    QFETCH(int, end);

    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    setRange(in.ui(), currentStart, currentEnd);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("range.vkf"));
    QVERIFY(writeFile(path, fileAsSaved(dejaVuHeader(fileStart, fileEnd))));
    loadThroughDialog(*window, path);

    QCOMPARE(in.ui().startSB->value(), start);
    QCOMPARE(in.ui().endSB->value(), end);
    // The table must be rebuilt for the new range too, not just the two boxes. For a start of 200
    // the first cell reads "200 (0x00c8)".
    const QTableWidgetItem *first = in.ui().charListTW->item(0, 0);
    QVERIFY(first);
    QCOMPARE(first->text(), QStringLiteral("%1 (0x%2)").arg(start).arg(start, 4, 16, QLatin1Char('0')));
}

void LoadTest::pointSizeOfTheCharacters()
{
    // A font chosen at 11 points, then drawn at the 8 the size box is set to.
    auto source = makeDejaVuWindow(8);
    MainWindowAccess src(*source);
    src.document().chooseFont(dejaVuSans(11), false);
    src.ui().fontSizeSB->setValue(8);
    src.ui().antialiasCB->setChecked(true);
    src.ui().proportionalCB->setChecked(true);
    src.ui().TrimTopSB->setValue(1);
    // A reference, not a copy: the cell compared after the load is the source document's current
    // one.
    const FontDocument &saved = src.document();
    makeCustom(src.document(), 66, patternImage(saved.maxCharWidth(), saved.maxCharHeight(), 4), 3);

    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.vkf"));
    const QString second = dir.filePath(QStringLiteral("second.vkf"));
    saveThroughDialog(*source, first);

    auto target = makeDejaVuWindow(8);
    MainWindowAccess dst(*target);
    // Moves the target away from 8, so that finding 8 after the load proves the size came from the
    // file.
    dst.ui().fontSizeSB->setValue(14);
    loadThroughDialog(*target, first);
    QCOMPARE(dst.ui().fontSizeSB->value(), 8);
    QCOMPARE(dst.document().currentFont().pointSize(), 8);
    QCOMPARE(dst.document().cell(), saved.cell());

    saveThroughDialog(*target, second);
    const QByteArray bytes = readFile(first);
    // More than the 149 bytes of a header means there are records to compare. It also keeps two
    // failed, empty reads from passing as equal.
    QVERIFY(bytes.size() > 149);
    // Saving what was just loaded must reproduce the file byte for byte. Hex makes a mismatch
    // readable in the test output.
    QCOMPARE(readFile(second).toHex(), bytes.toHex());
}

void LoadTest::rejectedDescription()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    FontDocument &document = in.document();
    makeCustom(document, 40, patternImage(document.maxCharWidth(), document.maxCharHeight(), 1), 3);
    const QString font = document.currentFont().toString();

    // A description cut at 128 bytes in its third field.
    const QByteArray description = QByteArray(123, 'F') + ",8,-1";
    QCOMPARE(description.size(), 128);
    QFont probe;
    // The test depends on Qt refusing this description. If it were accepted, the path for an
    // unusable font would not be taken.
    QVERIFY(!probe.fromString(QString::fromLatin1(description)));

    vkf::FontFileHeader h;
    h.cellWidth = 5;
    h.cellHeight = 7;
    h.startChar = 200;
    h.endChar = 205;
    h.options = vkf::AntialiasBit | vkf::ProportionalBit | vkf::CenterBit;
    h.fontDescription = description;
    h.trimTop = 1;
    h.trimLeft = 1;
    h.spaceRight = 1;
    h.spaceBelow = 2;
    QByteArray file = vkf::encodeHeader(h);
    // One status for each code from 200 to 204. With no font to render them, the three nonzero
    // ones must all become custom characters, whichever status they had, and the two zeros stay
    // empty.
    const QList<int> statuses{0, 1, 3, 2, 0};
    QList<QImage> cells;
    for (int i = 0; i < statuses.size(); ++i) {
        cells << patternImage(5, 7, i);
        if (statuses[i] == 0)
            vkf::appendEmptyRecord(file, 5, 7);
        else
            vkf::appendRecord(file, quint8(statuses[i]), quint8(i + 1), cells[i], 0, 0, 5, 7);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unknown.vkf"));
    QVERIFY(writeFile(path, file));

    // Told once the file is in: the window already shows it.
    QString shownAtError;
    // The lambda writes to shownAtError and reads the window and document by reference, so all of
    // them are declared before the watch and outlive it.
    const ErrorWindowWatch watch([&] {
        shownAtError = QStringLiteral("%1-%2, %3 custom")
                           .arg(in.ui().startSB->value())
                           .arg(in.ui().endSB->value())
                           .arg(document.chars().customCount());
    });
    loadThroughDialog(*window, path,
                      QStringLiteral("Could not re-open original font style. All characters will be custom characters."));
    // This also fails if no error window opened, since the string would still be empty.
    QCOMPARE(shownAtError, QStringLiteral("200-205, 3 custom"));

    // The window keeps the font and size it had, while the range, options, trims and spacing below
    // come from the file.
    QCOMPARE(document.currentFont().toString(), font);
    Ui_MainWindow &ui = in.ui();
    QCOMPARE(ui.fontSizeSB->value(), 8);
    QCOMPARE(ui.startSB->value(), 200);
    QCOMPARE(ui.endSB->value(), 205);
    QVERIFY(ui.antialiasCB->isChecked());
    QVERIFY(ui.proportionalCB->isChecked());
    QVERIFY(!ui.mergeAACB->isChecked());
    QVERIFY(!ui.darkenCB->isChecked());
    QVERIFY(ui.centerCB->isChecked());
    QCOMPARE(ui.TrimTopSB->value(), 1);
    QCOMPARE(ui.TrimBottomSB->value(), 0);
    QCOMPARE(ui.TrimLeftSB->value(), 1);
    QCOMPARE(ui.TrimRightSB->value(), 0);
    QCOMPARE(ui.spaceRightSB->value(), 1);
    QCOMPARE(ui.spaceBelowSB->value(), 2);

    // The custom character set before the load is gone, which leaves the three from the file.
    QVERIFY(!document.charAt(40).custom());
    QCOMPARE(document.chars().customCount(), 3);
    const int w = document.maxCharWidth();
    const int hgt = document.maxCharHeight();
    QVERIFY(w > 0 && hgt > 0);
    for (int i = 0; i < statuses.size(); ++i) {
        const CharEntry &entry = document.charAt(200 + i);
        QCOMPARE(entry.custom(), statuses[i] != 0);
        if (!entry.custom())
            continue;
        // The stored widths are kept: 2, 3 and 4 for codes 201, 202 and 203.
        QCOMPARE(entry.width, i + 1);
        // The record's cell at the trims' offset, white around it, then
        // fitted to the cell of the current font.
        QImage built(6, 8, QImage::Format_RGB32);
        built.fill(Qt::white);
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 5; ++x) {
                const int gray = readBack(cells[i].pixel(x, y));
                built.setPixel(x + 1, y + 1, qRgb(gray, gray, gray));
            }
        }
        const QImage &image = entry.image;
        QCOMPARE(image.size(), QSize(w, hgt));
        for (int y = 0; y < hgt; ++y) {
            for (int x = 0; x < w; ++x) {
                // Where the current font's cell is larger than the built image the rest is white,
                // and where it is smaller the surplus is cut off, because the loop covers just the
                // current cell.
                const QRgb want = built.valid(x, y) ? built.pixel(x, y) : qRgb(255, 255, 255);
                QCOMPARE(image.pixel(x, y), want);
            }
        }
    }
}

void LoadTest::emptyRange()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    FontDocument &document = in.document();
    makeCustom(document, 65, patternImage(document.maxCharWidth(), document.maxCharHeight(), 1), 3);

    // Start equals end, so the header announces no records at all.
    vkf::FontFileHeader h = dejaVuHeader(300, 300);
    h.cellWidth = 3;
    h.cellHeight = 3;
    h.options = vkf::AntialiasBit | vkf::SharpenBit;
    h.trimBottom = 1;
    h.trimRight = 1;
    h.spaceBelow = 5;
    // Bytes after the header that would read as a custom record of 300.
    const QByteArray file = vkf::encodeHeader(h) + QByteArray::fromHex("03027200571060");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.vkf"));
    QVERIFY(writeFile(path, file));
    loadThroughDialog(*window, path);

    Ui_MainWindow &ui = in.ui();
    QCOMPARE(ui.endSB->value(), 300);
    // The boxes cannot show an empty range: the end stays at 300 and the start falls to 299, one
    // code the file has no record for.
    QCOMPARE(ui.startSB->value(), 299);
    QVERIFY(ui.antialiasCB->isChecked());
    QVERIFY(ui.darkenCB->isChecked());
    QVERIFY(!ui.proportionalCB->isChecked());
    QCOMPARE(ui.TrimBottomSB->value(), 1);
    QCOMPARE(ui.TrimRightSB->value(), 1);
    QCOMPARE(ui.spaceBelowSB->value(), 5);
    // Zero shows two things: the earlier custom character 65 was dropped, and the bytes after the
    // header were not read as a record, even though the boxes now span one code.
    QCOMPARE(document.chars().customCount(), 0);
}

void LoadTest::pointSizeAboveTheLimit_data()
{
    QTest::addColumn<int>("startSize");
    QTest::newRow("from 8") << 8;
    // The spin box already shows the limit: only the load itself measures.
    QTest::newRow("from 99") << 99;
}

void LoadTest::pointSizeAboveTheLimit()
{
    QFETCH(int, startSize);
    // A window opened directly at 99 points supplies the cell that a limited load has to match.
    auto reference = makeDejaVuWindow(99);
    MainWindowAccess at99(*reference);
    const QSize cell99 = at99.document().cell();
    // If the cells at 120 and 99 points were equal, measuring at the wrong size could not be
    // detected.
    QVERIFY(expectedCell(dejaVuSans(120), 120, 32, 126, false) != cell99);

    vkf::FontFileHeader h = dejaVuHeader(32, 126);
    h.fontDescription = vkf::descriptionField(dejaVuSans(120).toString());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.vkf"));
    QVERIFY(writeFile(path, fileAsSaved(h)));
    auto window = makeDejaVuWindow(startSize);
    MainWindowAccess in(*window);
    loadThroughDialog(*window, path);

    QCOMPARE(in.ui().fontSizeSB->value(), 99);
    // The cell must be measured at the size the box was limited to, not at the 120 points named in
    // the file.
    QCOMPARE(in.document().cell(), cell99);
}

void LoadTest::familyNotInstalled()
{
    const QString family = QStringLiteral("No Such Family Vkf");
    // The test means nothing if the machine happens to have a family of this name.
    QVERIFY(!QFontDatabase::families().contains(family));
    vkf::FontFileHeader h = dejaVuHeader(65, 130);
    h.fontDescription = vkf::descriptionField(QFont(family, 11).toString());
    h.options = vkf::AntialiasBit;
    QByteArray file = vkf::encodeHeader(h);
    // The first record, code 65, is the only custom one. Records follow one another in code order
    // without gaps, so codes without a glyph need an empty record as well.
    vkf::appendRecord(file, vkf::StatusCustom, 4, patternImage(8, 9, 1), 0, 0, 8, 9);
    // The rest as a save with the font that stands in would have them.
    const QFont standIn(family, 11);
    for (int code = 66; code < 130; ++code) {
        if (fontHas(standIn, code))
            vkf::appendRecord(file, vkf::StatusFromFont, 8, patternImage(8, 9, code), 0, 0, 8, 9);
        else
            vkf::appendEmptyRecord(file, 8, 9);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("substitute.vkf"));
    QVERIFY(writeFile(path, file));

    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    // No message is expected: a missing family is not an error, unlike a description Qt cannot
    // parse.
    loadThroughDialog(*window, path);

    const FontDocument &document = in.document();
    // The document keeps the requested family name although another font does the drawing.
    QCOMPARE(document.currentFont().family(), family);
    QCOMPARE(in.ui().fontSizeSB->value(), 11);
    QCOMPARE(in.ui().startSB->value(), 65);
    QVERIFY(in.ui().antialiasCB->isChecked());
    // The records marked as coming from the font must not turn into custom characters just because
    // a substitute renders them.
    QCOMPARE(document.chars().customCount(), 1);
    QVERIFY(document.charAt(65).custom());
    QCOMPARE(document.charAt(65).width, 4);
    // The substitute renders the rest.
    QVERIFY(fontHas(document.currentFont(), 'B'));
    const TableCell *b = cellOfCode(in.ui().charListTW, 'B');
    QVERIFY(b);
    QVERIFY(!b->missing);
    QCOMPARE(b->text(), QStringLiteral("B"));
    QVERIFY(document.maxCharWidth() > 0 && document.maxCharHeight() > 0);
}

void LoadTest::fontRecordOfACodeTheFontLacks()
{
    const int lacked = 0x80;
    const int had = 'z';
    // Both assumptions about the font are checked first, as the file below is built on them.
    QVERIFY(!fontHas(dejaVuSans(8), lacked));
    QVERIFY(fontHas(dejaVuSans(8), had));

    // Pixels in both records: a loader that took them would show it. The
    // others as a save would have them.
    const vkf::FontFileHeader h = dejaVuHeader(120, 136);
    QByteArray file = vkf::encodeHeader(h);
    for (int code = 120; code < 136; ++code) {
        // The lacked code gets a from-font record on purpose, although the font has no glyph for
        // it. The other codes without a glyph get an empty one.
        if (code == lacked || fontHas(dejaVuSans(8), code))
            vkf::appendRecord(file, vkf::StatusFromFont, 8, patternImage(8, 9, code), 0, 0, 8, 9);
        else
            vkf::appendEmptyRecord(file, 8, 9);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lacked.vkf"));
    QVERIFY(writeFile(path, file));

    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    loadThroughDialog(*window, path);

    // The pixels stored in from-font records are ignored, so none of them becomes a custom
    // character.
    QCOMPARE(in.document().chars().customCount(), 0);
    const QTableWidget *table = in.ui().charListTW;
    const TableCell *missing = cellOfCode(table, lacked);
    QVERIFY(missing);
    // The font decides, not the record's status: a code it cannot draw is listed as missing even
    // though the file marks it as drawn from the font.
    QCOMPARE(missing->text(), QStringLiteral("NA"));
    QVERIFY(missing->missing);
    const TableCell *present = cellOfCode(table, had);
    QVERIFY(present);
    QCOMPARE(present->text(), QStringLiteral("z"));
    QVERIFY(!present->missing);
}

// Supplies main() with the application object that the windows and the event filter need. The moc
// output is included after it because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(LoadTest)
#include "tst_load.moc"
