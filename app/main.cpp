#include "app/mainwindow.h"
#include "app/recoverystart.h"
#include "app/startoptions.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// --help and --version need no display: they are answered before the
// window's application, which would stop without one, is made.
bool asksForHelpOrVersion(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--")
            return false;
        if (argument == "-h" || argument == "--help" || argument == "--help-all"
            || argument == "-?" || argument == "-v" || argument == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("vkd612-font-editor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VKF_VERSION));
    if (asksForHelpOrVersion(argc, argv)) {
        const QCoreApplication answering(argc, argv);
        fileFromCommandLine(argc, argv); // prints and ends the program
    }
    QApplication app(argc, argv);
    bool recover = false;
    const QString file = fileFromCommandLine(argc, argv, &recover);
    // The work of editors that ended without saving comes first, each
    // recovered copy in a window of its own.
    std::vector<std::unique_ptr<MainWindow>> windows =
        recoverystart::recoverAtStart(recovery::defaultFolder(), recover);
    // The window holds the whole character store, too large for the stack.
    if (windows.empty() || !file.isEmpty())
        windows.push_back(std::make_unique<MainWindow>());
    for (const std::unique_ptr<MainWindow> &window : windows)
        window->show();
    // Once the event loop runs, so that an error window opens over the shown window.
    MainWindow *opening = windows.back().get();
    if (!file.isEmpty())
        QTimer::singleShot(0, opening, [opening, file] { opening->openFile(file); });
    const int result = app.exec();
    windows.clear();
    return result;
}
