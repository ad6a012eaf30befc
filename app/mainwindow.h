#pragma once

#include "core/render/cellmeasure.h"
#include "core/render/charentry.h"

#include <QFont>
#include <QImage>
#include <QMainWindow>
#include <QSize>
#include <QThreadPool>

class CharBox;
class Ui_MainWindow;

namespace vkf {
struct CustomLoad;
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

private:
    void showFileError(const QString &message);
    void saveFontFile(const QString &fileName);
    void loadFontFile(const QString &fileName);
    vkf::ExportSettings exportSettings() const;
    void restoreFromHeader(const vkf::FontFileHeader &header);
    void storeCustomChars(vkf::CustomLoad &load);
    static QString customLoadProblem(const vkf::CustomLoad &load);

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

    friend class MainWindowAccess;
};
