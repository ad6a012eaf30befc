#pragma once

#include "app/mainwindow.h"
#include "app/charbox.h"
#include "app/screenpreviewwindow.h"
#include "core/fontfile/exportsettings.h"
#include "core/fontfile/exportwarmer.h"
#include "tests/support/testfonts.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QRawFont>
#include <QTimer>

#include <memory>

// Reaches the window's private state and slots for the tests.
class MainWindowAccess
{
public:
    explicit MainWindowAccess(MainWindow &window) : w(window) {}

    Ui_MainWindow &ui() const { return *w.ui; }
    CharBox *charBox() const { return w.charBox; }
    QFont &currentFont() const { return w.currentFont; }
    int &selectedChar() const { return w.selectedChar; }
    CharEntry &entry(int code) const { return w.chars[code]; }
    CharEntry *chars() const { return w.chars; }
    int &maxCharWidth() const { return w.maxCharWidth; }
    int &maxCharHeight() const { return w.maxCharHeight; }
    int borderLeft() const { return w.borderLeft; }
    int borderTop() const { return w.borderTop; }
    QThreadPool &exportHelpers() const { return w.exportHelpers; }
    // A warm-up of the helpers waits for its moment or draws.
    bool exportWarming() const { return w.exportWarmTimer->isActive() || w.exportWarmer->running(); }
    vkf::ExportWarmer &exportWarmer() const { return *w.exportWarmer; }
    vkf::ExportSettings exportSettings() const { return w.exportSettings(); }
    QUndoStack &history() const { return w.history; }
    const QString &currentFile() const { return w.currentFile; }
    // Takes the present state as the one a save would leave, as at start-up.
    void markUnmodified()
    {
        w.history.clear();
        w.savedHeader = w.recordedHeader();
        w.updateModified();
    }
    // Null until first shown.
    ScreenPreviewWindow *screenPreview() const { return w.screenPreview; }
    QAction *screenPreviewAction() const { return w.screenPreviewAction; }

    void showFontSelection() { w.showFontSelection(); }
    void updateTable() { w.updateTable(); }
    void loadFromFile() { w.loadFromFile(); }
    void exportToFile() { w.exportToFile(); }
    // The save and the load without their file dialogs.
    void saveFontFile(const QString &fileName) { w.saveFontFile(fileName); }
    void loadFontFile(const QString &fileName) { w.loadFontFile(fileName); }
    void charSelected(int row, int column) { w.charSelected(row, column); }
    void updateExample() { w.updateExample(); }
    void optionsUpdated() { w.optionsUpdated(); }
    void calcMaxCharSize() { w.calcMaxCharSize(); }
    void sizeUpdated() { w.sizeUpdated(); }
    void revertChar() { w.revertChar(); }
    void propWidthUpdated() { w.propWidthUpdated(); }
    QImage renderChar(const QFont &font, int pointSize, int code, int width, int height, bool aa,
                      bool merge, bool darken)
    {
        return w.renderChar(font, pointSize, code, width, height, aa, merge, darken);
    }
    static QSize getCharSize(const QFont &font, int pointSize, int code, bool aa)
    {
        return MainWindow::getCharSize(font, pointSize, code, aa);
    }
    void exampleChanged(int x, int y, bool lighter) { w.exampleChanged(x, y, lighter); }
    void showScreenPreview() { w.showScreenPreview(); }
    void showTableMenu(const QPoint &position) { w.showTableMenu(position); }

    // Makes code custom with the given image, as a pixel edit would.
    void makeCustom(int code, const QImage &image, int width)
    {
        CharEntry &e = w.chars[code];
        delete e.image;
        e.custom = true;
        e.image = new QImage(image);
        e.width = width;
    }

    int customCount() const
    {
        int count = 0;
        for (const CharEntry &e : w.chars)
            count += e.custom ? 1 : 0;
        return count;
    }

private:
    MainWindow &w;
};

// The common cell of the codes [start, end) that the font has, measured one
// code at a time the way the window measures a single character.
inline QSize expectedCell(const QFont &font, int pointSize, int start, int end, bool aa)
{
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Any);
    QSize cell(-1, -1);
    for (int code = start; code < end; ++code) {
        if (raw.supportsCharacter(uint(code)))
            cell = cell.expandedTo(MainWindowAccess::getCharSize(font, pointSize, code, aa));
    }
    return cell;
}

// A window (on the heap: it holds the whole store) switched to DejaVu Sans
// as the font selection would, without the dialogs.
std::unique_ptr<MainWindow> makeDejaVuWindow(int pointSize = 8);
