// The window as the user meets it: texts, layout, keyboard, list, errors.

#include <optional>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "WindowTestSupport.h"
#include "gui/ErrorDisplay.h"
#include "gui/TfrmMain.h"

using brenka::gui::TfrmMain;
using brenka::test::Control;
using brenka::test::MessageRecorder;

namespace {

// The validation text when all three settings are blank: a header line, then one line per field
// named by its caption, every line ending in CRLF, the last one included.
const QString kAllBlank = QStringLiteral("The following connection settings are invalid:\r\n"
                                         "DB Path cannot be blank.\r\n"
                                         "Username cannot be blank.\r\n"
                                         "Password cannot be blank.\r\n");

// Joins the texts of every column of one row; every cell of that row must hold an item, since
// item() is dereferenced without a check.
QStringList RowTexts(const QTableWidget& list, int row)
{
    QStringList texts;
    for (int column = 0; column < list.columnCount(); ++column)
        texts << list.item(row, column)->text();
    return texts;
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void initialState()
    {
        TfrmMain window;
        QCOMPARE(window.objectName(), QStringLiteral("frmMain"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Brenka"));
        // The design height is the two stacked panels: Panel1 249 plus Panel2 337 makes 586.
        QCOMPARE(window.size(), QSize(602, 586));
        QCOMPARE(window.font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(window.font().pixelSize(), 11);
        QVERIFY(!window.font().bold() && !window.font().italic() && !window.font().underline());

        QCOMPARE(Control<QLineEdit>(window, "edtPath").text(), QString());
        // Only the user name is filled in at start; the path and the password start empty.
        QCOMPARE(Control<QLineEdit>(window, "edtUserName").text(), QStringLiteral("SYSDBA"));
        QCOMPARE(Control<QLineEdit>(window, "edtPassword").text(), QString());
        QCOMPARE(Control<QLabel>(window, "lblPath").text(), QStringLiteral("DB Path"));
        QCOMPARE(Control<QLabel>(window, "lblUserName").text(), QStringLiteral("Username"));
        QCOMPARE(Control<QLabel>(window, "lblPassword").text(), QStringLiteral("Password"));
        QCOMPARE(Control<QPushButton>(window, "Button2").text(), QStringLiteral("Run Scan"));
        QCOMPARE(Control<QCheckBox>(window, "CheckBox1").text(), QStringLiteral("Adjust Generators During Scan"));
        QVERIFY(!Control<QCheckBox>(window, "CheckBox1").isChecked());
        QCOMPARE(Control<QTableWidget>(window, "lvData").rowCount(), 0);

        // What the scan reads is what the controls hold.
        QCOMPARE(window.UserName(), std::string("SYSDBA"));
        // The captions the scan reads back are the label texts, the same names the validation
        // message uses.
        QCOMPARE(window.PathCaption(), std::string("DB Path"));
        QCOMPARE(window.UserNameCaption(), std::string("Username"));
        QCOMPARE(window.PasswordCaption(), std::string("Password"));
        QVERIFY(!window.AdjustGenerators());
    }

    // Each control by its name: kind, parent and place at the design size.
    void controlsInTheirPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry"); // an empty size: the caption sizes it

        // Panel2 is split into lvData (296 high) and Panel3 (41 high): 296 + 41 = 337.
        QTest::newRow("Panel1") << "Panel1"
                                << "QWidget"
                                << "frmMain" << QRect(0, 0, 602, 249);
        QTest::newRow("lblPath") << "lblPath"
                                 << "QLabel"
                                 << "Panel1" << QRect(16, 22, 0, 0);
        QTest::newRow("edtPath") << "edtPath"
                                 << "QLineEdit"
                                 << "Panel1" << QRect(16, 41, 257, 21);
        QTest::newRow("lblUserName") << "lblUserName"
                                     << "QLabel"
                                     << "Panel1" << QRect(16, 70, 0, 0);
        QTest::newRow("edtUserName") << "edtUserName"
                                     << "QLineEdit"
                                     << "Panel1" << QRect(16, 89, 257, 21);
        QTest::newRow("lblPassword") << "lblPassword"
                                     << "QLabel"
                                     << "Panel1" << QRect(16, 116, 0, 0);
        QTest::newRow("edtPassword") << "edtPassword"
                                     << "QLineEdit"
                                     << "Panel1" << QRect(16, 135, 257, 21);
        QTest::newRow("Panel2") << "Panel2"
                                << "QWidget"
                                << "frmMain" << QRect(0, 249, 602, 337);
        QTest::newRow("lvData") << "lvData"
                                << "QTableWidget"
                                << "Panel2" << QRect(0, 0, 602, 296);
        QTest::newRow("Panel3") << "Panel3"
                                << "QWidget"
                                << "Panel2" << QRect(0, 296, 602, 41);
        QTest::newRow("Button2") << "Button2"
                                 << "QPushButton"
                                 << "Panel3" << QRect(16, 8, 75, 25);
        // CheckBox1 spans x 112 to 297 at its design width, so chkDiscover at 313 leaves a
        // 16-pixel gap.
        QTest::newRow("CheckBox1") << "CheckBox1"
                                   << "QCheckBox"
                                   << "Panel3" << QRect(112, 12, 185, 17);
        // 16 pixels right of the adjust box (at its design width), sized by
        // its caption.
        QTest::newRow("chkDiscover") << "chkDiscover"
                                     << "QCheckBox"
                                     << "Panel3" << QRect(313, 12, 0, 0);
    }
    // Each data row is checked on a window that is shown and exposed, so its layout has been
    // applied before any geometry is read.
    void controlsInTheirPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);

        TfrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QWidget& control = Control<QWidget>(window, qPrintable(name));
        QCOMPARE(QString::fromLatin1(control.metaObject()->className()), className);
        QCOMPARE(control.parentWidget()->objectName(), parent);
        if (name == "chkDiscover") {
            // Beside the adjust box, which grows where the font needs it.
            const QRect adjust = Control<QWidget>(window, "CheckBox1").geometry();
            // The gap is kept however wide the adjust box grows: if CheckBox1 is 200 wide, the
            // expected x is 313 + 200 - 185 = 328.
            QCOMPARE(control.pos(), QPoint(geometry.left() + adjust.width() - 185, geometry.top()));
            QVERIFY(control.geometry().right() < window.width());
            QCOMPARE(control.height(), 17);
            return;
        }
        QCOMPARE(control.pos(), geometry.topLeft());
        if (name == "CheckBox1") {
            // At least the design width: wider where the font needs it.
            QVERIFY(control.width() >= geometry.width());
            QCOMPARE(control.height(), geometry.height());
        } else if (!geometry.size().isEmpty()) {
            QCOMPARE(control.size(), geometry.size());
        }
    }

    void tabOrder()
    {
        // Two rows give the list something to hold focus on while Tab is pressed.
        TfrmMain window;
        // Tab leaves a list that holds rows instead of moving between cells.
        window.AddResultRow("JEDTL", "JEDTLNO_GENERATOR", "5", "1");
        window.AddResultRow("SYNCDBGUID", "SYNCDBGUIDNO_GEN", "9", "0");
        window.show();
        // The window must be active before it has a focus widget that key clicks can reach.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Typing starts in the location box.
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edtPath"));

        // Seven Tab presses walk the whole cycle; after chkDiscover focus wraps back to edtPath.
        const QStringList cycle = {"edtUserName", "edtPassword", "lvData", "Button2",
                                   "CheckBox1",   "chkDiscover", "edtPath"};
        for (const QString& expected : cycle) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), expected);
        }
    }

    void passwordShowsOneStarPerCharacter()
    {
        TfrmMain window;
        auto& password = Control<QLineEdit>(window, "edtPassword");
        // Spaces count as characters and are kept in the password.
        QTest::keyClicks(&password, QStringLiteral("se cr"));
        password.insert(QString::fromUtf8("\xc3\xa9")); // as an input method types it
        QTest::keyClicks(&password, QStringLiteral("t "));
        // The é is one character in two UTF-8 bytes, so it shows one star: 5 + 1 + 2 = 8 stars.
        QCOMPARE(password.displayText(), QStringLiteral("********"));
        // Password() returns the UTF-8 bytes exactly as typed, spaces included.
        QCOMPARE(window.Password(), std::string("se cr\xc3\xa9t "));
    }

    void resultListIsAnUnsortedReport()
    {
        TfrmMain window;
        auto& list = Control<QTableWidget>(window, "lvData");
        const QStringList headers = {"TableName", "Generator Name", "Max Value", "Gen Value"};
        const int widths[] = {150, 150, 100, 100};
        QCOMPARE(list.columnCount(), 4);
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(list.horizontalHeaderItem(column)->text(), headers[column]);
            QCOMPARE(list.columnWidth(column), widths[column]);
        }
        QVERIFY(list.showGrid());
        // The list shows no row numbers.
        QVERIFY(!list.verticalHeader()->isVisible() || list.verticalHeader()->isHidden());
        QCOMPARE(list.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list.editTriggers(), QAbstractItemView::NoEditTriggers);

        // The rows are inserted out of alphabetical order on purpose.
        window.AddResultRow("ZTABLE", "Z_GEN", "10", "2");
        window.AddResultRow("ATABLE", "A_GEN", "7", "-3");
        QCOMPARE(list.rowCount(), 2);
        // ZTABLE stays first, which shows the list keeps insertion order and does not sort.
        QCOMPARE(RowTexts(list, 0), (QStringList{"ZTABLE", "Z_GEN", "10", "2"}));
        QCOMPARE(RowTexts(list, 1), (QStringList{"ATABLE", "A_GEN", "7", "-3"}));

        // With SelectRows, selecting one row selects all four of its cells.
        list.selectRow(1);
        QCOMPARE(list.selectionModel()->selectedRows().size(), 1);
        QCOMPARE(list.selectedItems().size(), 4);

        window.ClearResults();
        QCOMPARE(list.rowCount(), 0);
    }

    // Names from the database are shown escaped: controls, the controls that
    // turn text around, and bytes that are no UTF-8. A name stored under
    // another than its capitalised form comes delimited and stays so.
    void resultRowsShowNamesEscaped()
    {
        TfrmMain window;
        auto& list = Control<QTableWidget>(window, "lvData");
        // The non-ASCII control bytes, the ESC byte and the lone 0xC4 byte that is not valid UTF-8
        // each come out as \xNN in upper-case hex, while printable ASCII such as [2J is kept.
        window.AddResultRow("T\xE2\x80\xAEXAM\x1B[2J", "KUNDEN\xC4", "7", "-3");
        // A quoted name keeps its quotes, and a valid non-ASCII letter is shown as it is.
        window.AddResultRow("\"Widget\"", "\u00C4_GEN", "5", "0");
        QCOMPARE(RowTexts(list, 0), (QStringList{"T\\xE2\\x80\\xAEXAM\\x1B[2J", "KUNDEN\\xC4", "7", "-3"}));
        QCOMPARE(RowTexts(list, 1), (QStringList{"\"Widget\"", QString::fromUtf8("\u00C4_GEN"), "5", "0"}));
    }

    // Enter and Escape in the edit boxes start no run: a run with these blank
    // settings would show the validation message.
    void enterAndEscapeStartNothing()
    {
        // recorder.shown collects every message the window reports, so the test can check that
        // none appeared.
        MessageRecorder recorder;
        TfrmMain window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Button2 is not the default button, so Return or Enter in an edit box does not press it.
        QVERIFY(!Control<QPushButton>(window, "Button2").isDefault());
        // With the user name cleared, any run that did start would fail validation and record a
        // message.
        Control<QLineEdit>(window, "edtUserName").clear();

        for (const char* name : {"edtPath", "edtUserName", "edtPassword"}) {
            auto& edit = Control<QLineEdit>(window, name);
            edit.setFocus();
            QTest::keyClick(&edit, Qt::Key_Return);
            QTest::keyClick(&edit, Qt::Key_Enter);
            QTest::keyClick(&edit, Qt::Key_Escape);
        }
        QVERIFY(recorder.shown.empty());
        // Escape neither closes nor hides the window.
        QVERIFY(window.isVisible());
    }

    void onlyTheListFollowsTheWindowSize()
    {
        TfrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect pathEdit = Control<QLineEdit>(window, "edtPath").geometry();
        const QRect button = Control<QPushButton>(window, "Button2").geometry();

        // The window is made larger, then smaller than its design size.
        for (const QSize size : {QSize(900, 800), QSize(640, 400)}) {
            window.resize(size);
            QTRY_COMPARE(window.size(), size);
            QTRY_COMPARE(Control<QWidget>(window, "Panel1").geometry(), QRect(0, 0, size.width(), 249));
            // The list takes the height that is left: at 900x800 it is 800 - 249 - 41 = 510 high.
            QCOMPARE(Control<QTableWidget>(window, "lvData").size(), QSize(size.width(), size.height() - 249 - 41));
            // Panel3 stays at the bottom of Panel2; its y is measured inside Panel2, below the
            // list.
            QCOMPARE(Control<QWidget>(window, "Panel3").geometry(),
                     QRect(0, size.height() - 249 - 41, size.width(), 41));
            // The edit box and the button keep their design geometry at every size.
            QCOMPARE(Control<QLineEdit>(window, "edtPath").geometry(), pathEdit);
            QCOMPARE(Control<QPushButton>(window, "Button2").geometry(), button);
        }
    }

    // The validation error ends in a line break, so it gets no full stop;
    // rows of the previous run are gone before the settings are checked.
    void blankSettingsAreShownAsTheyAre()
    {
        MessageRecorder recorder;
        TfrmMain window;
        window.AddResultRow("JEDTL", "JEDTLNO_GENERATOR", "5", "1");
        // A user name of only spaces and a tab counts as blank, since the expected text is the
        // all-blank one.
        Control<QLineEdit>(window, "edtUserName").setText(QStringLiteral(" \t "));

        QTest::mouseClick(&Control<QPushButton>(window, "Button2"), Qt::LeftButton);

        // Exactly one message is shown, even though all three settings fail.
        QCOMPARE(recorder.shown.size(), 1u);
        QCOMPARE(recorder.shown[0].text, kAllBlank);
        QCOMPARE(recorder.shown[0].owner, &window);
        // The expected title is not the window title "Brenka".
        QCOMPARE(recorder.shown[0].title, QStringLiteral("gui_window_tests"));
        // The row added before the click is gone even though validation stopped the run.
        QCOMPARE(Control<QTableWidget>(window, "lvData").rowCount(), 0);
        // No busy cursor is left behind after the failed run.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // The check does not trim the user's text in the box.
        QCOMPARE(Control<QLineEdit>(window, "edtUserName").text(), QStringLiteral(" \t "));
    }

    // The real message box: critical, one OK button, owned by the window,
    // the text as plain text; after OK the window is usable again.
    void errorMessageBox()
    {
        TfrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // What the box showed, read while it is open and compared after OK,
        // so that a failing comparison cannot leave the box waiting.
        struct Seen {
            QMessageBox::Icon icon;
            QMessageBox::StandardButtons buttons;
            QWidget* parent;
            QString title;
            Qt::TextFormat format;
            QString text;
        };
        std::optional<Seen> seen;
        // Button2.click() blocks inside the message box's own event loop, so this timer, polled
        // every 10 ms, is what finds the box and presses OK.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            seen = Seen{box->icon(),        box->standardButtons(), box->parentWidget(),
                        box->windowTitle(), box->textFormat(),      box->text()};
            // Pressing OK ends the modal loop, so the click on Button2 below can return.
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(10);
        Control<QLineEdit>(window, "edtUserName").clear();
        Control<QPushButton>(window, "Button2").click();

        // If no box ever appeared, seen stays empty and the test fails here instead of blocking.
        QVERIFY(seen.has_value());
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QCOMPARE(seen->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(seen->parent, &window);
        QCOMPARE(seen->title, QStringLiteral("gui_window_tests"));
        QCOMPARE(seen->format, Qt::PlainText);
        // The box shows LF line breaks where the validation text uses CRLF.
        QCOMPARE(seen->text, QString(kAllBlank).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // After OK no modal widget remains, and the window takes input again.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(window.isEnabled());
    }
};

// QTEST_MAIN builds the QApplication and runs each private slot as a test; the moc include is
// needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
