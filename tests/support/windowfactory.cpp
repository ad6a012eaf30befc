#include "tests/support/windowaccess.h"

std::unique_ptr<MainWindow> makeDejaVuWindow(int pointSize)
{
    auto window = std::make_unique<MainWindow>();
    MainWindowAccess access(*window);
    access.currentFont() = dejaVuSans(pointSize);
    access.ui().fontSizeSB->setValue(pointSize);
    access.updateTable();
    access.charSelected(0, 1);
    access.markUnmodified();
    return window;
}
