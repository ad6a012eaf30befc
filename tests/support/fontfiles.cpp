/*
 * Saves and loads through a window's real file dialog, and builds font file bytes for tests to
 * load or compare. Both dialog functions queue their answers in the order the dialogs appear, run
 * the window's action, and then check that no dialog was unexpected and no answer was left over.
 * The byte builders start from an encoded header and append one record for each code, in code
 * order.
 */
#include "tests/support/fontfiles.h"

#include "tests/support/dialoganswerer.h"
#include "tests/support/testfonts.h"
#include "tests/support/windowaccess.h"

#include <QtTest>

namespace {
// The one file dialog the save or the load opened, as the window opens it.
void checkFileDialog(const DialogAnswerer &answers, MainWindow &window, const QString &caption,
                     QFileDialog::AcceptMode mode)
{
    // A failed QCOMPARE returns from this helper, so first() below is reached only with exactly
    // one entry.
    QCOMPARE(answers.fileDialogs().size(), 1);
    const DialogAnswerer::FileDialogInfo &info = answers.fileDialogs().first();
    QCOMPARE(info.title, caption);
    // The load offers bitmap fonts to import too, after the font files.
    QStringList filters{QStringLiteral("Font Files(*.vkf)")};
    if (mode == QFileDialog::AcceptOpen)
        filters << QStringLiteral("Bitmap fonts (*.bdf *.pcf *.pcf.gz)");
    QCOMPARE(info.nameFilters, filters);
    QCOMPARE(info.parent.data(), static_cast<QWidget *>(&window));
    QCOMPARE(info.acceptMode, mode);
}
} // namespace

void saveThroughDialog(MainWindow &window, const QString &path, bool replace)
{
    DialogAnswerer answers;
    answers.acceptFile(path);
    // The question appears while the file dialog is being accepted, so its answer is queued after
    // the path.
    if (replace)
        answers.pressButton(QMessageBox::Yes);
    MainWindowAccess(window).exportToFile();
    QVERIFY2(answers.unexpected().isEmpty(),
             qPrintable(answers.unexpected().join(", ") + " / " + answers.errorTexts().join(", ")));
    QCOMPARE(answers.unexpected(), QStringList());
    // An answer left over means that an expected dialog did not open, such as the question when
    // replace is set.
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.errorTexts(), QStringList());
    checkFileDialog(answers, window, QStringLiteral("Destination File"), QFileDialog::AcceptSave);
}

void loadThroughDialog(MainWindow &window, const QString &path, const QString &error)
{
    DialogAnswerer answers;
    answers.acceptFile(path);
    // Unsaved changes are given up for the load.
    if (window.isModified())
        answers.pressButton(QMessageBox::Discard);
    // Null means that no error is expected; an empty text that is not null still expects an error
    // window.
    if (!error.isNull())
        answers.closeError();
    MainWindowAccess(window).loadFromFile();
    QVERIFY2(answers.unexpected().isEmpty(),
             qPrintable(answers.unexpected().join(", ") + " / " + answers.errorTexts().join(", ")));
    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.errorTexts(), error.isNull() ? QStringList() : QStringList(error));
    // Never the error window's "show this message again" box: it would keep nothing.
    QCOMPARE(answers.errorsOfferingAgain(), error.isNull() ? QList<bool>() : QList<bool>{false});
    checkFileDialog(answers, window, QStringLiteral("Load Font File"), QFileDialog::AcceptOpen);
}

QByteArray emptyFile(const vkf::FontFileHeader &header)
{
    QByteArray file = vkf::encodeHeader(header);
    for (int i = 0; i < header.codeCount(); ++i)
        vkf::appendEmptyRecord(file, header.cellWidth, header.cellHeight);
    return file;
}

QByteArray fileAsSaved(const vkf::FontFileHeader &header)
{
    QFont font;
    font.fromString(header.description());
    // An image with a side of 0 would be null, so each side is at least 1. The records still get
    // the cell size of the header.
    QImage white(qMax(1, int(header.cellWidth)), qMax(1, int(header.cellHeight)), QImage::Format_RGB32);
    white.fill(Qt::white);
    QByteArray file = vkf::encodeHeader(header);
    for (int code = header.startChar; code < header.startChar + header.codeCount(); ++code) {
        // The installed font decides here, so the bytes depend on the glyphs it has on this
        // machine.
        if (fontHas(font, code))
            vkf::appendRecord(file, vkf::StatusFromFont, header.cellWidth, white, 0, 0,
                              header.cellWidth, header.cellHeight);
        else
            vkf::appendEmptyRecord(file, header.cellWidth, header.cellHeight);
    }
    return file;
}

// The codes are stored in 16 bits and must lie in 0..65535; 65536 would become 0.
vkf::FontFileHeader dejaVuHeader(int start, int end)
{
    vkf::FontFileHeader h;
    h.cellWidth = 8;
    h.cellHeight = 9;
    h.startChar = quint16(start);
    h.endChar = quint16(end);
    h.fontDescription = vkf::descriptionField(dejaVuSans(8).toString());
    return h;
}
