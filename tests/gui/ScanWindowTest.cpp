// Runs started from the window on real databases of the local server.

#include <chrono>
#include <clocale>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "support/ProductSchema.h"
#include "FaultSupport.h"
#include "LaggingDatabase.h"
#include "TcpRelay.h"
#include "WindowTestSupport.h"
#include "gui/ModuleLifetime.h"
#include "gui/TfrmMain.h"
#include "support/TempDatabase.h"
#include "support/TempUser.h"

using brenka::test::Control;
using brenka::test::MessageRecorder;
using brenka::test::TcpRelay;
using brenka::test::TempDatabase;

namespace {

bool CursorBusy()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// The window, recording whether the busy cursor was up whenever a row came.
class RecordingWindow : public brenka::gui::TfrmMain {
public:
    void AddResultRow(const std::string& tableName, const std::string& generatorName, const std::string& maxValue,
                      const std::string& genValue) override
    {
        busyWhileAdding.push_back(CursorBusy());
        TfrmMain::AddResultRow(tableName, generatorName, maxValue, genValue);
    }
    std::vector<bool> busyWhileAdding;
};

// Types the settings of database, as the user would; by default a path
// without a server part, so the local server is probed and used.
void TypeSettings(QWidget& window, const TempDatabase& database, const std::string& location = {})
{
    const brenka::test::Credentials credentials = brenka::test::ServerCredentials();
    QTest::keyClicks(&Control<QLineEdit>(window, "edtPath"),
                     QString::fromStdString(location.empty() ? database.Path() : location));
    Control<QLineEdit>(window, "edtUserName").setText(QString::fromStdString(credentials.user));
    QTest::keyClicks(&Control<QLineEdit>(window, "edtPassword"), QString::fromStdString(credentials.password));
}

// The location of database through the relay.
std::string ThroughRelay(const TcpRelay& relay, const TempDatabase& database)
{
    return brenka::test::LocationThroughPort(relay.Port(), database.Path());
}

void ClickRunScan(QWidget& window)
{
    QTest::mouseClick(&Control<QPushButton>(window, "Button2"), Qt::LeftButton);
}

// Waits, drawing and answering meanwhile, until the window's scan has ended.
bool WaitScanEnded(const brenka::gui::TfrmMain& window, std::chrono::milliseconds bound = std::chrono::seconds(60))
{
    return QTest::qWaitFor([&] { return !window.ScanRunning(); }, static_cast<int>(bound.count()));
}

// Runs a scan from the window to its end.
bool RunScan(brenka::gui::TfrmMain& window)
{
    ClickRunScan(window);
    return WaitScanEnded(window);
}

// Waits, drawing and answering meanwhile, until the relay holds the scan's
// next request back; then lets the rows sent before it arrive.
bool WaitHeld(const TcpRelay& relay)
{
    const bool held = QTest::qWaitFor([&] { return relay.WaitHeld(std::chrono::milliseconds(0)); }, 30000);
    QCoreApplication::processEvents();
    return held;
}

QList<QStringList> Rows(const QWidget& window)
{
    const auto& list = Control<QTableWidget>(window, "lvData");
    QList<QStringList> rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < list.columnCount(); ++column)
            texts << list.item(row, column)->text();
        rows << texts;
    }
    return rows;
}

// Answers in a whole scan from the window through a relay, adjusting nothing.
std::size_t AnswersInWindowRun(const TempDatabase& database)
{
    const TcpRelay relay;
    const MessageRecorder recorder;
    brenka::gui::TfrmMain window;
    TypeSettings(window, database, ThroughRelay(relay, database));
    if (!RunScan(window) || !recorder.shown.empty() || Rows(window).size() != brenka::test::kLaggingTables)
        throw std::runtime_error("the counting scan did not list every lagging table");
    return relay.Answers();
}

} // namespace

class ScanWindowTest : public QObject {
    Q_OBJECT

    // The program's modules, started as the program starts them.
    std::optional<brenka::gui::ModuleLifetime> modules_;

private slots:
    void initTestCase() { modules_.emplace(brenka::gui::ProgramModules()); }
    void cleanupTestCase() { modules_.reset(); }

    // Lagging generators of fixed and listed tables, in list order; with the
    // box ticked they are set, and the next run lists nothing.
    void clickListsLaggingGeneratorsInOrder()
    {
        TempDatabase database;
        brenka::test::CreateProductSchema(database);
        database.Execute({
            "INSERT INTO JEDTL VALUES (5)",
            "SET GENERATOR JEDTLNO_GENERATOR TO 2",
            "INSERT INTO SYNCDBGUID VALUES (9)",
            "INSERT INTO SYNCEXPHISTORY VALUES (4)",
            "SET GENERATOR SYNCEXPHISTORYNO_GEN TO 4",
            "CREATE TABLE CUSTOMER (CUSTOMERNO INTEGER NOT NULL PRIMARY KEY)",
            "CREATE GENERATOR CUSTOMERNO_GEN",
            "CREATE TABLE ARCHIVE (ARCHIVENO INTEGER NOT NULL PRIMARY KEY)",
            "CREATE GENERATOR ARCHIVENO_GEN",
            "INSERT INTO CUSTOMER VALUES (12)",
            "SET GENERATOR CUSTOMERNO_GEN TO 3",
            "INSERT INTO ARCHIVE VALUES (77)",
            "INSERT INTO SYNCTABLEID VALUES ('CUSTOMER', 'CUSTOMERNO_GEN', 'Y')",
            "INSERT INTO SYNCTABLEID VALUES ('ARCHIVE', 'ARCHIVENO_GEN', 'N')",
        });
        const QList<QStringList> lagging = {
            {"JEDTL", "JEDTLNO_GENERATOR", "5", "2"},
            {"SYNCDBGUID", "SYNCDBGUIDNO_GEN", "9", "0"},
            {"CUSTOMER", "CUSTOMERNO_GEN", "12", "3"},
        };

        MessageRecorder recorder;
        RecordingWindow window;
        window.show();
        TypeSettings(window, database);

        QVERIFY(RunScan(window));
        QCOMPARE(Rows(window), lagging);
        QCOMPARE(window.busyWhileAdding, std::vector<bool>(3, true));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(database.QueryInt("SELECT GEN_ID(JEDTLNO_GENERATOR, 0) FROM RDB$DATABASE"), 2);

        Control<QCheckBox>(window, "CheckBox1").setChecked(true);
        QVERIFY(RunScan(window));
        QCOMPARE(Rows(window), lagging);
        QCOMPARE(database.QueryInt("SELECT GEN_ID(JEDTLNO_GENERATOR, 0) FROM RDB$DATABASE"), 5);
        QCOMPARE(database.QueryInt("SELECT GEN_ID(CUSTOMERNO_GEN, 0) FROM RDB$DATABASE"), 12);

        QVERIFY(RunScan(window));
        QCOMPARE(Rows(window), QList<QStringList>());
        QVERIFY(recorder.shown.empty());
    }

    // A database at a path beyond ASCII, opened by a user whose name and
    // password are beyond ASCII too, whatever the locale the window runs in
    // (the program takes it from the environment at start).
    void nonAsciiPathUserAndPasswordInAnyLocale()
    {
        // Dialect 3, where the user's name can be written in SQL.
        const TempDatabase database(3, "d\u00E9mu \u00E4\u00F6\u00FC.fdb");
        brenka::test::CreateProductSchema(database);
        std::vector<std::string> sql = brenka::test::RightsForEveryone({}, {});
        sql.insert(sql.end(), {"INSERT INTO JEDTL VALUES (5)", "SET GENERATOR JEDTLNO_GENERATOR TO 2"});
        database.Execute(sql);
        const brenka::test::TempUser user(database, "J\u00DCRGEN_", "p\u00E4ssw\u00F6rd");

        for (const char* locale : {"C", "C.UTF-8"}) {
            QVERIFY(std::setlocale(LC_ALL, locale));
            MessageRecorder recorder;
            brenka::gui::TfrmMain window;
            window.show();
            Control<QLineEdit>(window, "edtPath").setText(QString::fromStdString(database.Path()));
            Control<QLineEdit>(window, "edtUserName").setText(QString::fromStdString(user.Name()));
            Control<QLineEdit>(window, "edtPassword").setText(QString::fromStdString(user.Login().password));
            QVERIFY(RunScan(window));
            QVERIFY2(recorder.shown.empty(), qPrintable(recorder.shown.empty() ? "" : recorder.shown[0].text));
            QCOMPARE(Rows(window), (QList<QStringList>{{"JEDTL", "JEDTLNO_GENERATOR", "5", "2"}}));
        }
        std::setlocale(LC_ALL, "");
    }

    // A check that fails after three rows: the error is shown, the rows and
    // the settings stay, and the window takes the next run.
    void failingRunKeepsEarlierRows()
    {
        TempDatabase database;
        brenka::test::CreateProductSchema(database);
        database.Execute({
            "INSERT INTO JEDTL VALUES (5)",
            "INSERT INTO SYNCCHANGELOG VALUES (6)",
            "INSERT INTO SYNCDBGUID VALUES (7)",
            "CREATE TABLE BROKEN (BROKENNO INTEGER NOT NULL PRIMARY KEY)",
            "INSERT INTO SYNCTABLEID VALUES ('BROKEN', 'NO_SUCH_GEN', 'Y')",
        });

        MessageRecorder recorder;
        RecordingWindow window;
        window.show();
        TypeSettings(window, database);
        Control<QCheckBox>(window, "CheckBox1").setChecked(true);

        QVERIFY(RunScan(window));
        QCOMPARE(recorder.shown.size(), 1u);
        const QString text = recorder.shown[0].text;
        QVERIFY2(text.contains(QStringLiteral("NO_SUCH_GEN")), qPrintable(text));
        QVERIFY2(text.endsWith(QLatin1Char('.')) && !text.endsWith(QStringLiteral("..")), qPrintable(text));
        QCOMPARE(recorder.shown[0].owner, &window);
        QCOMPARE(Rows(window), (QList<QStringList>{{"JEDTL", "JEDTLNO_GENERATOR", "5", "0"},
                                                   {"SYNCCHANGELOG", "SYNCCHANGELOGNO_GEN", "6", "0"},
                                                   {"SYNCDBGUID", "SYNCDBGUIDNO_GEN", "7", "0"}}));
        // Adjusted before the failure, and kept.
        QCOMPARE(database.QueryInt("SELECT GEN_ID(SYNCDBGUIDNO_GEN, 0) FROM RDB$DATABASE"), 7);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(window.isEnabled());
        QCOMPARE(Control<QLineEdit>(window, "edtPath").text(), QString::fromStdString(database.Path()));
        QVERIFY(Control<QCheckBox>(window, "CheckBox1").isChecked());

        // The next run removes the rows before it finds the password blank.
        Control<QLineEdit>(window, "edtPassword").clear();
        ClickRunScan(window);
        QCOMPARE(recorder.shown.size(), 2u);
        QCOMPARE(recorder.shown[1].text, QStringLiteral("The following connection settings are invalid:\r\n"
                                                        "Password cannot be blank.\r\n"));
        QCOMPARE(Rows(window), QList<QStringList>());
    }

    // Escape while the server is silent mid-scan: the scan ends at once and
    // says it was stopped, and what it had sent no answer for never reaches
    // the server. While it ran, another click started nothing.
    void escapeStopsAScanOnASilentServer()
    {
        TempDatabase database;
        database.Execute(brenka::test::LaggingSchema());
        TcpRelay relay;
        relay.HoldAfter(AnswersInWindowRun(database) / 2);

        MessageRecorder recorder;
        brenka::gui::TfrmMain window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        TypeSettings(window, database, ThroughRelay(relay, database));
        Control<QCheckBox>(window, "CheckBox1").setChecked(true);
        ClickRunScan(window);
        QVERIFY(WaitHeld(relay));
        const brenka::test::DatabaseState held = brenka::test::ReadState(database);
        const QList<QStringList> rowsHeld = Rows(window);

        // A run started now would clear the list and find the password blank.
        Control<QLineEdit>(window, "edtPassword").clear();
        ClickRunScan(window);
        QCoreApplication::processEvents();
        QVERIFY(window.ScanRunning());
        QVERIFY(CursorBusy());
        QVERIFY(recorder.shown.empty());
        QCOMPARE(Rows(window), rowsHeld);

        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QElapsedTimer stopping;
        stopping.start();
        QTest::keyClick(focus, Qt::Key_Escape);
        QVERIFY(WaitScanEnded(window, std::chrono::seconds(10)));
        qInfo("stopped %lld ms after Escape", static_cast<long long>(stopping.elapsed()));
        QVERIFY2(stopping.elapsed() < 1000, "the scan went on for a second after Escape");
        QCOMPARE(recorder.shown.size(), 1u);
        QCOMPARE(recorder.shown[0].text, QStringLiteral("The scan was stopped."));
        QCOMPARE(recorder.shown[0].owner, &window);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(Rows(window), rowsHeld);
        QCOMPARE(brenka::test::StateDifferences(brenka::test::ReadState(database), held), std::string());
    }

    // The adjust box is read before each table's decision, not at the click:
    // ticked while the scan waits for the server, it holds for every table.
    void adjustChoiceIsReadWhenTablesAreDecided()
    {
        TempDatabase database;
        database.Execute(brenka::test::LaggingSchema());
        TcpRelay relay;
        relay.HoldAfter(0);

        MessageRecorder recorder;
        brenka::gui::TfrmMain window;
        window.show();
        TypeSettings(window, database, ThroughRelay(relay, database));
        ClickRunScan(window);
        QVERIFY(WaitHeld(relay));
        Control<QCheckBox>(window, "CheckBox1").setChecked(true);
        relay.Release();
        QVERIFY(WaitScanEnded(window));

        QVERIFY2(recorder.shown.empty(), qPrintable(recorder.shown.empty() ? "" : recorder.shown[0].text));
        QCOMPARE(Rows(window).size(), brenka::test::kLaggingTables);
        const brenka::test::DatabaseState state = brenka::test::ReadState(database);
        for (int n = 1; n <= brenka::test::kLaggingTables; ++n)
            QCOMPARE(state.at("GEN " + brenka::test::LaggingGenerator(n)), 1000LL + n);
    }
};

QTEST_MAIN(ScanWindowTest)
#include "ScanWindowTest.moc"
