#include "app/mainwindow.h"
#include "app/startoptions.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>

#include <memory>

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
    const QString file = fileFromCommandLine(argc, argv);
    // The window holds the whole character store, too large for the stack.
    auto window = std::make_unique<MainWindow>();
    window->show();
    // Once the event loop runs, so that an error window opens over the shown window.
    if (!file.isEmpty())
        QTimer::singleShot(0, window.get(), [&window, file] { window->openFile(file); });
    const int result = app.exec();
    window.reset();
    return result;
}
