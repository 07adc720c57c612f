// The program's start-up and shutdown order, and what it sets on the
// application object.

#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>

#include "db/ClientLibrary.h"
#include "db/Errors.h"
#include "gui/ApplicationSetup.h"
#include "gui/ModuleLifetime.h"
#include "misc/Misc.h"

using brenka::gui::Module;
using brenka::gui::ModuleLifetime;

namespace {

// Modules that write "start NAME" and "stop NAME" to a shared log; the one
// named failing raises at start-up.
std::vector<Module> LoggingModules(std::vector<std::string>& log, const std::vector<std::string>& names,
                                   const std::string& failing = {})
{
    std::vector<Module> modules;
    for (const std::string& name : names) {
        // Each module's start and stop lambdas capture log by reference but name and failing by
        // value, so log must outlive every module built from this list.
        modules.push_back({name,
                           [&log, name, failing] {
                               // The failing module throws before it logs, so its start never
                               // appears in the log.
                               if (name == failing)
                                   throw std::runtime_error("cannot start " + name);
                               log.push_back("start " + name);
                           },
                           [&log, name] { log.push_back("stop " + name); }});
    }
    return modules;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // ModuleLifetime is expected to start the modules in list order when it is built and stop them
    // in reverse order when it is destroyed; the inner block ends its lifetime so that the stops
    // can be checked after it.
    void modulesStopInReverseOrder()
    {
        std::vector<std::string> log;
        {
            const ModuleLifetime modules(LoggingModules(log, {"platform", "misc", "ibutils"}));
            QCOMPARE(log, (std::vector<std::string>{"start platform", "start misc", "start ibutils"}));
        }
        QCOMPARE(log, (std::vector<std::string>{"start platform", "start misc", "start ibutils", "stop ibutils",
                                                "stop misc", "stop platform"}));
    }

    void failedStartStopsOnlyThoseStarted()
    {
        std::vector<std::string> log;
        try {
            // The start of misc throws inside the constructor, so modules is never fully built and
            // no destructor of ModuleLifetime runs for it.
            const ModuleLifetime modules(LoggingModules(log, {"platform", "misc", "ibutils"}, "misc"));
            QFAIL("the failing start-up was not raised");
        } catch (const std::runtime_error& e) {
            QCOMPARE(std::string(e.what()), std::string("cannot start misc"));
        }
        // Only platform had started, so it alone is stopped; misc and ibutils log nothing, not
        // even a stop.
        QCOMPARE(log, (std::vector<std::string>{"start platform", "stop platform"}));
    }

    void programModulesInTheirOrder()
    {
        std::vector<std::string> names;
        for (const Module& module : brenka::gui::ProgramModules())
            names.push_back(module.name);
        QCOMPARE(names, (std::vector<std::string>{"run-time locale", "database layer", "general utilities",
                                                  "location utilities"}));
    }

    // The real modules start (the location utilities find the client library
    // the database layer registered) and leave nothing behind.
    void programModulesStartAndStop()
    {
        {
            // Starting the real modules registers the client library and fills the upper-case
            // short month names.
            const ModuleLifetime modules(brenka::gui::ProgramModules());
            QVERIFY(brenka::GetClientLibrary(brenka::kIBServerType) != nullptr);
            QVERIFY(!brenka::ShortMonthNamesUpper.empty());
        }
        // Leaving the scope clears the month names again, and looking up the client library then
        // throws ClientError instead of returning null.
        QVERIFY(brenka::ShortMonthNamesUpper.empty());
        QVERIFY_THROWS_EXCEPTION(brenka::ClientError, brenka::GetClientLibrary(brenka::kIBServerType));
    }

    void applicationCarriesIconAndVersion()
    {
        // qApp is the application that QTEST_MAIN builds before any test slot runs.
        brenka::gui::InitializeApplication(*qApp);
        QCOMPARE(QApplication::applicationVersion(), QStringLiteral("1.1.0.2"));
        const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
        // Every listed square size must be among the icon's sizes; the failure message names the
        // missing size.
        for (const int size : {16, 24, 32, 48, 256})
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        QVERIFY(!QApplication::windowIcon().pixmap(256, 256).isNull());
    }
};

// QTEST_MAIN builds the QApplication and runs each private slot as a test; the moc include is
// needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
