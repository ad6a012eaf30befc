#pragma once

#include "app/charbox.h"
#include "app/chartableview.h"
#include "app/glypheditorview.h"
#include "app/mainwindow.h"
#include "app/screenpreviewwindow.h"
#include "core/document/fontdocument.h"
#include "tests/support/testfonts.h"
#include "ui_mainwindow.h"

#include <QRawFont>

#include <memory>

// The window's form, document and views, for the tests.
class MainWindowAccess
{
public:
    explicit MainWindowAccess(MainWindow &window) : w(window) {}

    Ui_MainWindow &ui() const { return *w.ui; }
    FontDocument &document() const { return *w.doc; }
    CharTableView &table() const { return *w.table; }
    GlyphEditorView &editor() const { return *w.editor; }
    CharBox *charBox() const { return w.editor->charBox(); }
    int selectedChar() const { return w.selectedChar(); }
    // Null until first shown.
    ScreenPreviewWindow *screenPreview() const { return w.screenPreview; }
    QAction *screenPreviewAction() const { return w.screenPreviewAction; }

    // The window's own operations, as its buttons and keys start them.
    void showFontSelection() { w.showFontSelection(); }
    void loadFromFile() { w.loadFromFile(); }
    void exportToFile() { w.exportToFile(); }
    // The save and the load without their file dialogs, errors shown.
    bool saveFontFile(const QString &fileName) { return w.saveFontFile(fileName); }
    bool loadFontFile(const QString &fileName) { return w.loadFontFile(fileName); }
    void showScreenPreview() { w.showScreenPreview(); }
    void showTableMenu(const QPoint &position) { w.showTableMenu(position); }

private:
    MainWindow &w;
};

// Makes code custom with the given picture and width, as the editor's
// steps would.
void makeCustom(FontDocument &document, int code, const QImage &image, int width);

// The common cell of the codes [start, end) that the font has, measured one
// code at a time the way a single character is measured.
QSize expectedCell(const QFont &font, int pointSize, int start, int end, bool aa);

// A window switched to DejaVu Sans as the font selection would, without
// the dialogs, its history then started anew.
std::unique_ptr<MainWindow> makeDejaVuWindow(int pointSize = 8);
