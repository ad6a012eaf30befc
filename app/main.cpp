#include "app/mainwindow.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Names where the screen preview keeps its text and scale.
    QCoreApplication::setOrganizationName(QStringLiteral("Halvardix"));
    QCoreApplication::setApplicationName(QStringLiteral("VKD612 Font Editor"));
    // The window holds the whole character store, too large for the stack.
    auto window = std::make_unique<MainWindow>();
    window->show();
    const int result = app.exec();
    window.reset();
    return result;
}
