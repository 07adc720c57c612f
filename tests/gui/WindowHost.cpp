// The window program started as brenka starts it, with the settings typed
// in and Run Scan clicked as soon as the window shows: for tests that drive
// the program from outside, as a window manager does.
//
// Usage: gui_window_host LOCATION [adjust]
// The user name and the password come from ISC_USER and ISC_PASSWORD. When
// WINDOW_HOST_REPORT names a file, the host writes "ended N" there once the
// window says its scan no longer runs, N the rows its list then shows.

#include <cstdlib>
#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "WindowTestSupport.h"
#include "gui/ApplicationSetup.h"
#include "gui/CloseOnSignal.h"
#include "gui/ModuleLifetime.h"
#include "gui/TfrmMain.h"

namespace {

QString Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? QString::fromUtf8(value) : QString();
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace brenka::gui;
    using brenka::test::Control;

    // The order of brenka's own entry.
    BlockCloseSignals();
    const ModuleLifetime modules(ProgramModules());
    QApplication application(argc, argv);
    InitializeApplication(application);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2)
        return EXIT_FAILURE;
    TfrmMain frmMain;
    const CloseOnSignal closeOnSignal(frmMain);
    frmMain.show();

    Control<QLineEdit>(frmMain, "edtPath").setText(arguments.at(1));
    Control<QLineEdit>(frmMain, "edtUserName").setText(Environment("ISC_USER"));
    Control<QLineEdit>(frmMain, "edtPassword").setText(Environment("ISC_PASSWORD"));
    Control<QCheckBox>(frmMain, "CheckBox1").setChecked(arguments.size() > 2 && arguments.at(2) == "adjust");
    QTimer::singleShot(0, &frmMain, [&frmMain] { Control<QPushButton>(frmMain, "Button2").click(); });

    // The window's own word on the scan, looked at after the click.
    QTimer watch;
    const QString report = Environment("WINDOW_HOST_REPORT");
    if (!report.isEmpty()) {
        QObject::connect(&watch, &QTimer::timeout, &frmMain, [&] {
            if (frmMain.ScanRunning())
                return;
            watch.stop();
            std::ofstream(report.toStdString())
                << "ended " << Control<QTableWidget>(frmMain, "lvData").rowCount() << "\n";
        });
        QTimer::singleShot(0, &frmMain, [&watch] { watch.start(20); });
    }
    return application.exec();
}
