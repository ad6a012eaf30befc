#pragma once

#include "core/render/cellmeasure.h"
#include "core/render/charentry.h"

#include <QFont>
#include <QImage>
#include <QMainWindow>
#include <QSize>
#include <QThreadPool>

class CharBox;
class QAction;
class ScreenPreviewWindow;
class Ui_MainWindow;

namespace vkf {
struct ExportSettings;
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

private:
    void setUpScreenPreview();
    // The settings exactly as a save takes them.
    vkf::ExportSettings settingsAsSaved() const;
    void showFileError(const QString &message);
    void saveFontFile(const QString &fileName);
    void loadFontFile(const QString &fileName);
    vkf::ExportSettings exportSettings() const;
    void restoreFromHeader(const vkf::FontFileHeader &header);
    void readCustomChars(const vkf::FontFileData &file, bool everyCharacter);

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
    QAction *screenPreviewAction;
    ScreenPreviewWindow *screenPreview = nullptr; // made when first shown

    friend class MainWindowAccess;
};
