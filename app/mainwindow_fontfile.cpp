// Saving and loading font files from the main window.

#include "app/mainwindow.h"

#include "app/editorsettings.h"
#include "app/filewatch.h"
#include "app/glypheditorview.h"
#include "app/recentfolder.h"
#include "app/waitcursor.h"
#include "core/document/autosaver.h"
#include "core/fontfile/bdfimport.h"
#include "core/fontfile/refusal.h"
#include "core/fontfile/sheet.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QErrorMessage>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>

#include <memory>
#include <new>
#include <optional>

namespace {

// A BDF or PCF font by its first bytes, whatever its name.
bool isBitmapFontFile(const QString &fileName)
{
    // A file that cannot be opened counts as no bitmap font. loadFontFile then takes the ordinary
    // path, whose load reports the failure.
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && vkf::looksLikeBitmapFont(file.read(256));
}

// The font file a drop brings, or an empty text.
QString droppedFontFile(const QMimeData *data)
{
    // Exactly one file is taken: a drop of several is refused whole, not cut down to its first.
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return QString();
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile())
        return QString();
    // The name is enough for a .vkf, while a file of another name is opened and judged by its
    // first bytes. The cheap test comes first, so a .vkf is not opened here.
    if (!url.toLocalFile().endsWith(QLatin1String(".vkf"), Qt::CaseInsensitive)
        && !isBitmapFontFile(url.toLocalFile()))
        return QString();
    return url.toLocalFile();
}

// The window's sentence, then which file and why, as two paragraphs: the
// error window runs plain lines together.
QString withReason(const QString &sentence, const QString &reason)
{
    if (reason.isEmpty())
        return sentence;
    // Both parts are escaped because the result is rich text: a file name or reason with < or & in
    // it would otherwise be read as markup.
    return QStringLiteral("<p>%1</p><p>%2</p>").arg(sentence.toHtmlEscaped(), reason.toHtmlEscaped());
}

// Long after the window has painted the result, before a user's next action.
constexpr int DialogEndDelayMs = 200;

// A file dialog writes its own settings to disk as it dies: that waits
// until the window has shown the save or load the dialog asked for. A save
// dialog's folder listing stops watching first, so that the file written
// makes it no work; a load writes nothing there, and stopping would cost
// the load up to a millisecond and a half, waiting for the listing's thread.
struct DeleteDialogLater
{
    void operator()(QFileDialog *dialog) const
    {
        // Hidden at once, so the dialog is off the screen during the save or load although the
        // object lives on for a while.
        dialog->hide();
        auto *listing = dialog->findChild<QFileSystemModel *>();
        if (listing && dialog->acceptMode() == QFileDialog::AcceptSave)
            listing->setOption(QFileSystemModel::DontWatchForChanges);
        // The dialog is also the timer's context: if its parent window destroys it first, the
        // timer never fires and nothing is deleted twice.
        QTimer::singleShot(DialogEndDelayMs, dialog, &QObject::deleteLater);
    }
};
using FileDialog = std::unique_ptr<QFileDialog, DeleteDialogLater>;

// As QFileDialog::getOpenFileName, with the dialog's end after the load.
QString openFileName(QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    // The dialog's owner ends when this function returns, which only hides the dialog and starts
    // the timer. The caller's load therefore runs before the deletion.
    FileDialog dialog(new QFileDialog(parent, title, folder, filter));
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (dialog->exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty text for an empty list, which callers treat like a cancelled dialog.
    return dialog->selectedFiles().value(0);
}

QString noMemoryToLoad()
{
    return MainWindow::tr("There is not enough memory to load the font file. The file is not loaded.");
}

} // namespace

// Blocks until the user closes the window, so code after a call runs with the message already
// read. The message may be plain text or the paragraphs withReason builds.
void MainWindow::showFileError(const QString &message)
{
    // A new window each time: its "show this message again" box could
    // keep nothing, so it is not offered.
    QErrorMessage window(this);
    // Wide enough for a refusal's second line without scrolling.
    window.setMinimumWidth(460);
    window.showMessage(message);
    // The box is a child the error window makes for itself, so it is looked up by type.
    for (QCheckBox *again : window.findChildren<QCheckBox *>())
        again->hide();
    window.exec();
}

void MainWindow::setUpFileShortcuts()
{
    // Actions without a menu: only their keys reach them.
    const auto shortcut = [this](const QString &name, const QKeySequence &key, auto slot) {
        // The object name matters beyond this window: showCharacterSet finds these actions by it,
        // and a renamed one would silently lack its shortcut there.
        auto *action = new QAction(this);
        action->setObjectName(name);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    // The lambda drops the result of the save, since any failure has been shown to the user by
    // then.
    shortcut(QStringLiteral("saveAction"), QKeySequence::Save, [this] { saveToFileAtHand(); });
    shortcut(QStringLiteral("saveAsAction"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
             [this] { exportToFile(); });
    shortcut(QStringLiteral("loadAction"), QKeySequence::Open, [this] { loadFromFile(); });
    shortcut(QStringLiteral("quitAction"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });
}

// True means that saving is impossible and the user has already been told why, so callers return
// without a message of their own.
bool MainWindow::refusedForSaving()
{
    // Refuse what the file cannot describe before anything is touched.
    switch (doc->saveProblem()) {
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
    // Checked before the dialog opens, so that nobody picks a name for a font that cannot be
    // saved.
    if (refusedForSaving())
        return false;

    FileDialog dialog(new QFileDialog(this, tr("Destination File"), QString(), tr("Font Files(*.vkf)")));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // The "replace?" question then names the file really written.
    dialog->setDefaultSuffix(QStringLiteral("vkf"));
    if (!doc->fileName().isEmpty()) {
        // A full path sets the dialog's folder as well as the name. A proposed name has no folder,
        // so the other branch sets that separately.
        dialog->selectFile(doc->fileName());
    } else {
        dialog->setDirectory(recentFolder());
        dialog->selectFile(proposedFileName(QStringLiteral("vkf")));
    }
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    // Copied out before the reset below, which leaves no dialog to ask.
    const QString fileName = dialog->selectedFiles().constFirst();
    // Run before the write and not at the end of the function: the deleter hides the dialog and
    // stops its folder listing from watching, so the new file causes it no work.
    dialog.reset();
    return saveFontFile(fileName);
}

bool MainWindow::saveToFileAtHand()
{
    // A document without a file goes through the dialog, which makes its own check for a refusal.
    if (doc->fileName().isEmpty())
        return saveWithDialog();
    if (refusedForSaving())
        return false;
    return saveFontFile(doc->fileName());
}

// Both ways of saving end here. It returns true only when the file was written, and every false
// follows either a message or the user's own Cancel.
bool MainWindow::saveFontFile(const QString &fileName)
{
    editor->endStroke();
    // Asks only when the target is the watched file and it has changed. Another name chosen in the
    // dialog is covered by the dialog's own question about replacing.
    if (fileName == fileWatch->fileName() && fileWatch->state() == FileWatch::State::Changed
        && !replaceOtherVersion(fileName))
        return false;
    FontDocument::SaveResult result = FontDocument::SaveResult::WriteFailed;
    {
        // The cursor object ends with this block, so the wait cursor is gone before a message
        // below waits for the user.
        const WaitCursor waiting(this);
        result = doc->save(fileName);
    }
    switch (result) {
    case FontDocument::SaveResult::Written:
        rememberFolderOf(fileName);
        // Tracking starts again from the version just written, so that the editor's own save is
        // not taken for another program's change.
        fileWatch->track(fileName);
        return true;
    case FontDocument::SaveResult::Refused:
        // Called for its message only: it asks the document for the problem again and shows the
        // matching text.
        refusedForSaving();
        return false;
    case FontDocument::SaveResult::CannotCreate:
        showFileError(withReason(tr("Could not create the specified file for writing."),
                                 doc->saveFailure()));
        return false;
    case FontDocument::SaveResult::OutOfMemory:
        showFileError(tr("There is not enough memory to save the font file. The file is left as it was."));
        return false;
    case FontDocument::SaveResult::WriteFailed:
        // Leaves the switch for the message after it, which is also why result starts out as
        // WriteFailed.
        break;
    }
    showFileError(withReason(tr("Could not write the font file. The file is left as it was."),
                             doc->saveFailure()));
    return false;
}

bool MainWindow::replaceOtherVersion(const QString &fileName)
{
    QMessageBox box(this);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(formTitle);
    box.setText(tr("%1 was changed by another program after the editor last read or wrote it.")
                    .arg(QFileInfo(fileName).fileName()));
    box.setInformativeText(tr("Replace that version with the editor's?"));
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Cancel);
    // Only the label changes. The button is still the standard Save button, so exec returns Save
    // when it is pressed.
    box.button(QMessageBox::Save)->setText(tr("&Replace"));
    // Enter and Escape both keep the other program's version; replacing it takes a deliberate
    // choice.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Save;
}

namespace {

QString customLoadProblem(const vkf::CustomLoad &load)
{
    constexpr qint64 Megabyte = 1 << 20;
    switch (load.problem) {
    case vkf::LoadProblem::TooMuchMemory:
        // The need is rounded up and the limit down to whole megabytes. With a limit of 64 MB, for
        // example, a need of one byte more reads as 65 MB; rounding it down would claim that 64 is
        // more than 64.
        return MainWindow::tr("The file has %1 custom characters of %2 x %3 pixels, which would need %4 MB of "
                              "memory, more than the %5 MB the editor allows. The file is not loaded.")
            .arg(load.count)
            .arg(load.cell.width())
            .arg(load.cell.height())
            .arg((load.bytes + Megabyte - 1) / Megabyte)
            .arg(load.limit / Megabyte);
    case vkf::LoadProblem::OutOfMemory:
        return noMemoryToLoad();
    case vkf::LoadProblem::Unreadable:
        return MainWindow::tr("Could not open the specified file for reading.");
    case vkf::LoadProblem::None:
        break;
    }
    return QString();
}

// What the window says of a load that did not take, with the texts for a
// file that could not be read and one refused; nothing for a load that took.
std::optional<QString> loadFailure(const FontDocument::LoadResult &result, const QString &unreadable,
                    const QString &invalid)
{
    // Loaded is the one outcome that reaches the end and returns no value. The callers supply the
    // texts for Unreadable and Invalid because a file load and an import word them differently.
    switch (result.outcome) {
    case FontDocument::LoadResult::Loaded:
        break;
    case FontDocument::LoadResult::OutOfMemory:
        return noMemoryToLoad();
    case FontDocument::LoadResult::Unreadable:
        return unreadable;
    case FontDocument::LoadResult::Invalid:
        return invalid;
    case FontDocument::LoadResult::CustomProblem:
        return customLoadProblem(result.customs);
    }
    return std::nullopt;
}

} // namespace

void MainWindow::loadFromFile()
{
    const QString fileName = openFileName(
        this, tr("Load Font File"), recentFolder(),
        tr("Font Files(*.vkf)") + QStringLiteral(";;") + tr("Bitmap fonts (*.bdf *.pcf *.pcf.gz)"));
    if (fileName.isEmpty())
        return;
    openFile(fileName);
}

void MainWindow::openFile(const QString &fileName)
{
    if (!saveChangesBefore(tr("Save changes to %1 before loading %2?")
                               .arg(fileAtHandName(), QFileInfo(fileName).fileName())))
        return;
    // The result is not needed here: loadFontFile has already shown what went wrong.
    loadFontFile(fileName);
}

QString MainWindow::fileAtHandName() const
{
    const QString &file = doc->fileName();
    return file.isEmpty() ? tr("the new font") : QFileInfo(file).fileName();
}

bool MainWindow::saveChangesBefore(const QString &question)
{
    // Closed before the question of changes is put, so that an edit still under way counts as one.
    editor->endStroke();
    if (!doc->isModified())
        return true;
    QMessageBox box(this);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(formTitle);
    box.setText(question);
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        // A cancelled dialog, a refusal or a failed write comes back as false, and the caller then
        // gives up the load or close that would have lost the changes.
        return saveToFileAtHand();
    case QMessageBox::Discard:
        return true;
    // Covers Cancel and also Escape or closing the box, which Qt reports as Cancel.
    default:
        return false;
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (saveChangesBefore(tr("Save changes to %1 before closing?").arg(fileAtHandName()))) {
        // Saved, unchanged or discarded: nothing is left to recover.
        saver->discard();
        event->accept();
    } else
        event->ignore();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Without this acceptance Qt delivers no drop, so an unsuitable file is turned away while it
    // is still being dragged.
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
    // The content decides, not the suffix: a BDF or PCF named .vkf is imported too.
    if (isBitmapFontFile(fileName))
        return importBitmapFontFile(fileName);
    editor->endStroke();
    FontDocument::LoadResult result;
    {
        const WaitCursor waiting(this);
        result = doc->load(fileName);
    }
    // The described sentence, then which file and why, as two paragraphs:
    // the window runs plain lines together.
    const std::optional<QString> failure = loadFailure(
        result, tr("Could not open the specified file for reading."),
        withReason(tr("Could not read file. Font file is invalid, or wrong version."), result.refusal));
    if (failure) {
        showFileError(*failure);
        return false;
    }
    // Reached only after a load that took. A failed one returns above and leaves the remembered
    // folder, the watched file and importedFrom as they were.
    rememberFolderOf(fileName);
    fileWatch->track(fileName);
    // The document has a file of its own now, so proposed names no longer come from an earlier
    // import.
    importedFrom.clear();
    // A warning and not a failure: the font is loaded and the result stays true.
    if (!result.fontKnown)
        showFileError(tr("Could not re-open original font style. All characters will be custom characters."));
    return true;
}

// Bitmap fonts: a BDF or PCF imported, the font exported as BDF, a sheet
// read back.

bool MainWindow::importBitmapFontFile(const QString &fileName)
{
    // Any open stroke belongs to the document about to be replaced, so it is closed before the
    // import begins.
    editor->endStroke();
    const QString name = QFileInfo(fileName).fileName();
    vkf::BitmapFontImport imported;
    FontDocument::LoadResult result;
    // Covers both reading the font and handing it to the document. On a failed allocation the wait
    // cursor is destroyed before the handler runs, so the message appears without it.
    try {
        const WaitCursor waiting(this);
        imported = vkf::importBitmapFont(fileName);
        if (imported.ok())
            result = doc->loadUnsaved(imported.file);
    } catch (const std::bad_alloc &) {
        showFileError(noMemoryToLoad());
        return false;
    }
    // Has to come before result is looked at: after a refused import loadUnsaved was never called,
    // and result holds nothing about this file.
    if (!imported.ok()) {
        showFileError(withReason(tr("Could not import the bitmap font. Nothing was changed."),
                                 imported.refusal(name)));
        return false;
    }
    const QString refused =
        withReason(tr("Could not import the bitmap font. Nothing was changed."), result.refusal);
    // One text serves both outcomes, because the document was given data already read and the user
    // needs to hear only that the import failed.
    const std::optional<QString> failure = loadFailure(result, refused, refused);
    if (failure) {
        showFileError(*failure);
        return false;
    }
    // A new font until saved: Save asks for a name beside the imported one.
    rememberFolderOf(fileName);
    // Set only once the import has taken, so a failed one does not change the name proposed for
    // the current font.
    importedFrom = fileName;
    updateTitle();
    // An import without notes finishes silently; the character count is shown only together with
    // them.
    if (!imported.notes.isEmpty()) {
        QMessageBox box(this);
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(formTitle);
        box.setText(tr("%1 was imported with %2 characters.").arg(name).arg(imported.glyphs));
        box.setInformativeText(imported.notes.join(QLatin1Char('\n')));
        box.exec();
    }
    return true;
}

QString MainWindow::proposedFileName(const QString &suffix) const
{
    QString base;
    if (!doc->fileName().isEmpty()) {
        // Only the last suffix is cut, so dots within a name survive: "a.b.vkf" gives "a.b", and
        // with the suffix bdf "a.b.bdf".
        base = QFileInfo(doc->fileName()).completeBaseName();
    } else if (!importedFrom.isEmpty()) {
        QString name = QFileInfo(importedFrom).fileName();
        // The .gz goes first because completeBaseName removes one suffix only: "sans.pcf.gz"
        // becomes "sans.pcf", then "sans". Without this step the proposal would be "sans.pcf.vkf".
        if (name.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive))
            name.chop(3);
        base = QFileInfo(name).completeBaseName();
    } else {
        // A family of "Sans" at 12 points gives "Sans 12", and so "Sans 12.vkf".
        base = QStringLiteral("%1 %2").arg(doc->currentFont().family()).arg(doc->settings().pointSize);
    }
    // A slash in a family name would be read as a folder in the path, so it becomes a hyphen.
    return base.replace(QLatin1Char('/'), QLatin1Char('-')) + QLatin1Char('.') + suffix;
}

void MainWindow::setUpBitmapFontActions()
{
    // Adding the action to the window makes its shortcut work without a menu, and the returned
    // pointer is kept in a member.
    const auto action = [this](const QString &text, const char *name, const QKeySequence &key,
                               auto slot) {
        auto *made = new QAction(text, this);
        made->setObjectName(QLatin1String(name));
        made->setShortcut(key);
        connect(made, &QAction::triggered, this, slot);
        addAction(made);
        return made;
    };
    exportBdfAction = action(tr("Export BDF..."), "exportBdfAction", QKeySequence(Qt::CTRL | Qt::Key_E),
                             [this] { exportBdfWithDialog(vkf::BdfDepth::Greymap); });
    exportBdfOneBitAction = action(tr("Export BDF, One Bit a Pixel..."), "exportBdfOneBitAction",
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
                                   [this] { exportBdfWithDialog(vkf::BdfDepth::OneBit); });
    readSheetAction = action(tr("Read Sheet..."), "readSheetAction", QKeySequence(Qt::CTRL | Qt::Key_R),
                             [this] { readSheetWithDialog(); });
}

void MainWindow::exportBdfWithDialog(vkf::BdfDepth depth)
{
    // Closed first so that the exported bytes include the edit under way.
    editor->endStroke();
    if (refusedForSaving())
        return;
    QFileDialog dialog(this, depth == vkf::BdfDepth::OneBit ? tr("Export BDF, One Bit a Pixel") : tr("Export BDF"),
                       QString(), tr("BDF fonts (*.bdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("bdf"));
    if (!doc->fileName().isEmpty()) {
        // The proposed name has no folder, so it is placed beside the document's file:
        // "/fonts/a.vkf" leads to "/fonts/a.bdf".
        dialog.selectFile(QFileInfo(doc->fileName()).dir().filePath(proposedFileName(QStringLiteral("bdf"))));
    } else {
        dialog.setDirectory(recentFolder());
        dialog.selectFile(proposedFileName(QStringLiteral("bdf")));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().constFirst();
    QByteArray bdf;
    QString problem;
    try {
        const WaitCursor waiting(this);
        // What a save would write now, whatever the file at hand holds.
        vkf::FontFileData file;
        // If the parse fails, bdf and problem both stay empty, and the message below then consists
        // of its first sentence alone.
        if (file.parse(doc->fileBytes()))
            bdf = vkf::exportBdf(file, depth, &problem);
    } catch (const std::bad_alloc &) {
        showFileError(tr("There is not enough memory to export the font. No file was written."));
        return;
    }
    // Empty bytes are the one sign of failure for both steps above. The test comes before the file
    // is opened, so a failed export does not touch the target.
    if (bdf.isEmpty()) {
        showFileError(withReason(tr("Could not export the font as BDF. No file was written."), problem));
        return;
    }
    // QSaveFile writes to a temporary file and puts it in place of the target only on commit. A
    // failed open, a short write or a failed commit thus leaves an existing file whole.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(bdf) != bdf.size() || !out.commit()) {
        showFileError(withReason(tr("Could not write the BDF font. The file is left as it was."),
                                 tr("%1: %2").arg(QFileInfo(fileName).fileName(), out.errorString())));
        return;
    }
    // Only the folder is remembered. An export is no save: the document keeps its file name, and
    // the file watch is not moved to the BDF.
    rememberFolderOf(fileName);
}

void MainWindow::readSheetWithDialog()
{
    // The sheet is compared with the document's bytes below, so an open stroke has to be in them
    // first.
    editor->endStroke();
    // The comparison needs the bytes a save would write, so a font that cannot be saved is refused
    // here too.
    if (refusedForSaving())
        return;
    const QString fileName = QFileDialog::getOpenFileName(this, tr("Read Sheet"), recentFolder(),
                                                          tr("Sheets (*.png)"));
    if (fileName.isEmpty())
        return;
    const QString name = QFileInfo(fileName).fileName();
    QString problem;
    // The picture is read before the font's bytes are built, so an unreadable one ends here with
    // the document untouched.
    const QImage sheet = vkf::readSheetPicture(fileName, &problem);
    if (sheet.isNull()) {
        showFileError(withReason(tr("Could not read the sheet. Nothing was changed."),
                                 tr("%1: %2").arg(name, problem)));
        return;
    }
    vkf::FontFileData file;
    vkf::SheetReadBack back;
    try {
        const WaitCursor waiting(this);
        // Read against what a save would write now: the sheet is of that file.
        if (!file.parse(doc->fileBytes()))
            return;
        back = vkf::readSheet(file, sheet);
        // All or nothing: a sheet with a problem changes no character, even if some changes were
        // read before the problem was found.
        if (back.problem.isEmpty())
            doc->applySheet(file, back.changes);
    } catch (const std::bad_alloc &) {
        showFileError(tr("There is not enough memory to read the sheet. Nothing was changed."));
        return;
    }
    // Reported outside the try block, where the wait cursor has already ended.
    if (!back.problem.isEmpty()) {
        showFileError(withReason(tr("Could not read the sheet onto the font. Nothing was changed."),
                                 tr("%1: %2").arg(name, back.problem)));
        return;
    }
    rememberFolderOf(fileName);
}
