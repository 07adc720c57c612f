// brenka: the window program.

#include <cstdlib>
#include <exception>
#include <iostream>

#include <QApplication>

#include "gui/ApplicationSetup.h"
#include "gui/ModuleLifetime.h"
#include "gui/TfrmMain.h"

int main(int argc, char* argv[])
{
    using namespace brenka::gui;
    try {
        // Destroyed in reverse: the window, the application object, then the
        // modules' shutdown in the reverse order of their start-up.
        const ModuleLifetime modules(ProgramModules());
        QApplication application(argc, argv);
        InitializeApplication(application);
        TfrmMain frmMain;
        frmMain.show();
        return application.exec();
    } catch (const std::exception& e) {
        // Only start-up can fail here: the window shows the errors of its runs.
        std::cerr << "brenka: " << e.what() << '\n';
        return EXIT_FAILURE;
    }
}
