#include "app/mainwindow.h"
#include "app/startoptions.h"

#include <QApplication>
#include <QTimer>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vkd612-font-editor"));
    QApplication::setApplicationVersion(QStringLiteral(VKF_VERSION));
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
