#pragma once

#include "app/charstate.h"
#include "core/render/cellmeasure.h"
#include "core/render/charentry.h"

#include <QFont>
#include <QImage>
#include <QMainWindow>
#include <QSize>
#include <QStringList>
#include <QThreadPool>
#include <QUndoStack>

#include <functional>
#include <memory>

class CharBox;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QAction;
class QActionGroup;
class EditorScrollArea;
class ScreenPreviewWindow;
class QTimer;
class Ui_MainWindow;
struct LcdLayout;
struct LcdTrims;

namespace vkf {
struct CustomLoad;
struct ExportSettings;
class ExportWarmer;
struct FontFileHeader;
class FontFileData;
} // namespace vkf

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void clearChars();
    void resizeChars();

    // Loads a file named on the command line or dropped on the window,
    // asking first when there are unsaved changes.
    void openFile(const QString &fileName);
    // The store or a control that the file records differs from the file
    // last saved or loaded (or from the start-up state).
    bool isModified() const { return modified; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
signals:
    // What a save would write may have changed: characters, options, trims,
    // spacing, the font or the range.
    void charactersChanged();

private slots:
    void showFontSelection();
    void updateTable();
    void loadFromFile();
    void exportToFile();
    void charSelected(int row, int column);
    void updateExample();
    void optionsUpdated();
    void calcMaxCharSize();
    void sizeUpdated();
    void revertChar();
    void propWidthUpdated();
    QImage renderChar(QFont font, int fontPointSize, int renderChar, int width, int height,
                      bool aa, bool merge, bool darken);
    static QSize getCharSize(QFont font, int fontPointSize, int renderChar, bool aa);
    void exampleChanged(int x, int y, bool lighter);
    void showScreenPreview();
    void showTableMenu(const QPoint &position);

    // The editor's tools: painting a level, operations on the whole glyph,
    // copy and paste, zoom.
    void pickInk(int ink);
    void paintLine(QPoint from, QPoint to, bool white);
    void clearChar();
    void invertChar();
    void shiftChar(int dx, int dy);
    void flipChar(Qt::Orientation orientation);
    void copyChar();
    void pasteChar();
    void zoomEditor(int steps);
    void showEditorMenu(const QPoint &globalPosition);
    // The table's current cell moved by the keyboard.
    void followCurrentCell(int row, int column);

private:
    void placeCharBox();
    void setUpEditorTools();
    QAction *addEditorAction(const QString &text, const QString &name, const QKeySequence &key,
                             QWidget *scope);
    void showEditorHint();
    // Makes code custom as its first pixel edit does: the picture the editor
    // shows becomes its image.
    CharEntry &makeCustomFromPicture(int code);
    // Changes the selected character's image as one step of the history.
    void changeGlyph(const QString &stepName, const std::function<void(QImage &)> &change,
                     bool pasted = false);
    QPoint editorPixel(QPoint position) const;
    void selectWithoutQuestion(int row, int column);
    void showSelectedLabel();
    void selectFirstShownChar();
    void showCellSetters();
    void showScreenFit(const LcdLayout &layout, const LcdTrims &trims);
    bool hasCustomChars() const;
    bool askOverwriteCustomChars();
    void setUpScreenPreview();
    // The settings exactly as a save takes them.
    vkf::ExportSettings settingsAsSaved() const;
    void showFileError(const QString &message);
    bool saveFontFile(const QString &fileName);
    bool loadFontFile(const QString &fileName);
    // Save with the dialog, or to the file at hand without it; false when
    // cancelled, refused or failed.
    bool saveWithDialog();
    bool saveToFileAtHand();
    bool refusedForSaving();
    // Asks whether to save unsaved changes before what would lose them;
    // false when the user cancels or the save does not succeed.
    bool saveChangesBefore(const QString &question);
    QString fileAtHandName() const;
    void setUpFileShortcuts();
    vkf::ExportSettings exportSettings() const;
    void setUpExportWarming();
    void scheduleExportWarming();
    void warmExportHelpers();
    void restoreFromHeader(const vkf::FontFileHeader &header);
    void storeCustomChars(vkf::CustomLoad &load);
    static QString customLoadProblem(const vkf::CustomLoad &load);

    // The history of changes to the store.
    void setUpHistory();
    CharState charState(int code) const;
    void putCharState(int code, const CharState &state);
    StoreState storeState(int pointSize) const;
    void restoreChar(int code, const CharState &state);
    void restoreStore(const StoreState &state);
    void showRestoredChar(int code);
    bool recording() const { return historyPauses == 0; }
    void record(QUndoCommand *command);
    void beginStroke();
    void endStroke();
    void undoStep();
    void redoStep();
    QByteArray recordedHeader() const;
    void markSaved(const QString &fileName);
    void updateModified();
    void updateTitle();

    // Keeps changes made meanwhile out of the history: they are recorded
    // as a whole, or are the history's own.
    struct PausedHistory
    {
        explicit PausedHistory(MainWindow &window) : w(window) { ++w.historyPauses; }
        ~PausedHistory() { --w.historyPauses; }
        MainWindow &w;
    };

    Ui_MainWindow *ui;
    CharBox *charBox;
    QFont currentFont;
    int selectedChar;
    CharEntry chars[CharStoreSize];
    int maxCharWidth;
    int maxCharHeight;
    int borderLeft;
    int borderTop;
    CellCache cellCache;
    // Threads that help draw a save's characters, kept with their fonts.
    QThreadPool exportHelpers;
    // Draws the characters in those threads after a change, ahead of a save.
    std::unique_ptr<vkf::ExportWarmer> exportWarmer;
    std::unique_ptr<vkf::ExportSettings> warmedSettings; // what it last drew or draws for
    QTimer *exportWarmTimer = nullptr;
    QAction *screenPreviewAction;
    ScreenPreviewWindow *screenPreview = nullptr; // made when first shown
    EditorScrollArea *editorArea = nullptr;
    // The level the editor paints, or -1 for the darken and lighten steps.
    int paintInk = -1;
    // Screen pixels per glyph pixel each way.
    int editorZoom = 10; // the described zoom, PreviewZoom
    QString stepHint; // the form's hint below the editor
    QActionGroup *inkActions = nullptr;
    QList<QAction *> glyphActions;
    QList<QAction *> clipboardActions;
    QList<QAction *> zoomActions;
    // Between the press and the release of a key in the table.
    bool tableKeyHeld = false;

    QUndoStack history;
    int historyPauses = 0;
    // The press of the editor being recorded, up to its release.
    struct Stroke
    {
        bool active = false;
        int code = 0;
        CharState before;
        bool painting = false;
    } stroke;
    // Set while the preview writes the width box, whose changes then follow
    // from another change rather than from the user.
    bool redrawingExample = false;
    // The point size of the latest settled state, for undoing a new one.
    int recordedPointSize = 0;
    QByteArray savedHeader; // of the file last saved or loaded, or at start-up
    bool modified = false;
    QString currentFile;
    QString formTitle;

    friend class MainWindowAccess;
    friend class CharCommand;
    friend class StoreCommand;
};
