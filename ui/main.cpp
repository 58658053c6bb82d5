// tessaro-kdx: the Kelvane Tessaro KDX Hub Tool's window.
#include "ui/window_options.h"
#include "ui/zephran_app.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (const auto info = windowoptions::InfoText(windowoptions::ArgumentsOf(argc, argv))) {
        std::fputs(info->toLocal8Bit().constData(), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    // The framework's profile name; the remembered topology has a store of its own.
    QApplication::setApplicationName(QStringLiteral("Kelvane Tessaro"));
    // Desktops that match windows to their launcher by this name (Wayland) show the menu
    // entry's icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.kelvane.tessaro_kdx"));
    return CZephranApp::InitInstance(app);
}
