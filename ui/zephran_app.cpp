/*
 * Runs the application. Any hub-library choice on the command line is passed to the loader before
 * BeginApplication is called. When BeginApplication returns false, the guard's information message
 * is shown and the program exits with 0. Otherwise the main window is set up; a fatal startup
 * error on the sheet ends the program with 1 before the window is ever shown, and in every other
 * case the Qt event loop's result is returned.
 */
#include "ui/zephran_app.h"

#include "app/app_startup.h"
#include "app/command_line.h"
#include "app/sheet.h"
#include "app/window_registry.h"
#include "hub/library_loader.h"
#include "ui/main_window.h"
#include "ui/operator_dialogs.h"

int CZephranApp::InitInstance(QApplication& app) {
    if (const auto library = commandline::HubLibraryOption(QApplication::arguments())) {
        libraryloader::SetCommandLineChoice(*library);
    }
    SingleInstanceGuard guard;
    if (!BeginApplication(guard, QApplication::arguments())) {
        MessageRequest request;
        request.text = QString::fromLatin1(SingleInstanceGuard::kAnotherInstanceText);
        request.caption = QString::fromLatin1(windowregistry::kMainWindowCaption);
        request.icon = MessageIcon::Information;
        OperatorDialogs::ShowMessage(nullptr, request);
        return 0;
    }

    MainWindow window;
    window.OnInitDialog();
    if (!window.Sheet().StartupFatalError().isEmpty()) {
        // The library lacks an export the tool cannot work without; the sheet has shown why.
        return 1;
    }
    window.show();
    return app.exec();
}
