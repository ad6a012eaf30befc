/*
 * Turns text that is typed, pasted, read from a file or taken from the preview into a set of
 * codes, and shows what the document's font has of them and what cell, screen grid and file length
 * would result. Text edits, and document changes while the window is visible, start one timer that
 * runs refresh(), which rebuilds the set and the figures from scratch. applySet() refreshes once
 * more before it hands the set to the document. Glyph sizes are kept between refreshes for one
 * font, size and anti-aliasing; cellOfSet() renews them and must run before anything reads
 * presence. placeGlyph() is a separate path that makes a cell picture from a font or an image and
 * gives it to the document.
 */
#include "app/charactersetwindow.h"

#include "app/waitcursor.h"
#include "core/document/fontdocument.h"
#include "core/document/glyphplacement.h"
#include "core/fontfile/filepath.h"
#include "core/lcd/lcdlayout.h"
#include "core/lcd/screenlayout.h"
#include "core/render/cellmeasure.h"
#include "core/render/glyph.h"
#include "core/render/installedfamily.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A set's text is short; a longer file is no set's text.
constexpr qint64 MaxTextFileBytes = qint64(64) << 20;

// The values are compared with the current index of sourceBox, so their order must match the order
// in which the constructor adds its items.
enum Source { ThisFont, OtherFont, ImageFile };

// "1 241 766": the digits in groups of three, as the README writes them.
QString grouped(qint64 number)
{
    QString digits = QString::number(number);
    // Works from the right so that an inserted space leaves the positions still to come unmoved:
    // 1241766 gets one at 4, then at 1. With three digits or fewer the loop does not run.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(' '));
    return digits;
}

// Gives a code in decimal and in hex padded to four digits, so 32 reads "32 (0x0020)".
QString rangeEnd(int code)
{
    return QStringLiteral("%1 (0x%2)").arg(code).arg(code, 4, 16, QLatin1Char('0'));
}

// The code a source field names: one character, U+XXXX or 0xXX.
bool sourceCode(const QString &text, int *code)
{
    // Counted in code points, not UTF-16 units: U+1F600 is one character here, and is then turned
    // down for lying above 0xFFFE instead of being mistaken for two.
    const QList<uint> characters = text.toUcs4();
    // A single character stands for itself, so "5" means the digit five (0x35) and not code 5. A
    // lone space falls through to the pattern and fails there; it has to be written U+0020.
    if (characters.size() == 1 && !text.trimmed().isEmpty()) {
        *code = int(characters.first());
        // The code is stored even when the answer is false, so a caller must look at the result
        // before using it.
        return *code <= 0xFFFE;
    }
    // Four hex digits at most keep the number within 0xFFFF, so the conversion cannot overflow.
    // The pattern is built once and shared by later calls.
    static const QRegularExpression named(QStringLiteral("^(?:U\\+|0x)([0-9A-Fa-f]{1,4})$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = named.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    *code = match.captured(1).toInt(nullptr, 16);
    // With four digits at most, FFFF is the one value this still turns down.
    return *code <= 0xFFFE;
}

} // namespace

// The document pointer is kept and not owned. The order in the body matters: each widget has to
// exist before a method that touches it is called or can be reached by a signal.
CharacterSetWindow::CharacterSetWindow(FontDocument *document, std::function<QString()> previewText,
                                       QWidget *parent)
    : QWidget(parent, Qt::Window), document(document), previewText(std::move(previewText))
{
    setWindowTitle(tr("Character Set"));

    // Keystrokes that arrive together are figured once.
    refreshTimer = new QTimer(this);
    refreshTimer->setSingleShot(true);
    // A zero interval fires once control is back in the event loop. Starting the timer again while
    // it waits restarts the same one, so several changes in a row end in a single refresh().
    refreshTimer->setInterval(0);
    connect(refreshTimer, &QTimer::timeout, this, &CharacterSetWindow::refresh);

    textEdit = new QPlainTextEdit(this);
    textEdit->setObjectName(QStringLiteral("charSetTextTE"));
    textEdit->setPlaceholderText(tr("Type or paste the texts your device shows"));
    textEdit->setMaximumHeight(textEdit->fontMetrics().lineSpacing() * 6);
    connect(textEdit, &QPlainTextEdit::textChanged, this, &CharacterSetWindow::scheduleRefresh);

    auto *fileButton = new QPushButton(tr("From &File..."), this);
    fileButton->setObjectName(QStringLiteral("charSetFromFilePB"));
    connect(fileButton, &QPushButton::clicked, this, &CharacterSetWindow::chooseTextFile);
    auto *previewButton = new QPushButton(tr("From the Screen &Preview"), this);
    previewButton->setObjectName(QStringLiteral("charSetFromPreviewPB"));
    // The member must be named through this, because the constructor's parameter of the same name
    // hides it and has already been moved from.
    connect(previewButton, &QPushButton::clicked, this,
            [this] { textEdit->setPlainText(this->previewText()); });

    summaryLabel = new QLabel(this);
    summaryLabel->setObjectName(QStringLiteral("charSetSummaryL"));
    summaryLabel->setWordWrap(true);
    lackingList = new QListWidget(this);
    lackingList->setObjectName(QStringLiteral("charSetLackingLW"));
    lackingList->setMaximumHeight(textEdit->fontMetrics().lineSpacing() * 5);
    unfitLabel = new QLabel(this);
    unfitLabel->setObjectName(QStringLiteral("charSetUnfitL"));
    unfitLabel->setWordWrap(true);
    unfitLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rangeLabel = new QLabel(this);
    rangeLabel->setObjectName(QStringLiteral("charSetRangeL"));
    rangeLabel->setWordWrap(true);

    // Makes one right-aligned value label for the cost table below; the object name lets it be
    // found from outside.
    const auto figure = [this](const char *name) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    nowCell = figure("charSetNowCellL");
    nowGrid = figure("charSetNowGridL");
    nowLength = figure("charSetNowLengthL");
    setCell = figure("charSetSetCellL");
    setGrid = figure("charSetSetGridL");
    setLength = figure("charSetSetLengthL");
    auto *costs = new QGridLayout;
    costs->addWidget(new QLabel(tr("Cell"), this), 0, 1, Qt::AlignRight);
    costs->addWidget(new QLabel(tr("On the screen"), this), 0, 2, Qt::AlignRight);
    costs->addWidget(new QLabel(tr("File"), this), 0, 3, Qt::AlignRight);
    costs->addWidget(new QLabel(tr("Now"), this), 1, 0);
    costs->addWidget(nowCell, 1, 1);
    costs->addWidget(nowGrid, 1, 2);
    costs->addWidget(nowLength, 1, 3);
    costs->addWidget(new QLabel(tr("With the set"), this), 2, 0);
    costs->addWidget(setCell, 2, 1);
    costs->addWidget(setGrid, 2, 2);
    costs->addWidget(setLength, 2, 3);

    applyButton = new QPushButton(tr("&Apply the Set"), this);
    applyButton->setObjectName(QStringLiteral("charSetApplyPB"));
    applyButton->setToolTip(tr("The range becomes the smallest that covers the set, and every other "
                               "code of it is left out of the file"));
    connect(applyButton, &QPushButton::clicked, this, &CharacterSetWindow::applySet);

    placedList = new QListWidget(this);
    placedList->setObjectName(QStringLiteral("charSetPlacedLW"));
    placedList->setMaximumHeight(textEdit->fontMetrics().lineSpacing() * 6);
    slotBox = new QSpinBox(this);
    slotBox->setObjectName(QStringLiteral("charSetSlotSB"));
    // Only the display is hexadecimal: value() still gives a plain int, which is what the range
    // checks and the document take.
    slotBox->setDisplayIntegerBase(16);
    slotBox->setPrefix(QStringLiteral("0x"));
    sourceBox = new QComboBox(this);
    sourceBox->setObjectName(QStringLiteral("charSetSourceCB"));
    // Keep these in the order of the Source values; a new entry needs its value at the same place
    // in the enum.
    sourceBox->addItems({tr("This font"), tr("Another font"), tr("An image file")});
    sourceCharEdit = new QLineEdit(this);
    sourceCharEdit->setObjectName(QStringLiteral("charSetSourceCharLE"));
    sourceCharEdit->setPlaceholderText(tr("a character, or U+XXXX"));
    familyBox = new QFontComboBox(this);
    familyBox->setObjectName(QStringLiteral("charSetFamilyCB"));
    imageEdit = new QLineEdit(this);
    imageEdit->setObjectName(QStringLiteral("charSetImageLE"));
    imageButton = new QPushButton(tr("Browse..."), this);
    imageButton->setObjectName(QStringLiteral("charSetImageBrowsePB"));
    connect(imageButton, &QPushButton::clicked, this, &CharacterSetWindow::chooseImage);
    placeButton = new QPushButton(tr("P&lace Glyph"), this);
    placeButton->setObjectName(QStringLiteral("charSetPlacePB"));
    connect(placeButton, &QPushButton::clicked, this, &CharacterSetWindow::placeGlyph);
    // Connected after the items were added, so filling the box does not call the slot. The
    // constructor calls showSourceControls() itself for the first state.
    connect(sourceBox, &QComboBox::currentIndexChanged, this, &CharacterSetWindow::showSourceControls);

    auto *sourceRow = new QHBoxLayout;
    sourceRow->addWidget(slotBox);
    sourceRow->addWidget(new QLabel(tr("from"), this));
    sourceRow->addWidget(sourceBox, 1);
    auto *imageRow = new QHBoxLayout;
    imageRow->addWidget(imageEdit, 1);
    imageRow->addWidget(imageButton);
    auto *placing = new QFormLayout;
    placing->addRow(tr("At code"), sourceRow);
    placing->addRow(tr("Character"), sourceCharEdit);
    placing->addRow(tr("Font"), familyBox);
    placing->addRow(tr("Image"), imageRow);
    auto *placedBox = new QGroupBox(tr("Placed glyphs"), this);
    auto *placedLayout = new QVBoxLayout(placedBox);
    placedLayout->addWidget(placedList);
    placedLayout->addLayout(placing);
    placedLayout->addWidget(placeButton, 0, Qt::AlignRight);

    auto *sources = new QHBoxLayout;
    sources->addWidget(fileButton);
    sources->addWidget(previewButton);
    sources->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(textEdit);
    layout->addLayout(sources);
    layout->addWidget(summaryLabel);
    layout->addWidget(lackingList);
    layout->addWidget(unfitLabel);
    layout->addWidget(rangeLabel);
    layout->addLayout(costs);
    layout->addWidget(applyButton, 0, Qt::AlignRight);
    layout->addWidget(placedBox);

    auto *closeAction = new QAction(tr("Close"), this);
    closeAction->setObjectName(QStringLiteral("charSetCloseAction"));
    closeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    addAction(closeAction);

    // Connected last, when the widgets that documentChanged() updates exist. The three calls below
    // then give the window its first contents without waiting for a signal.
    connect(document, &FontDocument::changed, this, &CharacterSetWindow::documentChanged);
    showSourceControls();
    showSlotRange();
    refresh();
}

// Defined here because the header only forward-declares GlyphPresence and GlyphMeasurer, and the
// unique_ptr members need the complete types to delete them.
CharacterSetWindow::~CharacterSetWindow() = default;

void CharacterSetWindow::scheduleRefresh()
{
    refreshTimer->start();
}

void CharacterSetWindow::documentChanged()
{
    // The codes a glyph can be placed at follow at once; the rest when the
    // window is next drawn, or shown again.
    showSlotRange();
    // Set even while the window is hidden, so that the refresh() run by showEvent() lists the
    // placed glyphs again.
    placedChanged = true;
    if (isVisible())
        scheduleRefresh();
}

// A hidden window skips the refresh for document changes, so what it missed is made up for here.
void CharacterSetWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

// Gives the smallest cell that holds each glyph of the set the font has: glyphs of 5 x 9 and 7 x 8
// give 7 x 9. If the font has none of the codes, or the set is empty, the result stays -1 x -1,
// which showCost() shows as "none".
QSize CharacterSetWindow::cellOfSet(const CharacterSet &codes)
{
    const FontSettings &s = document->settings();
    // The remembered sizes hold for exactly this font, point size and anti-aliasing. When one of
    // them changes, presence, measurer and sizes must be renewed together, or glyphs of the old
    // font would be counted in the new cell. A missing presence marks the first call.
    if (!presence || !(s.font == measuredFont) || s.pointSize != measuredPointSize
        || s.antialias != measuredAntialias) {
        measuredFont = s.font;
        measuredPointSize = s.pointSize;
        measuredAntialias = s.antialias;
        presence = std::make_unique<GlyphPresence>(s.font);
        measurer = std::make_unique<GlyphMeasurer>(s.font, s.pointSize, s.antialias);
        sizes.clear();
    }
    // As measureCell() over a range of only these codes: each code once.
    QSize cell(-1, -1);
    for (int code : codes.codes) {
        // A code the font lacks must not widen the cell, so it is passed over before it is
        // measured.
        if (!presence->has(code))
            continue;
        // Sizes stay in the hash when their character is deleted from the text, so a further
        // keystroke measures just the codes not met before.
        auto known = sizes.constFind(code);
        if (known == sizes.constEnd())
            known = sizes.insert(code, measurer->measure(code));
        cell = cell.expandedTo(*known);
    }
    return cell;
}

// Used for both rows of the table: the present settings with the document's cell, and the wanted
// ones with the cell of the set.
CharacterSetWindow::Cost CharacterSetWindow::costFor(const FontSettings &wanted, QSize cell) const
{
    // As a save lays the cells out and sizes its file.
    Cost cost;
    cost.cell = cell;
    // Layout and length both use the settled settings, not the wanted ones, so that the two
    // figures rest on the same trims.
    const FontSettings settled = settledSettings(wanted, cell);
    const LcdLayout layout = computeLcdLayout(cell.width(), cell.height(), settled.trims,
                                              settled.spaceRight, settled.spaceBelow, settled.center);
    cost.columns = layout.columns;
    cost.rows = layout.rows;
    // The trims come off the cell before the glyph size is counted: a cell 12 wide with 1 trimmed
    // left and 2 right leaves 9. The floor of zero covers trims wider than the cell, and the -1 x
    // -1 cell.
    const int width = qMax(0, cell.width() - settled.trims.left - settled.trims.right);
    const int height = qMax(0, cell.height() - settled.trims.top - settled.trims.bottom);
    // One record is counted for each code of the range, whether the set holds it or not. endChar
    // is exclusive, so 32 to 127 makes 95 records. The count is widened to 64 bits before the
    // multiplication to keep a large range from overflowing, and each side of a record is capped
    // at 255.
    cost.fileLength = vkf::HeaderSize
                      + qint64(qMax(0, settled.endChar - settled.startChar))
                            * vkf::recordSize(qMin(width, 255), qMin(height, 255));
    return cost;
}

void CharacterSetWindow::showCost(const Cost &cost, QLabel *cell, QLabel *grid, QLabel *length)
{
    // The length below is shown in this case too, since header and records are counted even
    // without a cell.
    if (cost.cell.width() <= 0 || cost.cell.height() <= 0) {
        cell->setText(tr("none"));
        grid->setText(tr("nothing shown"));
    } else {
        cell->setText(tr("%1 x %2").arg(cost.cell.width()).arg(cost.cell.height()));
        grid->setText(tr("%1 x %2").arg(cost.columns).arg(cost.rows));
    }
    length->setText(tr("%1 bytes").arg(grouped(cost.fileLength)));
}

void CharacterSetWindow::refresh()
{
    // A direct call does the work a waiting timer would do, so the timer is stopped to avoid doing
    // it twice.
    refreshTimer->stop();
    // Not for every keystroke: the placed glyphs are searched for in the store.
    if (placedChanged) {
        showPlaced();
        placedChanged = false;
    }
    // Kept in a member because applySet() hands this same set to the document.
    set = characterSetOf(textEdit->toPlainText());
    const FontSettings &current = document->settings();
    // Has to come before the loop below: cellOfSet() is what creates presence, and renews it after
    // a change of font.
    const QSize cell = cellOfSet(set);

    const QString family = current.font.family();
    QStringList lacking;
    // Custom characters stay in this list, marked as such, so the summary counts what the font
    // itself has. With 10 codes, 2 of them lacking and one of those custom, it says 8.
    for (int code : set.codes) {
        if (presence->has(code))
            continue;
        // A custom character fills the gap in this file.
        lacking << (document->charAt(code).custom() ? tr("%1, custom here").arg(codeName(uint(code)))
                                                    : codeName(uint(code)));
    }
    if (set.empty())
        summaryLabel->setText(tr("Type or paste the characters your device shows, or take them "
                                 "from a file or the screen preview."));
    else
        summaryLabel->setText(tr("%1; %2 has %3 of them.")
                                  .arg(set.codes.size() == 1
                                           ? tr("1 character")
                                           : tr("%1 characters").arg(set.codes.size()),
                                       family)
                                  .arg(set.codes.size() - lacking.size()));
    // Rebuilt only when it changes: a keystroke seldom changes it.
    QStringList shown;
    for (int row = 0; row < lackingList->count(); ++row)
        shown << lackingList->item(row)->text();
    if (shown != lacking) {
        lackingList->clear();
        lackingList->addItems(lacking);
    }
    lackingList->setVisible(!lacking.isEmpty());

    QStringList unfit;
    // Two reasons are told apart by the code alone: above 0xFFFE, or else a control character.
    for (uint code : set.unfit)
        unfit << (code > 0xFFFE ? tr("%1 (above U+FFFE)").arg(codeName(code))
                                : tr("%1 (a control character)").arg(codeName(code)));
    unfitLabel->setText(unfit.isEmpty() ? QString()
                                        : tr("Not taken, a font file cannot hold them: %1")
                                              .arg(unfit.join(QLatin1String(", "))));
    unfitLabel->setVisible(!unfit.isEmpty());

    // Shown before the test for an empty set, so the present cost is there even with no text.
    showCost(costFor(current, document->cell()), nowCell, nowGrid, nowLength);
    // The rest needs at least one code, as set.codes.last() must not be called on an empty list.
    if (set.empty()) {
        rangeLabel->setText(QString());
        for (QLabel *label : {setCell, setGrid, setLength})
            label->setText(QStringLiteral("-"));
        applyButton->setEnabled(false);
        return;
    }
    // The limits are applied before the range is shown, so the text and the cost describe the
    // range that results and not a narrower one.
    const FontSettings wanted = limitedSettings(withCharacterSet(current, set));
    QString range = tr("The smallest range that covers it: %1 to %2, %3 codes.")
                        .arg(rangeEnd(wanted.startChar), rangeEnd(wanted.endChar - 1))
                        .arg(grouped(wanted.endChar - wanted.startChar));
    // endChar is exclusive, so a range that ends at the set's last code has endChar one above it:
    // for 0x41 that is 0x42. Anything higher means the range was stretched, and the note says so.
    // This relies on the last code of the set being its highest.
    if (wanted.endChar > set.codes.last() + 1)
        range += QLatin1Char(' ') + tr("(A range reaches %1 at the least.)").arg(rangeEnd(wanted.endChar - 1));
    rangeLabel->setText(range);
    showCost(costFor(wanted, cell), setCell, setGrid, setLength);
    // Nothing to apply once the document keeps exactly the set.
    applyButton->setEnabled(settledSettings(wanted, cell) != current);
}

void CharacterSetWindow::showPlaced()
{
    QStringList notes;
    for (int code : document->placedCodes())
        notes << placementNote(code, document->charAt(code).source);
    // Compared with the rows on show, because clearing and refilling an unchanged list would lose
    // its selection and scroll position.
    QStringList shown;
    for (int row = 0; row < placedList->count(); ++row)
        shown << placedList->item(row)->text();
    if (shown == notes)
        return;
    placedList->clear();
    placedList->addItems(notes);
}

void CharacterSetWindow::showSlotRange()
{
    const FontSettings &s = document->settings();
    // slotChosen is tested too, so that the first call picks a code even if the box's initial
    // range happens to match.
    if (slotChosen && slotBox->minimum() == s.startChar && slotBox->maximum() == s.endChar - 1)
        return;
    // Read before setRange(), which moves a value outside the new range to its nearest end. Only
    // the old value tells whether the user's choice survives: 0x41 stays when the range becomes
    // 0x30 to 0x5A, but for 0x61 to 0x7A a free code is looked for instead.
    const int was = slotBox->value();
    slotBox->setRange(s.startChar, s.endChar - 1);
    if (slotChosen && document->inRange(was))
        return;
    slotChosen = true;
    // The first free code: left out, or neither in the font nor custom.
    for (int code = s.startChar; code < s.endChar; ++code) {
        if (document->isLeftOut(code) || document->isMissing(code)) {
            slotBox->setValue(code);
            return;
        }
    }
    // Reached when no code of the range is free; placing a glyph then starts from the first code.
    slotBox->setValue(s.startChar);
}

void CharacterSetWindow::showSourceControls()
{
    // Fields the chosen source does not use are disabled but keep their contents, so switching
    // back brings them up again.
    const int source = sourceBox->currentIndex();
    sourceCharEdit->setEnabled(source != ImageFile);
    familyBox->setEnabled(source == OtherFont);
    imageEdit->setEnabled(source == ImageFile);
    imageButton->setEnabled(source == ImageFile);
}

// The message box is modal and returns once it is dismissed; callers then leave without changing
// anything.
void CharacterSetWindow::refuse(const QString &title, const QString &text)
{
    QMessageBox::warning(this, title, text);
}

// The checks run from opening to size to encoding, and the text box is touched only after the last
// one, so a refusal leaves the present text as it was.
bool CharacterSetWindow::readTextFile(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        refuse(tr("Cannot Read the File"),
               tr("%1 cannot be read: %2.").arg(name, file.errorString()));
        return false;
    }
    // One byte more than the limit is asked for, so a longer file shows itself without being read
    // whole. The limit is 67 108 864 bytes.
    const QByteArray bytes = file.read(MaxTextFileBytes + 1);
    if (bytes.size() > MaxTextFileBytes) {
        refuse(tr("Cannot Read the File"),
               tr("%1 is longer than %2 bytes, more than the text of a character set.")
                   .arg(name, grouped(MaxTextFileBytes)));
        return false;
    }
    uchar byte = 0;
    // A negative offset means that all the bytes are UTF-8. Tested before the conversion, since
    // fromUtf8() would quietly put replacement characters in place of bad bytes, and those would
    // end up in the set.
    const qsizetype offset = vkf::firstNonUtf8Byte(bytes, &byte);
    if (offset >= 0) {
        refuse(tr("Not UTF-8 Text"),
               tr("%1 is not UTF-8 text: the byte 0x%2 at offset %3 is no part of a UTF-8 "
                  "character. Save it as UTF-8 and take it again.")
                   .arg(name)
                   .arg(byte, 2, 16, QLatin1Char('0'))
                   .arg(offset));
        return false;
    }
    QString text = QString::fromUtf8(bytes);
    // The mark some editors put first is no character of the texts.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Replaces the text as a whole; the textChanged signal this raises schedules the refresh, so
    // none is called here.
    textEdit->setPlainText(text);
    return true;
}

void CharacterSetWindow::chooseTextFile()
{
    const QString fileName = QFileDialog::getOpenFileName(
        this, tr("Characters From a Text File"), QString(),
        tr("Text files (*.txt *.c *.h *.cpp *.json *.po *.csv);;All files (*)"));
    // The name is empty when the dialog was cancelled. The result needs no check, as
    // readTextFile() has already told the user of a failure.
    if (!fileName.isEmpty())
        readTextFile(fileName);
}

void CharacterSetWindow::chooseImage()
{
    const QString fileName = QFileDialog::getOpenFileName(
        this, tr("Glyph From an Image"), QString(),
        tr("Images (*.png *.bmp *.gif *.jpg *.jpeg *.pbm *.pgm *.ppm *.xbm *.xpm);;All files (*)"));
    if (!fileName.isEmpty())
        imageEdit->setText(fileName);
}

void CharacterSetWindow::applySet()
{
    // A change of the text may still be waiting on the timer, which would leave the set behind
    // what the box shows. It is read afresh, and may turn out empty.
    refresh();
    if (set.empty())
        return;
    const WaitCursor waiting(this);
    document->applyCharacterSet(set);
}

// Each check that fails shows its reason and returns, and the document is changed in the last line
// alone, so a refused glyph leaves no trace. Both branches must fill picture, width and source
// before that line.
void CharacterSetWindow::placeGlyph()
{
    const int code = slotBox->value();
    const FontSettings &s = document->settings();
    const QSize cell = document->cell();
    const QString title = tr("Cannot Place the Glyph");
    if (!document->inRange(code)) {
        refuse(title, tr("The code 0x%1 lies outside the range %2 to %3.")
                          .arg(code, 2, 16, QLatin1Char('0'))
                          .arg(rangeEnd(s.startChar), rangeEnd(s.endChar - 1)));
        return;
    }
    // The picture is made to the size of the document's cell, so without a cell there is nothing
    // to draw into.
    if (cell.width() <= 0 || cell.height() <= 0) {
        refuse(title, tr("The font has no character in the range, so there is no cell to place "
                         "a glyph in."));
        return;
    }
    QImage picture;
    int width = 0;
    QString source;
    if (sourceBox->currentIndex() == ImageFile) {
        const QString path = imageEdit->text();
        QImageReader reader(path);
        const QImage image = reader.read();
        if (image.isNull()) {
            refuse(title, tr("The image %1 cannot be read: %2.")
                              .arg(QFileInfo(path).fileName(), reader.errorString()));
            return;
        }
        picture = cellPictureOf(image, cell);
        // An image has no width of its own as a character, so it is taken from the ink in the
        // finished cell picture; the font branch measures the glyph instead.
        width = inkedWidth(picture);
        source = QFileInfo(path).fileName();
    } else {
        int from = 0;
        // Codes below the lowest start a range may have are turned down here too, with the same
        // message as text that names no character.
        if (!sourceCode(sourceCharEdit->text(), &from) || from < SettingLimits::MinStart) {
            refuse(title, tr("\"%1\" names no character: give one character, or its code as "
                             "U+20AC.").arg(sourceCharEdit->text()));
            return;
        }
        QFont font = s.font;
        if (sourceBox->currentIndex() == OtherFont) {
            // The font box can be typed into, so its text may name no installed family; an empty
            // answer means just that.
            const QString family = installedFamily(familyBox->currentText().trimmed());
            if (family.isEmpty()) {
                refuse(title, tr("The font family \"%1\" is not installed.")
                                  .arg(familyBox->currentText()));
                return;
            }
            // Built from the family alone, so bold, italic and other traits of the document's font
            // do not carry over.
            font = QFont(family);
        }
        // Done for both sources and before the check below, so that the font tested is the same
        // one that is drawn, measured and named.
        font = recordedFont(font, s.pointSize);
        // Tested before drawing, because Qt may otherwise fill in a missing character from another
        // font.
        if (!GlyphPresence(font).has(from)) {
            refuse(title, tr("%1 has no character %2.").arg(font.family(), codeName(uint(from))));
            return;
        }
        picture = cellPictureOf(font, from, s, cell);
        width = measureGlyph(font, s.pointSize, from, s.antialias).width();
        source = fontSourceName(font, from);
    }
    // Set up after the last refusal, so no message box opens while it is in force; it lasts until
    // the method returns.
    const WaitCursor waiting(this);
    document->placeGlyph(code, picture, width, source);
}
