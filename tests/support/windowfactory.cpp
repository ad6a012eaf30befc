#include "inspector.h"

std::unique_ptr<MainWindow> makeDejaVuWindow(int pointSize)
{
    auto window = std::make_unique<MainWindow>();
    MainWindowInspector inspect(*window);
    inspect.currentFont() = dejaVuSans(pointSize);
    inspect.ui().fontSizeSB->setValue(pointSize);
    inspect.updateTable();
    inspect.charSelected(0, 1);
    return window;
}
