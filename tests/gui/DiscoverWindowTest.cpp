// The window's discover box and the locations of a server's aliases, with
// the real window on an X display of the test's own (Xvfb) and the real
// server. Runs alone: one case adds an alias to the server's
// databases.conf, which every test of the server shares.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "WindowTestSupport.h"
#include "gui/ModuleLifetime.h"
#include "gui/TfrmMain.h"
#include "support/ProductSchema.h"
#include "support/ServerAlias.h"
#include "support/TempDatabase.h"
#include "support/XvfbDisplay.h"

using brenka::test::Control;
using brenka::test::MessageRecorder;
using brenka::test::TempDatabase;

namespace {

void TypeSettings(QWidget& window, const std::string& location)
{
    const brenka::test::Credentials credentials = brenka::test::ServerCredentials();
    QTest::keyClicks(&Control<QLineEdit>(window, "edtPath"), QString::fromStdString(location));
    Control<QLineEdit>(window, "edtUserName").setText(QString::fromStdString(credentials.user));
    QTest::keyClicks(&Control<QLineEdit>(window, "edtPassword"), QString::fromStdString(credentials.password));
}

bool RunScan(brenka::gui::TfrmMain& window)
{
    QTest::mouseClick(&Control<QPushButton>(window, "Button2"), Qt::LeftButton);
    return QTest::qWaitFor([&] { return !window.ScanRunning(); }, 60000);
}

QList<QStringList> Rows(const QWidget& window)
{
    const auto& list = Control<QTableWidget>(window, "lvData");
    QList<QStringList> rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < list.columnCount(); ++column)
            texts << (list.item(row, column) ? list.item(row, column)->text() : QString());
        rows << texts;
    }
    return rows;
}

// No SYNCTABLEID: two keys fed by triggers, with rows imported above their
// generators.
void MakeDatabaseWithoutProductTable(const TempDatabase& db)
{
    db.Execute({
        "CREATE GENERATOR ORDERS_GEN",
        "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY)",
        "CREATE TRIGGER ORDERS_BI FOR ORDERS BEFORE INSERT AS BEGIN IF (NEW.ID IS NULL) THEN NEW.ID = "
        "GEN_ID(ORDERS_GEN, 1); END",
        "CREATE GENERATOR ITEMS_GEN",
        "CREATE TABLE ITEMS (NR INTEGER NOT NULL PRIMARY KEY)",
        "CREATE TRIGGER ITEMS_BI FOR ITEMS BEFORE INSERT AS BEGIN IF (NEW.NR IS NULL) THEN NEW.NR = NEXT VALUE FOR "
        "ITEMS_GEN; END",
        "INSERT INTO ORDERS (ID) VALUES (40)",
        "INSERT INTO ITEMS (NR) VALUES (7)",
    });
}

} // namespace

class DiscoverWindowTest : public QObject {
    Q_OBJECT

    std::optional<brenka::gui::ModuleLifetime> modules_;

private slots:
    void initTestCase() { modules_.emplace(brenka::gui::ProgramModules()); }
    void cleanupTestCase() { modules_.reset(); }

    // The box sits right of the adjust box, unticked; ticked, the list
    // shows the source column, and unticked again, not.
    void boxAndColumn()
    {
        brenka::gui::TfrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto& box = Control<QCheckBox>(window, "chkDiscover");
        const auto& adjust = Control<QCheckBox>(window, "CheckBox1");
        auto& list = Control<QTableWidget>(window, "lvData");
        QCOMPARE(box.text(), QStringLiteral("Also find generators from the catalog"));
        QCOMPARE(box.parentWidget()->objectName(), QStringLiteral("Panel3"));
        QVERIFY(box.geometry().left() > adjust.geometry().right());
        QCOMPARE(box.geometry().top(), adjust.geometry().top());
        QVERIFY(box.geometry().right() < window.width());
        QVERIFY(!box.isChecked());
        QCOMPARE(list.columnCount(), 4);

        box.setChecked(true);
        QCOMPARE(list.columnCount(), 5);
        QCOMPARE(list.horizontalHeaderItem(4)->text(), QStringLiteral("Source"));
        QCOMPARE(list.columnWidth(4), 150);
        box.setChecked(false);
        QCOMPARE(list.columnCount(), 4);
    }

    // Ticked: the pairs the catalog shows are checked, each row with its
    // source; the adjust box raises them as ever.
    void tickedBoxListsDiscoveredRowsWithTheirSource()
    {
        TempDatabase db(3);
        MakeDatabaseWithoutProductTable(db);
        MessageRecorder recorder;
        brenka::gui::TfrmMain window;
        window.show();
        TypeSettings(window, db.Path());
        QTest::mouseClick(&Control<QCheckBox>(window, "chkDiscover"), Qt::LeftButton);

        QVERIFY(RunScan(window));
        QVERIFY2(recorder.shown.empty(), qPrintable(recorder.shown.empty() ? "" : recorder.shown[0].text));
        const QList<QStringList> rows = {{"ITEMS", "ITEMS_GEN", "7", "0", "ITEMS_BI"},
                                         {"ORDERS", "ORDERS_GEN", "40", "0", "ORDERS_BI"}};
        QCOMPARE(Rows(window), rows);

        Control<QCheckBox>(window, "CheckBox1").setChecked(true);
        QVERIFY(RunScan(window));
        QCOMPARE(db.QueryInt("SELECT GEN_ID(ORDERS_GEN, 0) FROM RDB$DATABASE"), 40);
        QCOMPARE(db.QueryInt("SELECT GEN_ID(ITEMS_GEN, 0) FROM RDB$DATABASE"), 7);
        QVERIFY(RunScan(window));
        QCOMPARE(Rows(window), QList<QStringList>());
    }

    // Unticked: the server's own message, unchanged, and one line that
    // points at the box.
    void withoutTheBoxTheServerSpeaksAndTheBoxIsNamed()
    {
        TempDatabase db(3);
        MakeDatabaseWithoutProductTable(db);
        MessageRecorder recorder;
        brenka::gui::TfrmMain window;
        window.show();
        TypeSettings(window, db.Path());

        QVERIFY(RunScan(window));
        QCOMPARE(recorder.shown.size(), 1u);
        const QString text = recorder.shown[0].text;
        QVERIFY2(text.startsWith(
                     QStringLiteral("Dynamic SQL Error\n-SQL error code = -204\n-Table unknown\n-SYNCTABLEID\n")),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("\nTick \"Also find generators from the catalog\" to scan the "
                                              "generators its catalog shows.")),
                 qPrintable(text));
        QCOMPARE(text.count(QLatin1Char('\n')), 5);
        QCOMPARE(Rows(window), QList<QStringList>());
    }

    // An alias of the server's databases.conf behind every way of naming
    // the server opens the database, as isql-fb opens it.
    void aliasBehindAServerOpensTheDatabase()
    {
        if (!brenka::test::ServerAlias::Writable())
            QSKIP("the server's aliases cannot be written here");
        TempDatabase db;
        brenka::test::CreateProductSchema(db);
        db.Execute({"INSERT INTO JEDTL VALUES (5)", "SET GENERATOR JEDTLNO_GENERATOR TO 2"});
        const brenka::test::ServerAlias alias("brenka_window_", db.Path());
        for (const std::string& location :
             {"localhost:" + alias.Name(), "127.0.0.1/3050:" + alias.Name(), "localhost/gds_db:" + alias.Name()}) {
            MessageRecorder recorder;
            brenka::gui::TfrmMain window;
            window.show();
            TypeSettings(window, location);
            QVERIFY(RunScan(window));
            QVERIFY2(recorder.shown.empty(), qPrintable(QString::fromStdString(location) + ": " +
                                                        (recorder.shown.empty() ? QString() : recorder.shown[0].text)));
            QCOMPARE(Rows(window), (QList<QStringList>{{"JEDTL", "JEDTLNO_GENERATOR", "5", "2"}}));
        }
    }
};

// The window on an X display of its own, as a desktop shows it.
int main(int argc, char** argv)
{
    std::unique_ptr<brenka::test::XvfbDisplay> display;
    try {
        display = std::make_unique<brenka::test::XvfbDisplay>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot start Xvfb: %s\n", e.what());
        return EXIT_FAILURE;
    }
    ::setenv("DISPLAY", display->Name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    DiscoverWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DiscoverWindowTest.moc"
