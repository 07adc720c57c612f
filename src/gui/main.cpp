// brenka: the window program.

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>

#include <QApplication>

#include "gui/ApplicationSetup.h"
#include "gui/CloseOnSignal.h"
#include "gui/ModuleLifetime.h"
#include "gui/ProgramVersion.h"
#include "gui/TfrmMain.h"
#include "misc/CopyrightText.h"

namespace {

bool HasArgument(int argc, char* argv[], const char* wanted)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], wanted) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace brenka::gui;
    // Answered before anything starts, so that they work without a display
    // (over ssh, in a package check). The window itself takes no arguments;
    // Qt's own (-platform, -style...) reach QApplication unchanged.
    if (HasArgument(argc, argv, "--version")) {
        std::cout << "brenka " << kFileVersion << '\n' << brenka::kCopyrightLines << std::flush;
        return EXIT_SUCCESS;
    }
    if (HasArgument(argc, argv, "--help")) {
        std::cout << "Usage: brenka [--help | --version]\n"
                     "Opens the window that checks and repairs a database's generators.\n"
                  << std::flush;
        return EXIT_SUCCESS;
    }
    try {
        BlockCloseSignals();
        // Destroyed in reverse: the window, the application object, then the
        // modules' shutdown in the reverse order of their start-up.
        const ModuleLifetime modules(ProgramModules());
        QApplication application(argc, argv);
        InitializeApplication(application);
        TfrmMain frmMain;
        const CloseOnSignal closeOnSignal(frmMain);
        frmMain.show();
        return application.exec();
    } catch (const std::exception& e) {
        // Only start-up can fail here: the window shows the errors of its runs.
        std::cerr << "brenka: " << e.what() << '\n';
        return EXIT_FAILURE;
    }
}
