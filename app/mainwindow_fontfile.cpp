// Saving and loading font files from the main window.

#include "app/mainwindow.h"

#include "app/editorsettings.h"
#include "core/fontfile/customload.h"
#include "core/fontfile/exportsettings.h"
#include "core/fontfile/exportwarmer.h"
#include "core/fontfile/filedestination.h"
#include "core/fontfile/refusal.h"
#include "core/fontfile/savepipeline.h"
#include "core/fontfile/vkfformat.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QErrorMessage>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>

#include <new>

namespace {

const QString FolderKey = QStringLiteral("files/folder");

QString lastFolder()
{
    return editorSettings().value(FolderKey).toString();
}

void rememberFolder(const QString &fileName)
{
    editorSettings().setValue(FolderKey, QFileInfo(fileName).absolutePath());
}

// The font file a drop brings, or an empty text.
QString droppedFontFile(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return QString();
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile() || !url.toLocalFile().endsWith(QLatin1String(".vkf"), Qt::CaseInsensitive))
        return QString();
    return url.toLocalFile();
}

QString noMemoryToLoad()
{
    return MainWindow::tr("There is not enough memory to load the font file. The file is not loaded.");
}

} // namespace

void MainWindow::showFileError(const QString &message)
{
    // A new window each time, so "don't show again" has no lasting effect.
    QErrorMessage window(this);
    // Wide enough for a refusal's second line without scrolling.
    window.setMinimumWidth(460);
    window.showMessage(message);
    window.exec();
}

namespace {

// Whether a save with either draws the same characters the same way.
bool drawsTheSame(const vkf::ExportSettings &a, const vkf::ExportSettings &b)
{
    return a.font == b.font && a.pointSize == b.pointSize && a.startChar == b.startChar
           && a.endChar == b.endChar && a.antialias == b.antialias && a.merge == b.merge
           && a.sharpen == b.sharpen && a.proportional == b.proportional
           && a.maxCharWidth == b.maxCharWidth && a.maxCharHeight == b.maxCharHeight
           && a.trims.top == b.trims.top && a.trims.bottom == b.trims.bottom
           && a.trims.left == b.trims.left && a.trims.right == b.trims.right;
}

// After the last of a run of changes, and once the actions right after a
// change have had the machine to themselves.
constexpr int WarmingDelayMs = 150;

} // namespace

void MainWindow::setUpExportWarming()
{
    exportWarmer = std::make_unique<vkf::ExportWarmer>(exportHelpers);
    exportWarmTimer = new QTimer(this);
    exportWarmTimer->setSingleShot(true);
    exportWarmTimer->setInterval(WarmingDelayMs);
    connect(exportWarmTimer, &QTimer::timeout, this, &MainWindow::warmExportHelpers);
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

vkf::ExportSettings MainWindow::settingsAsSaved() const
{
    vkf::ExportSettings settings = exportSettings();
    // A save sets the font to the spin box's size first.
    settings.font.setPointSize(ui->fontSizeSB->value());
    settings.description = settings.font.toString();
    return settings;
}

// The first save of a window would otherwise draw every character in
// threads that have drawn none: Qt keeps each thread's glyphs to itself.
void MainWindow::scheduleExportWarming()
{
    const vkf::ExportSettings settings = settingsAsSaved();
    if (warmedSettings && drawsTheSame(*warmedSettings, settings))
        return;
    exportWarmer->cancel();
    warmedSettings.reset();
    exportWarmTimer->start();
}

void MainWindow::warmExportHelpers()
{
    const vkf::ExportSettings settings = settingsAsSaved();
    warmedSettings = std::make_unique<vkf::ExportSettings>(settings);
    exportWarmer->start(settings);
}

void MainWindow::setUpFileShortcuts()
{
    // Actions without a menu: only their keys reach them.
    const auto shortcut = [this](const QString &name, const QKeySequence &key, auto slot) {
        auto *action = new QAction(this);
        action->setObjectName(name);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    shortcut(QStringLiteral("saveAction"), QKeySequence::Save, [this] { saveToFileAtHand(); });
    shortcut(QStringLiteral("saveAsAction"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
             [this] { exportToFile(); });
    shortcut(QStringLiteral("loadAction"), QKeySequence::Open, [this] { loadFromFile(); });
    shortcut(QStringLiteral("quitAction"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });
}

bool MainWindow::refusedForSaving()
{
    // Refuse what the file cannot describe before anything is touched.
    switch (vkf::exportProblem(exportSettings())) {
    case vkf::ExportProblem::NoCell:
        showFileError(tr("The font has no character in the selected range, so there is nothing to save."));
        return true;
    case vkf::ExportProblem::CellTooLarge:
        showFileError(tr("The trimmed character cell is larger than 255 pixels and cannot be saved."));
        return true;
    case vkf::ExportProblem::None:
        break;
    }
    return false;
}

void MainWindow::exportToFile()
{
    saveWithDialog();
}

bool MainWindow::saveWithDialog()
{
    if (refusedForSaving())
        return false;

    QFileDialog dialog(this, tr("Destination File"), QString(), tr("Font Files(*.vkf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The "replace?" question then names the file really written.
    dialog.setDefaultSuffix(QStringLiteral("vkf"));
    if (!currentFile.isEmpty()) {
        dialog.selectFile(currentFile);
    } else {
        const QString folder = lastFolder();
        if (!folder.isEmpty())
            dialog.setDirectory(folder);
        QString name = QStringLiteral("%1 %2.vkf").arg(currentFont.family()).arg(ui->fontSizeSB->value());
        dialog.selectFile(name.replace(QLatin1Char('/'), QLatin1Char('-')));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString fileName = dialog.selectedFiles().constFirst();
    rememberFolder(fileName);
    return saveFontFile(fileName);
}

bool MainWindow::saveToFileAtHand()
{
    if (currentFile.isEmpty())
        return saveWithDialog();
    if (refusedForSaving())
        return false;
    return saveFontFile(currentFile);
}

bool MainWindow::saveFontFile(const QString &fileName)
{
    vkf::FileDestination destination(fileName);
    if (!destination.open()) {
        showFileError(tr("Could not create the specified file for writing."));
        return false;
    }

    setCursor(Qt::WaitCursor);
    // Its threads are the save's now; what they have drawn stays theirs.
    exportWarmer->stop();
    // The description then names the size the characters are rendered at.
    currentFont.setPointSize(ui->fontSizeSB->value());
    const vkf::SaveOutcome outcome = destination.writeFontFile(exportSettings(), chars, &exportHelpers);
    setCursor(Qt::ArrowCursor);
    if (outcome != vkf::SaveOutcome::Written) {
        showFileError(outcome == vkf::SaveOutcome::OutOfMemory
                          ? tr("There is not enough memory to save the font file. The file is left as it was.")
                          : tr("Could not write the font file. The file is left as it was."));
        return false;
    }
    markSaved(fileName);
    return true;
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
    const QString fileName = QFileDialog::getOpenFileName(this, tr("Load Font File"), lastFolder(),
                                                          tr("Font Files(*.vkf)"));
    if (fileName.isEmpty())
        return;
    rememberFolder(fileName);
    openFile(fileName);
}

void MainWindow::openFile(const QString &fileName)
{
    if (!saveChangesBefore(tr("Save changes to %1 before loading %2?")
                               .arg(fileAtHandName(), QFileInfo(fileName).fileName())))
        return;
    loadFontFile(fileName);
}

QString MainWindow::fileAtHandName() const
{
    return currentFile.isEmpty() ? tr("the new font") : QFileInfo(currentFile).fileName();
}

bool MainWindow::saveChangesBefore(const QString &question)
{
    endStroke();
    if (!modified)
        return true;
    QMessageBox box(this);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(formTitle);
    box.setText(question);
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return saveToFileAtHand();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (saveChangesBefore(tr("Save changes to %1 before closing?").arg(fileAtHandName())))
        event->accept();
    else
        event->ignore();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFontFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QString fileName = droppedFontFile(event->mimeData());
    if (fileName.isEmpty())
        return;
    event->acceptProposedAction();
    openFile(fileName);
}

bool MainWindow::loadFontFile(const QString &fileName)
{
    vkf::FontFileData fontFile;
    bool opened = false;
    try {
        opened = fontFile.open(fileName);
    } catch (const std::bad_alloc &) {
        showFileError(noMemoryToLoad());
        return false;
    }
    if (!opened) {
        if (fontFile.problem() == vkf::FileProblem::Unreadable) {
            showFileError(tr("Could not open the specified file for reading."));
        } else {
            // The described sentence, then which file and why, as two
            // paragraphs: the window runs plain lines together.
            const QString reason = vkf::refusalSentence(fileName, fontFile.problem(),
                                                        QFileInfo(fileName).fileName());
            showFileError(QStringLiteral("<p>%1</p><p>%2</p>")
                              .arg(tr("Could not read file. Font file is invalid, or wrong version.")
                                       .toHtmlEscaped(),
                                   reason.toHtmlEscaped()));
        }
        return false;
    }
    // The load replaces everything the history could take back.
    const PausedHistory paused(*this);
    const vkf::FontFileHeader &header = fontFile.header();

    QFont described;
    const bool fontKnown = described.fromString(header.description());
    // Read and reckoned before anything changes: without the font, the
    // file's own pixels are all there is.
    vkf::CustomLoad load = vkf::loadCustomChars(fontFile, !fontKnown);
    if (load.problem != vkf::LoadProblem::None) {
        showFileError(customLoadProblem(load));
        return false;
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

    history.clear();
    recordedPointSize = ui->fontSizeSB->value();
    markSaved(fileName);
    return true;
}
