// The form header is generated per target, so name it here before the window access needs it.
#include "ui_mainwindow.h"

#include "tests/support/windowaccess.h"
#include "tests/support/windowdriving.h"
#include "core/lcd/lcdlayout.h"
#include "core/render/cellmeasure.h"
#include "core/render/glyph.h"
#include "core/render/gray.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The codes of the widest range that the font itself has.
std::vector<int> widestRangeCodes(const QFont &font)
{
    std::vector<int> codes;
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Any);
    for (int code = 32; code < 65535; ++code)
        if (raw.supportsCharacter(uint(code)))
            codes.push_back(code);
    return codes;
}

constexpr int AlignTopLeft = Qt::AlignLeft | Qt::AlignTop;

// The codes whose one-character layout Qt breaks into two lines: drawText
// makes a line feed a line separator, U+2028. U+2029 stays on one line.
const QList<int> LineBreakingCodes{0x000a, 0x2028};

QString oneUnit(int code)
{
    return QString(QChar(char16_t(code)));
}

// A 72 dpi paint device, for asking Qt itself what a layout measures.
QImage device72()
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return image;
}

QFont strategyFont(QFont font, bool aa)
{
    font.setStyleStrategy(aa ? QFont::PreferAntialias : QFont::NoAntialias);
    return font;
}

// The drawing done the plain way, step by step: a fresh font copy, image and
// painter for every character, the sharpen arithmetic written out.
QImage straightforwardGlyph(QFont font, int pointSize, int code, int width, int height, bool aa,
                            bool merge, bool sharpen)
{
    if (width <= 0 || height <= 0)
        return QImage();
    font.setPointSize(pointSize);
    font.setStyleStrategy(aa ? QFont::PreferAntialias : QFont::NoAntialias);
    auto paint = [&](QImage &image, QPainter &painter, const QFont &f) {
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        painter.begin(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(QRect(0, 0, width, height), Qt::white);
        painter.setPen(QColor(Qt::black));
        painter.setFont(f);
        painter.drawText(QRect(0, 0, width, height), AlignTopLeft, oneUnit(code));
    };
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter;
    paint(image, painter, font);
    if (merge) {
        font.setStyleStrategy(QFont::NoAntialias);
        QImage second(width, height, QImage::Format_RGB32);
        QPainter secondPainter;
        paint(second, secondPainter, font);
        painter.setCompositionMode(QPainter::CompositionMode_Darken);
        painter.drawImage(0, 0, second);
        secondPainter.end();
    }
    painter.end();
    if (sharpen) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const float d = float(255 - grayLevel(image.pixel(x, y)));
                const float q = d / 120.0f;
                const int w = int(double(q) * 2.2 * double(d));
                const int v = w <= 255 ? 255 - w : 0;
                image.setPixel(x, y, qRgb(v, v, v));
            }
        }
    }
    return image;
}

QSize straightforwardSize(QFont font, int pointSize, int code, bool aa)
{
    font.setPointSize(pointSize);
    font.setStyleStrategy(aa ? QFont::PreferAntialias : QFont::NoAntialias);
    QImage image = device72();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setFont(font);
    const QRectF box = painter.boundingRect(QRectF(0, 0, 0, 0), AlignTopLeft, oneUnit(code));
    return QSize(qRound(box.width()), qRound(box.height()));
}

// Every pixel distinct, none white, so that moved or lost pixels show.
QImage patternImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    setGlyphResolution(image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(10 + 20 * x, 10 + 30 * y, 100));
    return image;
}

// A document of DejaVu Sans at that size, as choosing the font makes it.
std::unique_ptr<FontDocument> dejaVuDocument(int points)
{
    auto document = std::make_unique<FontDocument>();
    document->chooseFont(dejaVuSans(points), false);
    document->markUnmodified();
    return document;
}

// Sets the range as steps of the document, in an order in which no step
// has to correct the start.
void setRange(FontDocument &document, int start, int end)
{
    document.setField(FontDocument::Field::End, end);
    document.setField(FontDocument::Field::Start, start);
    document.setField(FontDocument::Field::End, end);
}

void setOptions(FontDocument &document, bool aa, bool merge, bool sharpen)
{
    document.setField(FontDocument::Field::Antialias, aa);
    document.setField(FontDocument::Field::Merge, merge);
    document.setField(FontDocument::Field::Sharpen, sharpen);
}

// What the cell depends on: family, point size, anti-aliasing, start, end.
QVariantList cellInputs(const QString &family, int points, bool aa, int start, int end)
{
    return {family, points, aa, start, end};
}

QFont fontOfInputs(const QVariantList &in)
{
    // Of the same point size of its own whatever the inputs: measuring takes
    // the point size given.
    return bookFont(in[0].toString(), 8);
}

QSize expectedCellOf(const QVariantList &in)
{
    return expectedCell(fontOfInputs(in), in[1].toInt(), in[3].toInt(), in[4].toInt(),
                        in[2].toBool());
}

// Sets each input as a step of its own; the font only when it is another.
void applyCellInputs(FontDocument &document, const QVariantList &in)
{
    if (document.currentFont().family() != in[0].toString())
        document.chooseFont(bookFont(in[0].toString(), in[1].toInt()), false);
    document.setPointSize(in[1].toInt());
    document.setField(FontDocument::Field::Antialias, in[2].toBool());
    setRange(document, in[3].toInt(), in[4].toInt());
}

bool onlyBlackAndWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int g = grayLevel(image.pixel(x, y));
            if (g != 0 && g != 255)
                return false;
        }
    return true;
}

bool isBlank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (grayLevel(image.pixel(x, y)) != 255)
                return false;
    return true;
}

// The height of one line of the font at 72 dpi.
qreal lineHeight(QFont font, int pointSize)
{
    font.setPointSize(pointSize);
    const QImage device = device72();
    return QFontMetricsF(font, &device).height();
}

// Runs work in a thread of its own, whose fonts have drawn nothing before.
void inFreshThread(const std::function<void()> &work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    thread->wait();
}

} // namespace

class RenderTest : public QObject
{
    Q_OBJECT

private slots:
    void sharpenCurveOnEveryLevel();
    void sharpenTable_data();
    void sharpenTable();
    void sharpenImageGivesOpaqueGrays();
    void sharpenAfterDrawing_data();
    void sharpenAfterDrawing();
    void customShortCut_data();
    void customShortCut();
    void nonCustomIsDrawn();
    void fontMergingIsNotKept();
    void darkenIsChannelMinimum();
    void inkedAreaBoundsEveryInk_data();
    void inkedAreaBoundsEveryInk();
    void presenceAsTheFaceTells_data();
    void presenceAsTheFaceTells();
    void mergeWithoutAntialiasing();
    void mergeTakesTheDarker();
    void resolution_data();
    void resolution();
    void nonPositiveSize_data();
    void nonPositiveSize();
    void rounding_data();
    void rounding();
    void cellOverRange_data();
    void cellOverRange();
    void cellUsesSpinBoxSize();
    void missingCustomNeverWidens();
    void cellMeasuredAgainAfterChange_data();
    void cellMeasuredAgainAfterChange();
    void resizeChars_data();
    void resizeChars();
    void shrinkThenGrowBringsWhite();
    void resizeWithoutCell();
    void compactGlyph_data();
    void compactGlyph();
    void fittedGrayStaysGray();
    void sizeUpdatedChain();
    void passesMatchPlainPathOverFont_data();
    void passesMatchPlainPathOverFont();
    void preparedOutlinesMatchDrawing_data();
    void preparedOutlinesMatchDrawing();
    void blackAndWhiteWithoutAntialiasing_data();
    void blackAndWhiteWithoutAntialiasing();
    void lineBreaksAreOneLine_data();
    void lineBreaksAreOneLine();
    void wideRangeCell_data();
    void wideRangeCell();
    void outlinesIgnoreEarlierDrawing_data();
    void outlinesIgnoreEarlierDrawing();
    void borrowedOutlinesIgnoreEarlierDrawing();
};

void RenderTest::sharpenCurveOnEveryLevel()
{
    for (int gray = 0; gray < 256; ++gray) {
        const int d = 255 - gray;
        const int w = 11 * d * d / 600;
        const int expected = w <= 255 ? 255 - w : 0;
        QCOMPARE(sharpenedGray(gray), expected);
    }
}

void RenderTest::sharpenTable_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    const int rows[][2] = {{255, 255}, {250, 255}, {240, 251}, {220, 233}, {201, 202},
                           {200, 200}, {199, 198}, {180, 152}, {160, 90},  {150, 53},
                           {140, 13},  {138, 5},   {137, 0},   {0, 0}};
    for (const auto &row : rows)
        QTest::addRow("%d", row[0]) << row[0] << row[1];
}

void RenderTest::sharpenTable()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QCOMPARE(sharpenedGray(before), after);
}

void RenderTest::sharpenImageGivesOpaqueGrays()
{
    // Every level once as a gray, then a few coloured pixels whose gray
    // level, not a channel, must count.
    const QRgb coloured[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                             qRgb(200, 220, 90)};
    QImage image(256 + 4, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y) {
        for (int g = 0; g < 256; ++g)
            image.setPixel(g, y, qRgb(g, g, g));
        for (int i = 0; i < 4; ++i)
            image.setPixel(256 + i, y, coloured[i]);
    }
    const QImage before = image;
    sharpenImage(image);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int v = sharpenedGray(grayLevel(before.pixel(x, y)));
            QCOMPARE(image.pixel(x, y), qRgb(v, v, v));
        }
    }
}

void RenderTest::sharpenAfterDrawing_data()
{
    QTest::addColumn<bool>("aa");
    QTest::addColumn<bool>("merge");
    QTest::newRow("aliased") << false << false;
    QTest::newRow("aliased, merge") << false << true;
    QTest::newRow("anti-aliased") << true << false;
    QTest::newRow("anti-aliased, merge") << true << true;
}

void RenderTest::sharpenAfterDrawing()
{
    QFETCH(bool, aa);
    QFETCH(bool, merge);
    const QFont font = dejaVuSans();
    const QSize cell = measureCell(font, 12, 32, 126, aa);
    bool sawGray = false;
    for (int code : {int('A'), int('g'), int('@'), 0x263A}) {
        const QImage plain = renderGlyph(font, 12, code, cell.width(), cell.height(), aa, merge,
                                         false);
        const QImage sharp = renderGlyph(font, 12, code, cell.width(), cell.height(), aa, merge,
                                         true);
        QCOMPARE(sharp.size(), plain.size());
        QCOMPARE(sharp.format(), QImage::Format_RGB32);
        if (!aa) {
            // Black and white only: the curve keeps both, so nothing changes.
            QVERIFY(onlyBlackAndWhite(plain));
            QCOMPARE(sharp, plain);
            continue;
        }
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                const int g = grayLevel(plain.pixel(x, y));
                sawGray = sawGray || (g != 0 && g != 255);
                const int v = sharpenedGray(g);
                QCOMPARE(sharp.pixel(x, y), qRgb(v, v, v));
            }
    }
    QCOMPARE(sawGray, aa);
}

void RenderTest::customShortCut_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<bool>("noCell"); // else the 10 x 12 cell of DejaVu Sans at 10 points
    QTest::addColumn<bool>("aa");
    QTest::addColumn<bool>("merge");
    QTest::addColumn<bool>("darken");
    QTest::newRow("cell size, all options") << int('A') << QSize(10, 12) << false << true
                                            << true << true;
    QTest::newRow("smaller than the cell") << int('A') << QSize(3, 4) << false << true
                                           << false << true;
    QTest::newRow("larger than the cell") << int('x') << QSize(20, 18) << false << false
                                          << true << false;
    QTest::newRow("no cell") << int('x') << QSize(6, 6) << true << true << true << true;
    QTest::newRow("code the font lacks") << 0x4E00 << QSize(8, 8) << false << false
                                         << false << false;
}

void RenderTest::customShortCut()
{
    QFETCH(int, code);
    QFETCH(QSize, stored);
    QFETCH(bool, noCell);
    QFETCH(bool, aa);
    QFETCH(bool, merge);
    QFETCH(bool, darken);

    auto document = dejaVuDocument(10);
    QCOMPARE(document->cell(), QSize(10, 12));
    // Mid grays would not survive a sharpen pass: they show that none ran.
    QImage image = patternImage(stored.width(), stored.height());
    makeCustom(*document, code, image, 4);
    // An edit after the character became custom, as the pixel editor makes it.
    document->changeChar(code, QStringLiteral("Edit pixels"),
                         [](QImage &picture) { picture.setPixel(0, 0, qRgb(160, 160, 160)); });
    image.setPixel(0, 0, qRgb(160, 160, 160));
    setOptions(*document, aa, merge, darken);
    if (noCell) {
        setRange(*document, 0x4E00, 0x4F00);
        QCOMPARE(document->cell(), QSize(-1, -1));
    }

    const QImage result = document->renderChar(code);
    QCOMPARE(result, image);
    QCOMPARE(result.size(), stored);
    QCOMPARE(document->charAt(code).image, image);
}

void RenderTest::nonCustomIsDrawn()
{
    auto document = dejaVuDocument(10);
    setOptions(*document, true, true, false);
    const int w = document->maxCharWidth();
    const int h = document->maxCharHeight();
    const QImage drawn = document->renderChar('K');
    QCOMPARE(drawn, renderGlyph(dejaVuSans(), 10, 'K', w, h, true, true, false));
    QCOMPARE(drawn, straightforwardGlyph(dejaVuSans(), 10, 'K', w, h, true, true, false));
    QCOMPARE(drawn.dotsPerMeterX(), 2835);
    QCOMPARE(drawn.dotsPerMeterY(), 2835);
}

// The document keeps its font without font merging; the drawing sets a
// whole strategy of its own, so a code the font lacks is still drawn from
// another font.
void RenderTest::fontMergingIsNotKept()
{
    const QFont serif = bookFont(QStringLiteral("DejaVu Serif"), 12);
    int borrowed = -1;
    for (int code = 0x100; code < 0x3000 && borrowed < 0; ++code) {
        if (!fontHas(dejaVuSans(), code) && fontHas(serif, code))
            borrowed = code;
    }
    if (borrowed < 0)
        QSKIP("No installed font has a code that DejaVu Sans lacks");
    auto document = dejaVuDocument(12);
    document->setField(FontDocument::Field::Antialias, 1);
    const int w = document->maxCharWidth();
    const int h = document->maxCharHeight();
    const QImage plain = straightforwardGlyph(dejaVuSans(), 12, borrowed, w, h, true, false, false);
    QImage blank(w, h, QImage::Format_RGB32);
    blank.fill(Qt::white);
    if (plain.convertToFormat(QImage::Format_RGB32) == blank)
        QSKIP("The fallback font draws nothing for the borrowed code");

    QVERIFY(document->currentFont().styleStrategy() & QFont::NoFontMerging);
    // The document shows a code its font lacks as no file would hold it:
    // blank, neither borrowed nor the font's box.
    QCOMPARE(document->renderChar(borrowed), blank);
    QFont unmerged = dejaVuSans();
    unmerged.setStyleStrategy(QFont::NoFontMerging);
    QCOMPARE(renderGlyph(unmerged, 12, borrowed, w, h, true, false, false), plain);
}

void RenderTest::inkedAreaBoundsEveryInk_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QPoint>>("inks");
    QTest::addColumn<QRect>("area");
    QTest::newRow("all white") << QSize(40, 9) << QList<QPoint>{} << QRect();
    QTest::newRow("one pixel") << QSize(40, 9) << QList<QPoint>{{17, 4}} << QRect(17, 4, 1, 1);
    QTest::newRow("corners") << QSize(37, 9) << QList<QPoint>{{0, 0}, {36, 8}} << QRect(0, 0, 37, 9);
    // Ink found late left or right of what the rows above had.
    QTest::newRow("widening rows")
        << QSize(53, 7) << QList<QPoint>{{20, 1}, {21, 2}, {3, 3}, {50, 5}} << QRect(3, 1, 48, 5);
    QTest::newRow("narrower than a block") << QSize(3, 2) << QList<QPoint>{{2, 1}} << QRect(2, 1, 1, 1);
}

void RenderTest::inkedAreaBoundsEveryInk()
{
    QFETCH(QSize, size);
    QFETCH(QList<QPoint>, inks);
    QFETCH(QRect, area);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (const QPoint &at : inks)
        image.setPixel(at, qRgb(254, 255, 255));
    QCOMPARE(inkedArea(image), area);
}

void RenderTest::presenceAsTheFaceTells_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("style");
    QTest::newRow("sans") << QStringLiteral("DejaVu Sans") << QStringLiteral("Book");
    QTest::newRow("serif bold") << QStringLiteral("DejaVu Serif") << QStringLiteral("Bold");
    QTest::newRow("mono") << QStringLiteral("DejaVu Sans Mono") << QStringLiteral("Book");
}

void RenderTest::presenceAsTheFaceTells()
{
    QFETCH(QString, family);
    QFETCH(QString, style);
    QFont font(family, 11);
    font.setStyleName(style);
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Any);
    QVERIFY(raw.isValid());
    // Several threads learn the face's codes at once, each from a
    // presence of its own, as a save's helpers do.
    constexpr int Threads = 4;
    std::vector<std::vector<int>> wrong(Threads);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back(QThread::create([&, t] {
            QFont own = font;
            own.setPointSize(8 + t);
            const GlyphPresence presence(own);
            const QRawFont mine = QRawFont::fromFont(own, QFontDatabase::Any);
            // Each from another end, so that the threads meet in the blocks.
            for (int i = 0; i < 65540; ++i) {
                const int code = t % 2 == 0 ? i : 65539 - i;
                if (presence.has(code) != mine.supportsCharacter(uint(code)))
                    wrong[std::size_t(t)].push_back(code);
            }
        }));
        threads.back()->start();
    }
    for (const auto &thread : threads)
        QVERIFY(thread->wait());
    for (const std::vector<int> &codes : wrong)
        QCOMPARE(codes, std::vector<int>());
}

void RenderTest::darkenIsChannelMinimum()
{
    // The merge's own blending against the painter's, for every pair of
    // channel values.
    QImage under(256, 256, QImage::Format_RGB32);
    QImage over(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            under.setPixel(x, y, qRgb(x, y, x ^ y));
            over.setPixel(x, y, qRgb(y, x, (7 * x + y) & 255));
        }
    QImage painted = under;
    QPainter painter(&painted);
    painter.setCompositionMode(QPainter::CompositionMode_Darken);
    painter.drawImage(0, 0, over);
    painter.end();
    QImage mine = under;
    darkenWith(mine, over);
    QCOMPARE(mine, painted);
}

void RenderTest::mergeWithoutAntialiasing()
{
    const QFont font = dejaVuSans();
    const QSize cell = measureCell(font, 11, 32, 126, false);
    for (int code = 32; code < 126; ++code) {
        const QImage merged = renderGlyph(font, 11, code, cell.width(), cell.height(), false,
                                          true, false);
        const QImage single = renderGlyph(font, 11, code, cell.width(), cell.height(), false,
                                          false, false);
        QVERIFY2(merged == single, qPrintable(oneUnit(code)));
    }
}

void RenderTest::mergeTakesTheDarker()
{
    const QFont font = dejaVuSans();
    const QSize cell = measureCell(font, 11, 32, 126, true);
    int darkened = 0;
    for (int code = 33; code < 126; ++code) {
        const QImage merged = renderGlyph(font, 11, code, cell.width(), cell.height(), true,
                                          true, false);
        const QImage soft = renderGlyph(font, 11, code, cell.width(), cell.height(), true, false,
                                        false);
        const QImage solid = renderGlyph(font, 11, code, cell.width(), cell.height(), false,
                                         false, false);
        for (int y = 0; y < cell.height(); ++y) {
            for (int x = 0; x < cell.width(); ++x) {
                const QRgb a = soft.pixel(x, y);
                const QRgb b = solid.pixel(x, y);
                const QRgb m = merged.pixel(x, y);
                QVERIFY(grayLevel(m) <= grayLevel(a));
                QVERIFY(grayLevel(m) <= grayLevel(b));
                // Each channel the darker of the two drawings.
                QCOMPARE(m, qRgb(qMin(qRed(a), qRed(b)), qMin(qGreen(a), qGreen(b)),
                                 qMin(qBlue(a), qBlue(b))));
                darkened += grayLevel(m) < grayLevel(a) ? 1 : 0;
            }
        }
    }
    QVERIFY(darkened > 0);
}

void RenderTest::resolution_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("aa");
    for (int points : {6, 8, 13, 24, 40}) {
        QTest::addRow("%d pt", points) << points << false;
        QTest::addRow("%d pt, aa", points) << points << true;
    }
}

void RenderTest::resolution()
{
    QFETCH(int, points);
    QFETCH(bool, aa);
    QFont atPoints = strategyFont(dejaVuSans(points), aa);
    QFont atPixels = strategyFont(dejaVuSans(), aa);
    atPixels.setPixelSize(points); // an em of exactly that many pixels
    QImage device = device72();
    const QFontMetricsF onDevice(atPoints, &device);
    const QFontMetricsF inPixels(atPixels);
    QCOMPARE(onDevice.height(), inPixels.height());

    for (int code : {int(' '), int('M'), int('W'), int('g'), int('|'), 0x2014}) {
        const QSize size = measureGlyph(dejaVuSans(), points, code, aa);
        const QRectF box = onDevice.boundingRect(QRectF(0, 0, 0, 0), AlignTopLeft,
                                                 oneUnit(code));
        QCOMPARE(size, QSize(qRound(box.width()), qRound(box.height())));
        const QRectF pixelBox = inPixels.boundingRect(QRectF(0, 0, 0, 0), AlignTopLeft,
                                                      oneUnit(code));
        QCOMPARE(size, QSize(qRound(pixelBox.width()), qRound(pixelBox.height())));
    }

    // The drawing too: the same pixels as a font of that many pixels.
    const QSize cell = measureCell(dejaVuSans(), points, 'A', 'Z' + 1, aa);
    QImage reference(cell, QImage::Format_RGB32);
    QPainter painter(&reference);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(reference.rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.setFont(atPixels);
    painter.drawText(reference.rect(), AlignTopLeft, QStringLiteral("M"));
    painter.end();
    const QImage glyph = renderGlyph(dejaVuSans(), points, 'M', cell.width(), cell.height(), aa,
                                     false, false);
    QCOMPARE(glyph.convertToFormat(QImage::Format_RGB32), reference);
}

void RenderTest::nonPositiveSize_data()
{
    QTest::addColumn<QSize>("size");
    // A range that gives DejaVu Sans 8 that cell, where one does.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("no cell") << QSize(-1, -1) << 0x4E00 << 0x4F00;
    // A combining mark alone has no advance.
    QTest::newRow("zero width") << QSize(0, 9) << 0x300 << 0x301;
    QTest::newRow("zero height") << QSize(10, 0) << -1 << -1;
    QTest::newRow("negative height") << QSize(10, -3) << -1 << -1;
    QTest::newRow("negative width") << QSize(-2, 10) << -1 << -1;
}

void RenderTest::nonPositiveSize()
{
    QFETCH(QSize, size);
    QFETCH(int, start);
    QFETCH(int, end);
    for (bool aa : {false, true}) {
        const QImage image = renderGlyph(dejaVuSans(), 8, 'A', size.width(), size.height(), aa,
                                         true, true);
        QVERIFY(image.isNull());
    }
    GlyphRenderer renderer(dejaVuSans(), 8, size.width(), size.height(), true, true, true);
    QVERIFY(renderer.render('A').isNull());
    QImage null;
    sharpenImage(null);
    QVERIFY(null.isNull());
    if (start < 0)
        return;

    auto document = dejaVuDocument(8);
    setRange(*document, start, end);
    for (bool aa : {false, true}) {
        setOptions(*document, aa, aa, aa);
        QCOMPARE(document->cell(), size);
        QVERIFY(document->renderChar('A').isNull());
    }
}

void RenderTest::rounding_data()
{
    QTest::addColumn<QSizeF>("box");
    QTest::addColumn<QSize>("rounded");
    QTest::newRow("half up") << QSizeF(5.5, 5.4) << QSize(6, 5);
    QTest::newRow("just below half") << QSizeF(5.4999, 11.5001) << QSize(5, 12);
    QTest::newRow("even halves up too") << QSizeF(2.5, 0.5) << QSize(3, 1);
    QTest::newRow("whole") << QSizeF(7, 13) << QSize(7, 13);
    QTest::newRow("empty") << QSizeF(0, 0.2) << QSize(0, 0);
}

void RenderTest::rounding()
{
    QFETCH(QSizeF, box);
    QFETCH(QSize, rounded);
    QCOMPARE(roundedGlyphSize(box), rounded);
}

void RenderTest::cellOverRange_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("aa");
    QTest::addColumn<int>("points");
    QTest::newRow("default range") << 32 << 126 << false << 8;
    QTest::newRow("default range, aa") << 32 << 126 << true << 8;
    QTest::newRow("larger size") << 32 << 126 << true << 17;
    QTest::newRow("with missing codes") << 0x4DC0 << 0x4E40 << true << 12;
    QTest::newRow("one code") << 0x2013 << 0x2014 << false << 10;
    QTest::newRow("none in the font") << 0x4E00 << 0x4F00 << false << 8;
}

void RenderTest::cellOverRange()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, aa);
    QFETCH(int, points);
    auto window = makeDejaVuWindow(points);
    MainWindowAccess access(*window);
    FontDocument &document = access.document();
    setRange(document, start, end);
    document.setField(FontDocument::Field::Antialias, aa);

    const QSize expected = expectedCell(dejaVuSans(), points, start, end, aa);
    QCOMPARE(document.cell(), expected);
    // The table rebuilt for the range shows the wait cursor only meanwhile.
    QCOMPARE(access.ui().charListTW->cursor().shape(), Qt::ArrowCursor);

    const QRawFont raw = QRawFont::fromFont(dejaVuSans(), QFontDatabase::Any);
    bool anyPresent = false;
    for (int code = start; code < end; ++code)
        anyPresent = anyPresent || raw.supportsCharacter(uint(code));
    if (!anyPresent)
        QCOMPARE(expected, QSize(-1, -1));

    // The code at the end of the range is not measured: here it is wider.
    if (start == 0x2013) {
        QVERIFY(raw.supportsCharacter(0x2014u));
        QVERIFY(document.getCharSize(0x2014).width() > expected.width());
    }
}

void RenderTest::cellUsesSpinBoxSize()
{
    // The font's own point size has no say.
    QCOMPARE(measureCell(dejaVuSans(30), 9, 32, 126, false),
             expectedCell(dejaVuSans(), 9, 32, 126, false));
    auto window = makeDejaVuWindow(30);
    MainWindowAccess access(*window);
    access.ui().fontSizeSB->setValue(9);
    QCOMPARE(access.document().currentFont().pointSize(), 9);
    QCOMPARE(access.document().cell(), expectedCell(dejaVuSans(), 9, 32, 126, false));
}

void RenderTest::missingCustomNeverWidens()
{
    auto document = dejaVuDocument(8);
    setRange(*document, 0x4DF0, 0x4E10);
    QVERIFY(!fontHas(dejaVuSans(), 0x4E05));
    const QSize before = document->cell();
    QCOMPARE(before, expectedCell(dejaVuSans(), 8, 0x4DF0, 0x4E10, false));

    makeCustom(*document, 0x4E05, patternImage(120, 90), 100);
    // Measured again, now with the custom character there.
    document->setField(FontDocument::Field::Antialias, 1);
    document->setField(FontDocument::Field::Antialias, 0);
    QCOMPARE(document->cell(), before);
}

void RenderTest::cellMeasuredAgainAfterChange_data()
{
    QTest::addColumn<QVariantList>("before");
    QTest::addColumn<QVariantList>("after");
    const QString sans = QStringLiteral("DejaVu Sans");
    QTest::newRow("point size") << cellInputs(sans, 8, false, 32, 126)
                                << cellInputs(sans, 16, false, 32, 126);
    QTest::newRow("font") << cellInputs(sans, 8, false, 32, 126)
                          << cellInputs(QStringLiteral("DejaVu Sans Mono"), 8, false, 32, 126);
    QTest::newRow("start") << cellInputs(sans, 8, false, 'a', 126)
                           << cellInputs(sans, 8, false, 'x', 126);
    // The em dash at the old end is wider than the en dash.
    QTest::newRow("end") << cellInputs(sans, 8, false, 0x2013, 0x2015)
                         << cellInputs(sans, 8, false, 0x2013, 0x2014);
    // Whether hinting for anti-aliasing changes an advance depends on the
    // rasteriser: take a size where it does here.
    for (int points = 4; points <= 30; ++points) {
        if (expectedCell(dejaVuSans(points), points, 32, 126, true)
            != expectedCell(dejaVuSans(points), points, 32, 126, false)) {
            QTest::newRow("anti-aliasing") << cellInputs(sans, points, false, 32, 126)
                                           << cellInputs(sans, points, true, 32, 126);
            break;
        }
    }
}

// A measurement is kept only while nothing it depends on changes.
void RenderTest::cellMeasuredAgainAfterChange()
{
    QFETCH(QVariantList, before);
    QFETCH(QVariantList, after);
    const QSize first = expectedCellOf(before);
    const QSize second = expectedCellOf(after);
    QVERIFY2(first != second, "the change must change the cell");

    auto document = dejaVuDocument(8);
    applyCellInputs(*document, before);
    QCOMPARE(document->cell(), first);

    applyCellInputs(*document, after);
    QCOMPARE(document->cell(), second);

    // A step that changes nothing the cell depends on keeps it.
    document->setField(FontDocument::Field::Center, 1);
    QCOMPARE(document->cell(), second);
    QCOMPARE(document->measuredCell().size, second);

    applyCellInputs(*document, before);
    QCOMPARE(document->cell(), first);
}

void RenderTest::resizeChars_data()
{
    QTest::addColumn<QSize>("cell");
    QTest::newRow("same") << QSize(6, 5);
    QTest::newRow("shrink") << QSize(4, 3);
    QTest::newRow("grow") << QSize(9, 8);
    QTest::newRow("wider, lower") << QSize(8, 2);
    QTest::newRow("narrower, taller") << QSize(2, 7);
    QTest::newRow("one pixel") << QSize(1, 1);
}

void RenderTest::resizeChars()
{
    QFETCH(QSize, cell);
    // A size step to the 12 point cell, with images that stand to it as a
    // 6 x 5 image to the cell of the row.
    const QSize newCell = expectedCell(dejaVuSans(), 12, 32, 126, false);
    auto document = dejaVuDocument(8);
    const QImage original = patternImage(newCell.width() + 6 - cell.width(),
                                         newCell.height() + 5 - cell.height());
    makeCustom(*document, 'B', original, 3);
    makeCustom(*document, 0x4E00, original, 6);
    const CharEntry untouched = document->charAt('C');

    document->setPointSize(12);
    QCOMPARE(document->cell(), newCell);

    for (int code : {int('B'), 0x4E00}) {
        const CharEntry &entry = document->charAt(code);
        QVERIFY(entry.custom());
        QCOMPARE(entry.width, code == 'B' ? 3 : 6);
        const QImage &fitted = entry.image;
        QCOMPARE(fitted.size(), newCell);
        QCOMPARE(fitted.format(), QImage::Format_RGB32);
        for (int y = 0; y < newCell.height(); ++y)
            for (int x = 0; x < newCell.width(); ++x) {
                const bool kept = x < original.width() && y < original.height();
                QCOMPARE(fitted.pixel(x, y), kept ? original.pixel(x, y) : qRgb(255, 255, 255));
            }
    }
    QVERIFY(!document->charAt('C').custom());
    QVERIFY(document->charAt('C') == untouched);
    QCOMPARE(document->chars().customCount(), 2);
}

void RenderTest::shrinkThenGrowBringsWhite()
{
    auto document = dejaVuDocument(12);
    const QSize big = document->cell();
    const QImage original = patternImage(big.width(), big.height());
    makeCustom(*document, 'B', original, 3);
    document->setPointSize(6);
    const QSize small = document->cell();
    QVERIFY(small.width() < big.width() && small.height() < big.height());
    document->setPointSize(12);

    const QImage &back = document->charAt('B').image;
    QCOMPARE(back.size(), original.size());
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            QCOMPARE(back.pixel(x, y), x < small.width() && y < small.height()
                                           ? original.pixel(x, y)
                                           : qRgb(255, 255, 255));
}

void RenderTest::compactGlyph_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("compacted");

    // Every gray level once, as the drawing and the pixel editor make them.
    QImage levels(16, 16, QImage::Format_RGB32);
    for (int i = 0; i < 256; ++i)
        levels.setPixel(i % 16, i / 16, qRgb(i, i, i));
    QTest::newRow("every gray") << levels << true;
    QImage opaque = levels.convertToFormat(QImage::Format_ARGB32);
    QTest::newRow("opaque ARGB32") << opaque << true;
    QImage fringe = levels;
    fringe.setPixel(3, 4, qRgb(120, 121, 120));
    QTest::newRow("a colour fringe") << fringe << false;
    QImage translucent = opaque;
    translucent.setPixel(0, 0, qRgba(255, 255, 255, 254));
    QTest::newRow("translucent") << translucent << false;
    QTest::newRow("RGB888 kept as it is") << levels.convertToFormat(QImage::Format_RGB888) << false;
}

void RenderTest::compactGlyph()
{
    QFETCH(QImage, image);
    QFETCH(bool, compacted);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);

    const QImage compact = ::compactGlyph(image);
    if (!compacted) {
        QCOMPARE(compact, image);
        return;
    }
    QCOMPARE(compact.format(), QImage::Format_Grayscale8);
    QCOMPARE(compact.dotsPerMeterX(), 2835);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(compact.pixel(x, y), image.pixel(x, y));
}

void RenderTest::fittedGrayStaysGray()
{
    QImage grays(6, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            grays.setPixel(x, y, qRgb(40 * x + 7 * y, 40 * x + 7 * y, 40 * x + 7 * y));
    const QImage gray = ::compactGlyph(grays);
    QCOMPARE(gray.format(), QImage::Format_Grayscale8);
    // Cut at the right, grown at the bottom.
    const QImage fitted = fittedGlyph(gray, 4, 7);
    QCOMPARE(fitted.format(), QImage::Format_Grayscale8);
    QCOMPARE(fitted.size(), QSize(4, 7));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 4; ++x)
            QCOMPARE(fitted.pixel(x, y), y < 5 ? gray.pixel(x, y) : qRgb(255, 255, 255));
}

void RenderTest::resizeWithoutCell()
{
    // A font with none of the range leaves the images as they are; the
    // next real cell fits them from their old pixels.
    auto document = dejaVuDocument(8);
    const QImage original = patternImage(6, 5);
    makeCustom(*document, 'B', original, 3);

    setRange(*document, 0x4E00, 0x4F00);
    QCOMPARE(document->maxCharWidth(), -1);
    document->setPointSize(12); // measures -1 x -1, then refits
    QCOMPARE(document->maxCharHeight(), -1);
    QVERIFY(document->charAt('B').custom());
    QCOMPARE(document->charAt('B').image, original);

    // A combining mark alone: a cell of no width.
    setRange(*document, 0x300, 0x301);
    document->setPointSize(13);
    QCOMPARE(document->maxCharWidth(), 0);
    QVERIFY(document->maxCharHeight() > 0);
    QCOMPARE(document->charAt('B').image, original);

    // 'À' alone at 14 points: 10 x 16.
    setRange(*document, 0xC0, 0xC1);
    document->setPointSize(14);
    QCOMPARE(document->cell(), QSize(10, 16));
    QCOMPARE(document->charAt('B').image.size(), QSize(10, 16));
    QCOMPARE(document->charAt('B').image.pixel(5, 4), original.pixel(5, 4));
}

void RenderTest::sizeUpdatedChain()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    FontDocument &document = access.document();
    const QSize small = document.cell();
    makeCustom(document, 'Q', patternImage(small.width(), small.height()), 5);
    pressCode(access, 'Q');

    for (int points : {20, 6}) {
        ui.fontSizeSB->setValue(points);

        QCOMPARE(document.currentFont().pointSize(), points);
        const QSize cell = expectedCell(dejaVuSans(), points, 32, 126, false);
        QVERIFY(cell != small);
        QCOMPARE(document.cell(), cell);
        // Refitted after the measurement, to the new cell.
        QCOMPARE(document.charAt('Q').image.size(), cell);
        // The views came after: they saw the new cell and the refitted image.
        QCOMPARE(ui.TrimLeftSB->maximum(), maxTrimFor(cell.width()));
        QCOMPARE(ui.TrimTopSB->maximum(), maxTrimFor(cell.height()));
        QCOMPARE(ui.charSizeL->text(), QStringLiteral("%1 x %2").arg(cell.width()).arg(cell.height()));
        QCOMPARE(access.charBox()->minimumSize(), cell * 10);
        QCOMPARE(access.charBox()->pixmap().size(), cell * 10);
    }

    // A trim lowered by the smaller limit is part of the one change that
    // the step reports, by then the cell is measured and refitted.
    ui.fontSizeSB->setValue(20);
    ui.TrimLeftSB->setValue(ui.TrimLeftSB->maximum());
    const QSize cell = expectedCell(dejaVuSans(), 7, 32, 126, false);
    QList<QSize> seenCells;
    QList<QSize> seenImages;
    QList<int> seenTrims;
    const auto watch = connect(&document, &FontDocument::changed, this, [&] {
        seenCells.append(document.cell());
        seenImages.append(document.charAt('Q').image.size());
        seenTrims.append(document.settings().trims.left);
    });
    ui.fontSizeSB->setValue(7);
    disconnect(watch);
    QCOMPARE(seenCells, QList<QSize>{cell});
    QCOMPARE(seenImages, QList<QSize>{cell});
    QCOMPARE(seenTrims, QList<int>{maxTrimFor(cell.width())});
    QCOMPARE(ui.TrimLeftSB->value(), maxTrimFor(cell.width()));
}

void RenderTest::passesMatchPlainPathOverFont_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("points");
    const QString sans = QStringLiteral("DejaVu Sans");
    const QString book = QStringLiteral("Book");
    QTest::newRow("DejaVu Sans 8") << sans << book << 8;
    QTest::newRow("DejaVu Serif 13") << QStringLiteral("DejaVu Serif") << book << 13;
    QTest::newRow("DejaVu Sans Mono 6") << QStringLiteral("DejaVu Sans Mono") << book << 6;
    // Another weight and a slant take other hinting and other advances.
    QTest::newRow("DejaVu Sans Bold 7") << sans << QStringLiteral("Bold") << 7;
    QTest::newRow("DejaVu Sans Oblique 9") << sans << QStringLiteral("Oblique") << 9;
}

void RenderTest::passesMatchPlainPathOverFont()
{
    // The pass renderer and the reused measurer against the plain path, over
    // every glyph the font has in the widest range.
    QFETCH(QString, family);
    QFETCH(QString, style);
    QFETCH(int, points);
    QFont font(family, points);
    font.setStyleName(style);
    // The face asked for, not a stand-in of the family.
    QCOMPARE(QFontInfo(font).styleName(), style);
    std::vector<int> codes = widestRangeCodes(font);
    QVERIFY(codes.size() > 3000);

    for (bool aa : {false, true}) {
        GlyphMeasurer measurer(font, points, aa);
        QSize cell(-1, -1);
        for (int code : codes) {
            const QSize size = measurer.measure(code);
            cell = cell.expandedTo(size);
            // One line instead of Qt's two; lineBreaksAreOneLine has them.
            if (!LineBreakingCodes.contains(code))
                QCOMPARE(size, straightforwardSize(font, points, code, aa));
        }
        QCOMPARE(measureCell(font, points, 32, 65535, aa), cell);
    }

    // Besides the font's own glyphs, characters the line layout treats
    // specially and ones the font lacks, which are drawn from another font.
    const int special[] = {0x00ad, 0x0085, 0x200b, 0x200d, 0x200e, 0x202e, 0x2028,
                           0x2029, 0xfeff, 0xd800, 0x0301, 0x4e00, 0xac00, 0xe000};
    codes.insert(codes.end(), std::begin(special), std::end(special));
    const QSize cell = measureCell(font, points, 32, 65535, true);
    struct Options
    {
        bool aa, merge, sharpen;
    };
    for (const Options o : {Options{true, true, true}, Options{true, false, false},
                            Options{false, false, false}}) {
        GlyphRenderer renderer(font, points, cell.width(), cell.height(), o.aa, o.merge,
                               o.sharpen);
        for (int code : codes) {
            const QImage fast = renderer.render(code);
            if (LineBreakingCodes.contains(code)) {
                QVERIFY(isBlank(fast));
                continue;
            }
            const QImage plain = straightforwardGlyph(font, points, code, cell.width(),
                                                      cell.height(), o.aa, o.merge, o.sharpen);
            if (fast != plain)
                QFAIL(qPrintable(QStringLiteral("code 0x%1, aa %2 merge %3 sharpen %4 differs")
                                     .arg(code, 4, 16, QLatin1Char('0'))
                                     .arg(o.aa).arg(o.merge).arg(o.sharpen)));
            QCOMPARE(fast.dotsPerMeterX(), 2835);
        }
    }
}

void RenderTest::preparedOutlinesMatchDrawing_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("points");
    const QString sans = QStringLiteral("DejaVu Sans");
    const QString book = QStringLiteral("Book");
    // 64 still draws from Qt's glyph cache, where nothing is prepared.
    for (int points : {64, 65, 72, 99})
        QTest::addRow("DejaVu Sans %d", points) << sans << book << points;
    QTest::newRow("DejaVu Serif 99") << QStringLiteral("DejaVu Serif") << book << 99;
    QTest::newRow("DejaVu Sans Oblique 80") << sans << QStringLiteral("Oblique") << 80;
}

// Outlines taken for a batch of codes at once are filled exactly as Qt fills
// a large glyph it draws itself, over every glyph of the widest range and
// the characters drawn otherwise (layout, borrowed glyphs) among them.
void RenderTest::preparedOutlinesMatchDrawing()
{
    QFETCH(QString, family);
    QFETCH(QString, style);
    QFETCH(int, points);
    QFont font(family, points);
    font.setStyleName(style);
    QCOMPARE(QFontInfo(font).styleName(), style);
    std::vector<int> codes = widestRangeCodes(font);
    const int special[] = {0x000a, 0x00ad, 0x0085, 0x200b, 0x200d, 0x202e, 0x2028,
                           0x2029, 0xfeff, 0xd800, 0x0301, 0x4e00, 0xac00, 0xe000};
    codes.insert(codes.begin() + 100, std::begin(special), std::end(special));
    const QSize cell = measureCell(font, points, 32, 65535, true);
    struct Options
    {
        bool aa, merge, sharpen;
    };
    constexpr int Batch = 64;
    for (const Options o : {Options{true, true, true}, Options{true, false, false},
                            Options{false, false, false}, Options{false, true, false}}) {
        GlyphRenderer drawn(font, points, cell.width(), cell.height(), o.aa, o.merge, o.sharpen);
        GlyphRenderer prepared(font, points, cell.width(), cell.height(), o.aa, o.merge,
                               o.sharpen);
        for (std::size_t first = 0; first < codes.size(); first += Batch) {
            const int count = int(qMin<std::size_t>(Batch, codes.size() - first));
            prepared.prepare(codes.data() + first, count);
            for (int i = 0; i < count; ++i) {
                const int code = codes[first + std::size_t(i)];
                if (prepared.render(code) != drawn.render(code))
                    QFAIL(qPrintable(QStringLiteral("code 0x%1, aa %2 merge %3 differs")
                                         .arg(code, 4, 16, QLatin1Char('0'))
                                         .arg(o.aa).arg(o.merge)));
            }
        }
    }
}

void RenderTest::blackAndWhiteWithoutAntialiasing_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    for (const char *family : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"}) {
        // Above 64 pixels Qt fills the outlines as paths instead of taking
        // its glyph cache.
        for (int points : {8, 64, 65, 72, 99})
            QTest::addRow("%s %d", family, points) << QString::fromLatin1(family) << points;
    }
}

// Without anti-aliasing every size is black and white, and the merge lays
// that solid drawing over the anti-aliased one.
void RenderTest::blackAndWhiteWithoutAntialiasing()
{
    QFETCH(QString, family);
    QFETCH(int, points);
    const QFont font = bookFont(family, points);
    const QSize cell = measureCell(font, points, 32, 126, false);
    const int w = cell.width();
    const int h = cell.height();
    bool plainPathGray = false;
    for (int code = 32; code < 126; ++code) {
        const QImage solid = renderGlyph(font, points, code, w, h, false, false, false);
        QVERIFY2(onlyBlackAndWhite(solid), qPrintable(oneUnit(code)));
        const QImage plain = straightforwardGlyph(font, points, code, w, h, false, false, false);
        if (points < 65)
            QCOMPARE(solid, plain);
        plainPathGray = plainPathGray || !onlyBlackAndWhite(plain);

        QImage expectedMerge = renderGlyph(font, points, code, w, h, true, false, false);
        darkenWith(expectedMerge, solid);
        QCOMPARE(renderGlyph(font, points, code, w, h, true, true, false), expectedMerge);
    }
    // The fixture shows the fault: Qt's own hints smooth these sizes.
    if (points >= 65)
        QVERIFY(plainPathGray);
}

void RenderTest::lineBreaksAreOneLine_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("points");
    const QString book = QStringLiteral("Book");
    QTest::newRow("DejaVu Sans 8") << QStringLiteral("DejaVu Sans") << book << 8;
    QTest::newRow("DejaVu Serif 8") << QStringLiteral("DejaVu Serif") << book << 8;
    QTest::newRow("DejaVu Sans Mono 8") << QStringLiteral("DejaVu Sans Mono") << book << 8;
    QTest::newRow("DejaVu Sans 40") << QStringLiteral("DejaVu Sans") << book << 40;
    // A font of other metrics, with neither code of its own.
    QTest::newRow("DejaVu Math TeX Gyre 12")
        << QStringLiteral("DejaVu Math TeX Gyre") << QStringLiteral("Regular") << 12;
}

// Every code of the whole range that Qt's layout breaks into several lines
// is measured as one line and drawn as that line shows it: blank.
void RenderTest::lineBreaksAreOneLine()
{
    QFETCH(QString, family);
    QFETCH(QString, style);
    QFETCH(int, points);
    if (!QFontDatabase::families().contains(family))
        QSKIP("The font is not installed");
    QFont font(family, points);
    font.setStyleName(style);
    const qreal line = lineHeight(font, points);

    QImage device = device72();
    QPainter painter(&device);
    painter.setFont(strategyFont(font, false));
    QList<int> severalLines;
    for (int code = 0; code < CharStoreSize; ++code) {
        const QRectF box = painter.boundingRect(QRectF(0, 0, 0, 0), AlignTopLeft, oneUnit(code));
        if (box.height() > 1.5 * line)
            severalLines << code;
        if (breaksLine(char16_t(code)) != LineBreakingCodes.contains(code))
            QFAIL(qPrintable(QString::number(code, 16)));
    }
    painter.end();
    QCOMPARE(severalLines, LineBreakingCodes);

    for (int code : LineBreakingCodes) {
        for (bool aa : {false, true}) {
            QCOMPARE(measureGlyph(font, points, code, aa), QSize(0, qRound(line)));
            QVERIFY(isBlank(renderGlyph(font, points, code, 30, 60, aa, false, false)));
            QVERIFY(isBlank(renderGlyph(font, points, code, 30, 60, aa, aa, aa)));
        }
    }
}

void RenderTest::wideRangeCell_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QSize>("cell");
    QTest::newRow("below U+2028") << 32 << 0x2028 << QSize(14, 9);
    QTest::newRow("with U+2028") << 32 << 0x2029 << QSize(14, 9);
    QTest::newRow("with U+2029") << 32 << 0x202a << QSize(14, 9);
    QTest::newRow("above both") << 0x202a << 65535 << QSize(14, 9);
    QTest::newRow("widest") << 32 << 65535 << QSize(14, 9);
}

// A line separator in the range no longer doubles the cell.
void RenderTest::wideRangeCell()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QSize, cell);
    auto document = dejaVuDocument(8);
    setRange(*document, start, end);
    QCOMPARE(document->cell(), cell);
}

void RenderTest::outlinesIgnoreEarlierDrawing_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("aa");
    QTest::addColumn<bool>("merge");
    for (int points : {65, 72, 99}) {
        QTest::addRow("%d points, anti-aliased", points) << points << true << false;
        QTest::addRow("%d points, aliased", points) << points << false << false;
        QTest::addRow("%d points, merge", points) << points << true << true;
    }
}

// Above 64 pixels glyphs are filled from their outlines, which what the
// thread drew before (a window's own small text) must not move. A save
// (outlines taken in batches) and each picture alone (Qt's drawText), made
// in a thread that has drawn small text, against both made in a fresh one.
void RenderTest::outlinesIgnoreEarlierDrawing()
{
    QFETCH(int, points);
    QFETCH(bool, aa);
    QFETCH(bool, merge);
    vkf::ExportSettings s;
    s.font = dejaVuSans(points);
    s.font.setStyleStrategy(QFont::NoFontMerging); // as the window and vkftool give it
    s.description = s.font.toString();
    s.pointSize = points;
    s.startChar = 32;
    s.endChar = 127;
    s.antialias = aa;
    s.merge = merge;
    const QSize cell = measureCell(s.font, points, s.startChar, s.endChar, aa);
    s.maxCharWidth = cell.width();
    s.maxCharHeight = cell.height();
    auto pictures = [&] {
        QList<QImage> all;
        for (int code = s.startChar; code < s.endChar; ++code)
            all << renderGlyph(s.font, points, code, cell.width(), cell.height(), aa, merge, false);
        return all;
    };
    // Qt's own outline of a glyph, from a raw font made before the small
    // text is drawn: a new engine of the face would set its transform right.
    const auto outline = [&](const QRawFont &raw) {
        return raw.pathForGlyph(raw.glyphIndexesForString(QStringLiteral("H")).first());
    };

    QByteArray freshFile;
    QList<QImage> freshPictures;
    QPainterPath freshOutline;
    inFreshThread([&] {
        freshFile = vkf::exportFontFile(s, nullptr);
        freshPictures = pictures();
        freshOutline = outline(QRawFont::fromFont(glyphFont(s.font, points, aa)));
    });

    // This thread has drawn the font before, as a window has shown it.
    const QRawFont probe = QRawFont::fromFont(glyphFont(s.font, points, aa));
    vkf::exportFontFile(s, nullptr);
    pictures();
    drawSmallTextAtFraction();
    // The fixture shows the fault: Qt's own outlines have moved.
    QVERIFY(outline(probe) != freshOutline);
    const QByteArray file = vkf::exportFontFile(s, nullptr);
    drawSmallTextAtFraction();
    const QList<QImage> drawn = pictures();

    QCOMPARE(file.size(), freshFile.size());
    QCOMPARE(file.left(vkf::HeaderSize), freshFile.left(vkf::HeaderSize));
    const int recordSize = vkf::exportHeader(s).recordSize();
    QList<int> savedDiffer;
    QList<int> drawnDiffer;
    for (int code = s.startChar; code < s.endChar; ++code) {
        const int i = code - s.startChar;
        const qsizetype at = vkf::HeaderSize + qsizetype(i) * recordSize;
        if (file.mid(at, recordSize) != freshFile.mid(at, recordSize))
            savedDiffer << code;
        if (drawn.at(i) != freshPictures.at(i))
            drawnDiffer << code;
    }
    const auto differing = [](const char *what, const QList<int> &codes) {
        return QStringLiteral("%1 %2 differ, the first of code %3")
            .arg(codes.size()).arg(QLatin1String(what)).arg(codes.value(0));
    };
    QVERIFY2(savedDiffer.isEmpty(), qPrintable(differing("saved records", savedDiffer)));
    QVERIFY2(drawnDiffer.isEmpty(), qPrintable(differing("pictures", drawnDiffer)));
}

// The drawing merges fonts, so a code the font lacks comes from another
// face, whose outlines the thread's earlier drawing moves as well: here
// DejaVu Sans, the face of the small text.
void RenderTest::borrowedOutlinesIgnoreEarlierDrawing()
{
    constexpr int Points = 72;
    const QFont serif = bookFont(QStringLiteral("DejaVu Serif"), Points);
    int borrowed = -1;
    for (int code = 0x100; code < 0x3000 && borrowed < 0; ++code) {
        if (!fontHas(serif, code) && fontHas(dejaVuSans(), code))
            borrowed = code;
    }
    QVERIFY(borrowed > 0);
    QImage device = device72();
    QTextLayout layout(oneUnit(borrowed), glyphFont(serif, Points, true), &device);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QCOMPARE(layout.glyphRuns().size(), 1);
    QCOMPARE(layout.glyphRuns().first().rawFont().familyName(), QStringLiteral("DejaVu Sans"));

    const QSize cell = measureCell(serif, Points, 32, 127, true);
    auto pictures = [&] {
        QList<QImage> both;
        for (bool aa : {true, false})
            both << renderGlyph(serif, Points, borrowed, cell.width(), cell.height(), aa, false, false);
        return both;
    };
    QList<QImage> fresh;
    inFreshThread([&] { fresh = pictures(); });
    QVERIFY(!isBlank(fresh.first()));
    pictures();
    drawSmallTextAtFraction();
    QCOMPARE(pictures(), fresh);
}

QTEST_MAIN(RenderTest)
#include "tst_render.moc"
