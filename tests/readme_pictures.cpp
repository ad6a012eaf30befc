// Draws the README's pictures from the real window, headless: the main
// window with a character being painted, and the screen preview showing a
// line of text. Always DejaVu Sans and the same text, so that a picture
// changes only when the program does. With a scale, only the main window,
// on a screen at that scale, as editor-PERCENT.png.
//
//   readme_pictures OUTPUT_DIRECTORY [SCALE]

#include "ui_mainwindow.h"

#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int PointSize = 12;
const char *const PreviewText = "VKD612 font editor:\nbig grey glyphs";

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void trigger(MainWindow &window, const char *name)
{
    if (auto *action = window.findChild<QAction *>(QLatin1String(name)))
        action->trigger();
}

bool save(const QImage &picture, const QString &path)
{
    if (picture.save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    const double scale = argc == 3 ? std::atof(argv[2]) : 1.0;
    if (argc < 2 || argc > 3 || !(scale >= 1.0 && scale <= 4.0)) {
        std::fprintf(stderr, "usage: readme_pictures OUTPUT_DIRECTORY [SCALE from 1 to 4]\n");
        return 2;
    }
    QTemporaryDir screens;
    if (argc == 3) {
        // A screen of 3840 x 2160 pixels, where the scaled window needs no
        // scrolling of its own: the offscreen screen's 800 x 800 would.
        const QString config = screens.filePath(QStringLiteral("screens.json"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(R"({"screens": [{"name": "large", "x": 0, "y": 0, "width": 3840,
                              "height": 2160, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(config));
            return 1;
        }
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
        qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QDir output(QString::fromLocal8Bit(argv[1]));
    // The preview's remembered text and scale are never the user's.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QApplication::setFont(dejaVuSans(9));

    std::unique_ptr<MainWindow> window = makeDejaVuWindow(PointSize);
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    ui.antialiasCB->click();
    ui.proportionalCB->click();
    window->show();
    settle();

    // 'g' with a stroke of black painted across its bowl.
    QTableWidget *table = ui.charListTW;
    const TableCell *cell = cellOfCode(table, 'g');
    table->setCurrentCell(cell->row(), cell->column());
    emit table->cellPressed(cell->row(), cell->column());
    trigger(*window, "inkLevel7Action");
    CharBox *box = access.charBox();
    const QSize glyphCell = access.document().cell();
    const int zoom = box->width() / glyphCell.width();
    const QPoint from = zoom * QPoint(1, glyphCell.height() / 2) + QPoint(zoom / 2, zoom / 2);
    const QPoint to = from + zoom * QPoint(glyphCell.width() - 3, 2);
    sendMouse(box, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(box, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(box, QEvent::MouseButtonRelease, to, Qt::NoButton);
    settle();
    const QImage editor = window->grab().toImage();
    if (argc == 3) {
        const QString name = QStringLiteral("editor-%1.png").arg(qRound(scale * 100));
        return save(editor, output.filePath(name)) ? 0 : 1;
    }

    access.showScreenPreview();
    ScreenPreviewWindow *preview = access.screenPreview();
    auto *text = preview->findChild<QPlainTextEdit *>(QStringLiteral("previewTextTE"));
    text->setPlainText(QString::fromUtf8(PreviewText));
    // No blinking text cursor in the picture.
    text->clearFocus();
    preview->findChild<QSpinBox *>(QStringLiteral("previewScaleSB"))->setValue(3);
    preview->refresh();
    preview->adjustSize();
    settle();
    const QImage screen = preview->grab().toImage();

    const bool saved = save(editor, output.filePath(QStringLiteral("editor.png")))
                       && save(screen, output.filePath(QStringLiteral("screen-preview.png")));
    return saved ? 0 : 1;
}
