// Saving and loading font files from the main window.

#include "app/mainwindow.h"

#include "ui_mainwindow.h"
#include "core/fontfile/customload.h"
#include "core/fontfile/vkfexport.h"
#include "core/fontfile/vkfformat.h"

#include <QErrorMessage>
#include <QFileDialog>

#include <new>

namespace {

QString noMemoryToLoad()
{
    return MainWindow::tr("There is not enough memory to load the font file. The file is not loaded.");
}

} // namespace

void MainWindow::showFileError(const QString &message)
{
    // A new window each time, so "don't show again" has no lasting effect.
    QErrorMessage window(this);
    window.showMessage(message);
    window.exec();
}

vkf::ExportSettings MainWindow::exportSettings() const
{
    vkf::ExportSettings s;
    s.font = currentFont;
    s.description = currentFont.toString();
    s.pointSize = ui->fontSizeSB->value();
    s.startChar = ui->startSB->value();
    s.endChar = ui->endSB->value();
    s.antialias = ui->antialiasCB->isChecked();
    s.merge = ui->mergeAACB->isChecked();
    s.sharpen = ui->darkenCB->isChecked();
    s.proportional = ui->proportionalCB->isChecked();
    s.center = ui->centerCB->isChecked();
    s.trims.top = ui->TrimTopSB->value();
    s.trims.bottom = ui->TrimBottomSB->value();
    s.trims.left = ui->TrimLeftSB->value();
    s.trims.right = ui->TrimRightSB->value();
    s.spaceRight = ui->spaceRightSB->value();
    s.spaceBelow = ui->spaceBelowSB->value();
    s.maxCharWidth = maxCharWidth;
    s.maxCharHeight = maxCharHeight;
    s.borderLeft = borderLeft;
    s.borderTop = borderTop;
    return s;
}

void MainWindow::exportToFile()
{
    // Refuse what the file cannot describe before anything is touched.
    switch (vkf::exportProblem(exportSettings())) {
    case vkf::ExportProblem::NoCell:
        showFileError(tr("The font has no character in the selected range, so there is nothing to save."));
        return;
    case vkf::ExportProblem::CellTooLarge:
        showFileError(tr("The trimmed character cell is larger than 255 pixels and cannot be saved."));
        return;
    case vkf::ExportProblem::None:
        break;
    }

    const QString fileName = QFileDialog::getSaveFileName(this, tr("Destination File"), QString(),
                                                          tr("Font Files(*.vkf)"));
    if (fileName.isEmpty())
        return;
    saveFontFile(fileName);
}

void MainWindow::saveFontFile(const QString &fileName)
{
    vkf::FileDestination destination(fileName);
    if (!destination.open()) {
        showFileError(tr("Could not create the specified file for writing."));
        return;
    }

    setCursor(Qt::WaitCursor);
    // The description then names the size the characters are rendered at.
    currentFont.setPointSize(ui->fontSizeSB->value());
    const vkf::SaveOutcome outcome = destination.writeFontFile(exportSettings(), chars, &exportHelpers);
    setCursor(Qt::ArrowCursor);
    if (outcome == vkf::SaveOutcome::OutOfMemory)
        showFileError(tr("There is not enough memory to save the font file. The file is left as it was."));
    else if (outcome == vkf::SaveOutcome::WriteFailed)
        showFileError(tr("Could not write the font file. The file is left as it was."));
}

void MainWindow::restoreFromHeader(const vkf::FontFileHeader &header)
{
    // Each change runs its own chain, as if the user had made it. Setting
    // the start first would pull it below the old end when the file's range
    // lies above it.
    if (header.startChar >= ui->endSB->value()) {
        ui->endSB->setValue(header.endChar);
        ui->startSB->setValue(header.startChar);
    } else {
        ui->startSB->setValue(header.startChar);
        ui->endSB->setValue(header.endChar);
    }

    ui->antialiasCB->setChecked(header.options & vkf::AntialiasBit);
    ui->proportionalCB->setChecked(header.options & vkf::ProportionalBit);
    ui->mergeAACB->setChecked(header.options & vkf::MergeBit);
    ui->darkenCB->setChecked(header.options & vkf::SharpenBit);
    ui->centerCB->setChecked(header.options & vkf::CenterBit);

    ui->TrimLeftSB->setValue(header.trimLeft);
    ui->TrimRightSB->setValue(header.trimRight);
    ui->TrimTopSB->setValue(header.trimTop);
    ui->TrimBottomSB->setValue(header.trimBottom);

    ui->spaceRightSB->setValue(header.spaceRight);
    ui->spaceBelowSB->setValue(header.spaceBelow);
}

void MainWindow::storeCustomChars(vkf::CustomLoad &load)
{
    for (vkf::LoadedChar &loaded : load.chars) {
        CharEntry &entry = chars[loaded.code];
        delete entry.image;
        entry.custom = true;
        entry.width = loaded.width;
        entry.image = loaded.image.release();
    }
    load.chars.clear();
}

QString MainWindow::customLoadProblem(const vkf::CustomLoad &load)
{
    constexpr qint64 Megabyte = 1 << 20;
    switch (load.problem) {
    case vkf::LoadProblem::TooMuchMemory:
        return tr("The file has %1 custom characters of %2 x %3 pixels, which would need %4 MB of "
                  "memory, more than the %5 MB the editor allows. The file is not loaded.")
            .arg(load.count)
            .arg(load.cell.width())
            .arg(load.cell.height())
            .arg((load.bytes + Megabyte - 1) / Megabyte)
            .arg(load.limit / Megabyte);
    case vkf::LoadProblem::OutOfMemory:
        return noMemoryToLoad();
    case vkf::LoadProblem::Unreadable:
        return tr("Could not open the specified file for reading.");
    case vkf::LoadProblem::None:
        break;
    }
    return QString();
}

void MainWindow::loadFromFile()
{
    const QString fileName = QFileDialog::getOpenFileName(this, tr("Load Font File"), QString(),
                                                          tr("Font Files(*.vkf)"));
    if (fileName.isEmpty())
        return;
    loadFontFile(fileName);
}

void MainWindow::loadFontFile(const QString &fileName)
{
    vkf::FontFileData fontFile;
    bool opened = false;
    try {
        opened = fontFile.open(fileName);
    } catch (const std::bad_alloc &) {
        showFileError(noMemoryToLoad());
        return;
    }
    if (!opened) {
        if (fontFile.problem() == vkf::FileProblem::Unreadable)
            showFileError(tr("Could not open the specified file for reading."));
        else
            showFileError(tr("Could not read file. Font file is invalid, or wrong version."));
        return;
    }
    const vkf::FontFileHeader &header = fontFile.header();

    QFont described;
    const bool fontKnown = described.fromString(header.description());
    // Read and reckoned before anything changes: without the font, the
    // file's own pixels are all there is.
    vkf::CustomLoad load = vkf::loadCustomChars(fontFile, !fontKnown);
    if (load.problem != vkf::LoadProblem::None) {
        showFileError(customLoadProblem(load));
        return;
    }
    if (fontKnown) {
        currentFont.fromString(header.description());
        ui->fontSizeSB->setValue(currentFont.pointSize());
    } else {
        showFileError(tr("Could not re-open original font style. All characters will be custom characters."));
    }

    clearChars();
    restoreFromHeader(header);
    storeCustomChars(load);

    // Measure the loaded font before fitting, so that its characters are
    // never cut to the previous font's cell.
    calcMaxCharSize();
    resizeChars();
    updateTable();
    optionsUpdated();
}
