#pragma once

#include "core/document/fontdocument.h"
#include "core/fontfile/bdfexport.h"

#include <QMainWindow>
#include <QString>

class Autosaver;
class CharSelection;
class CharTableView;
class CharacterSetWindow;
class FileWatch;
class GlyphEditorView;
class MetricsPanel;
class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class ScreenPreviewWindow;
class Ui_MainWindow;

// The window of one font document: the form bound to its settings both
// ways, and the table, the editor, the metrics and the screen preview as
// its views. File dialogs, questions and error windows are the window's.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // With a document of its own.
    explicit MainWindow(QWidget *parent = nullptr);
    // Showing a document that outlives the window.
    explicit MainWindow(FontDocument *document, QWidget *parent = nullptr);
    ~MainWindow() override;

    FontDocument *document() const { return doc; }
    // The code shown in the editor.
    int selectedChar() const;

    // Loads a file named on the command line or dropped on the window,
    // asking first when there are unsaved changes.
    void openFile(const QString &fileName);
    // The characters or a setting that the file records differ from the
    // file last saved or loaded (or from the start-up state).
    bool isModified() const { return doc->isModified(); }
    // Keeps the document's recovery copy.
    Autosaver *autosaver() const { return saver; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void showFontSelection();
    void loadFromFile();
    void exportToFile();
    void showScreenPreview();
    void showCharacterSet();
    void showTableMenu(const QPoint &position);
    void exportBdfWithDialog(vkf::BdfDepth depth);
    void readSheetWithDialog();

private:
    void setUp();
    void bindSettings();
    // Writes every control from the document, without their signals.
    void showSettings();
    void setUpHistory();
    void setUpFileShortcuts();
    // Export BDF, the one-bit export and Read Sheet.
    void setUpBitmapFontActions();
    // The size box of a font without outlines steps from strike to strike.
    void bindSizeBox();
    int sizeForBox(int value, bool typed);
    // The strikes of the document's font; empty for a font with outlines.
    const QList<int> &fontStrikes();
    void setUpScreenPreview();
    // Made hidden the first time it is needed.
    ScreenPreviewWindow *makeScreenPreview();
    void setUpCharacterSet();
    // The table's menu acts on this code and its row: the one pressed.
    void setUpLeaveOutActions();
    void enableLeaveOutActions(int code);
    QList<int> rowOfCode(int code) const;
    void updateTitle();
    // On a screen too small for the form, the form scrolls in the window.
    void fitToScreen();
    bool askOverwriteCustomChars();

    void showFileError(const QString &message);
    bool refusedForSaving();
    bool saveFontFile(const QString &fileName);
    bool loadFontFile(const QString &fileName);
    // A BDF or PCF font as a new, unsaved document.
    bool importBitmapFontFile(const QString &fileName);
    // "NAME.suffix" for a file dialog: the file at hand's, the imported
    // font's, else the font's family and size.
    QString proposedFileName(const QString &suffix) const;
    // Save with the dialog, or to the file at hand without it; false when
    // cancelled, refused or failed.
    bool saveWithDialog();
    bool saveToFileAtHand();
    // Asks whether to save unsaved changes before what would lose them;
    // false when the user cancels or the save does not succeed.
    bool saveChangesBefore(const QString &question);
    QString fileAtHandName() const;
    // Asks before a save replaces the version another program wrote.
    bool replaceOtherVersion(const QString &fileName);

    Ui_MainWindow *ui;
    FontDocument *doc;
    bool ownsDocument;
    CharSelection *selection = nullptr;
    CharTableView *table = nullptr;
    GlyphEditorView *editor = nullptr;
    MetricsPanel *metrics = nullptr;
    QAction *screenPreviewAction = nullptr;
    ScreenPreviewWindow *screenPreview = nullptr; // made when first shown
    QAction *characterSetAction = nullptr;
    CharacterSetWindow *characterSet = nullptr; // made when first shown
    QAction *leaveOutAction = nullptr;
    QAction *takeBackAction = nullptr;
    QAction *leaveOutRowAction = nullptr;
    QAction *takeBackRowAction = nullptr;
    QAction *exportBdfAction = nullptr;
    QAction *exportBdfOneBitAction = nullptr;
    QAction *readSheetAction = nullptr;
    // The bitmap font the document was imported from, while it has no file.
    QString importedFrom;
    // The size box's own range, for fonts with outlines.
    int sizeBoxMinimum = 0;
    int sizeBoxMaximum = 0;
    bool sizeTyped = false;
    QFont strikesFont;
    QList<int> strikes;
    int tableMenuCode = -1;
    Autosaver *saver = nullptr;
    FileWatch *fileWatch = nullptr; // whether another program changed the file at hand
    QString formTitle;

    friend class MainWindowAccess;
};
