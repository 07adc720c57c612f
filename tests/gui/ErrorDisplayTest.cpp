// The application's error display: which message, the full stop, the title.

#include <exception>
#include <string>

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include "WindowTestSupport.h"
#include "db/Errors.h"
#include "gui/ErrorDisplay.h"

// Table-driven tests that fix how an error becomes the text, full stop and title that the user
// sees. Each `_data` slot adds named columns and rows, and the matching slot reads them with
// QFETCH and compares one call of brenka::gui against the expected value. Raised and Wrapping
// build the exception pointers, including chains made with std::throw_with_nested, that
// ErrorMessage has to walk. The last two slots run RunShowingErrors under a MessageRecorder and
// check what it records: owner, text and title.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

using brenka::Exception;

// Takes any value, not only exceptions (the rows also pass the int 42), and returns it as an
// exception_ptr without throwing at the call site.
template <typename E> std::exception_ptr Raised(E error)
{
    return std::make_exception_ptr(std::move(error));
}

// An Exception with message outer that wraps inner.
std::exception_ptr Wrapping(const std::string& outer, const std::exception_ptr& inner)
{
    // The inner rethrow makes inner the current exception, so std::throw_with_nested stores it as
    // the nested one; the outer catch then captures the combined exception as a pointer.
    try {
        try {
            std::rethrow_exception(inner);
        } catch (...) {
            std::throw_with_nested(Exception(outer));
        }
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

} // namespace

class ErrorDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void messageOfInnermostError_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("message");

        QTest::newRow("plain error") << Raised(Exception("Table missing")) << "Table missing";
        QTest::newRow("database error") << Raised(brenka::InterBaseError("I/O error", -902)) << "I/O error";
        QTest::newRow("one inner error") << Wrapping("Cannot open", Raised(Exception("I/O error"))) << "I/O error";
        QTest::newRow("three levels") << Wrapping("outer", Wrapping("middle", Raised(Exception("innermost"))))
                                      << "innermost";
        // With an empty innermost message the expected text is the outermost one, "outer", not
        // "middle".
        QTest::newRow("innermost empty: the error's own")
            << Wrapping("outer", Wrapping("middle", Raised(Exception("")))) << "outer";
        // An inner error that is no exception gives no message of its own, so the wrapping
        // Exception's text is expected.
        QTest::newRow("inner error of unknown kind") << Wrapping("outer", Raised(42)) << "outer";
        QTest::newRow("UTF-8 text") << Raised(Exception("Datei \xc3\xa4 fehlt")) << QString::fromUtf8("Datei ä fehlt");
        QTest::newRow("empty message") << Raised(Exception("")) << "";
        // The server's messages echo paths and names: escaped as everything
        // shown is, lines kept.
        QTest::newRow("server message with terminal controls and an override")
            << Raised(
                   brenka::InterBaseError("I/O error for file \"/x\x1B]0;t\x07\xE2\x80\xAE.fdb\"\n-No such file", -902))
            << QString::fromUtf8("I/O error for file \"/x\\x1B]0;t\\x07\\xE2\\x80\\xAE.fdb\"\n-No such file");
        // The byte 0xC4 alone is not valid UTF-8, so the expected text shows it as the four
        // characters \xC4 instead of decoding it.
        QTest::newRow("bytes that are no UTF-8") << Raised(Exception("KUNDEN\xC4")) << "KUNDEN\\xC4";
        // A thrown int at the top level, with nothing wrapping it, expects the fixed generic text.
        QTest::newRow("error of unknown kind") << Raised(42) << "An error of unknown kind occurred";
    }
    void messageOfInnermostError()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, message);
        QCOMPARE(brenka::gui::ErrorMessage(error), message);
    }

    // A full stop follows unless the last character's code is 46 or below.
    void fullStopRule_data()
    {
        // Worked cases of the rule: '-' (45) and ')' (41) end the text as it is, while '/' (47)
        // and '?' (63) get a stop, so "Why?" becomes "Why?.". Blank, tab, CR and LF are below 46,
        // and an empty text stays empty.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");

        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("letter") << "Table missing"
                                << "Table missing.";
        QTest::newRow("digit") << "code 335544344"
                               << "code 335544344.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("CR LF") << "invalid:\r\nPassword cannot be blank.\r\n"
                               << "invalid:\r\nPassword cannot be blank.\r\n";
        QTest::newRow("line feed") << "line\n"
                                   << "line\n";
        QTest::newRow("blank") << "text "
                               << "text ";
        QTest::newRow("tab") << "text\t"
                             << "text\t";
        QTest::newRow("'!' (33)") << "Stop!"
                                  << "Stop!";
        QTest::newRow("')' (41)") << "(see log)"
                                  << "(see log)";
        QTest::newRow("'-' (45)") << "value -"
                                  << "value -";
        QTest::newRow("'/' (47)") << "path /"
                                  << "path /.";
        QTest::newRow("'?' (63)") << "Why?"
                                  << "Why?.";
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("Straße") << QString::fromUtf8("Straße.");
    }
    void fullStopRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(brenka::gui::WithFullStop(text), shown);
    }

    void titleRule_data()
    {
        // The expected title is the file name after the last '/', cut at its first '.'. Its first
        // character is kept and the rest is lowercased: "BRENKA.V2.BIN" gives "BRENKA", then
        // "Brenka". "brenka" keeps its lowercase start, and ".hidden" becomes empty.
        QTest::addColumn<QString>("programFile");
        QTest::addColumn<QString>("title");

        QTest::newRow("installed") << "/usr/local/bin/brenka"
                                   << "brenka";
        QTest::newRow("first letter kept") << "/opt/Brenka.exe"
                                           << "Brenka";
        QTest::newRow("cut at the first full stop") << "/opt/BRENKA.V2.BIN"
                                                    << "Brenka";
        QTest::newRow("full stop in a folder") << "/opt/tools.d/MyTool"
                                               << "Mytool";
        QTest::newRow("no folder") << "brenka"
                                   << "brenka";
        QTest::newRow("starts with a full stop") << "/opt/.hidden"
                                                 << "";
        QTest::newRow("non-ASCII") << QString::fromUtf8("/opt/ÄRGER") << QString::fromUtf8("Ärger");
    }
    void titleRule()
    {
        QFETCH(QString, programFile);
        QFETCH(QString, title);
        QCOMPARE(brenka::gui::ApplicationTitle(programFile), title);
    }

    // What an error that leaves an action comes to: the innermost message
    // with its full stop, titled after this program, owned by the widget.
    void errorOfAnActionIsShown()
    {
        brenka::test::MessageRecorder recorder;
        QWidget owner;
        bool finished = false;
        // The action throws before finished is set. The nested chain makes "connection refused"
        // the innermost message, and that is what must be shown.
        brenka::gui::RunShowingErrors(&owner, [&] {
            try {
                throw brenka::InterBaseError("connection refused", -902);
            } catch (...) {
                std::throw_with_nested(Exception("Cannot open the database"));
            }
            finished = true;
        });

        QVERIFY(!finished);
        QCOMPARE(recorder.shown.size(), 1u);
        // The owner widget passed to RunShowingErrors has to reach the recorded message unchanged.
        QCOMPARE(recorder.shown[0].owner, &owner);
        QCOMPARE(recorder.shown[0].text, QStringLiteral("connection refused."));
        // This test program's own file name: gui_error_display_tests.
        QCOMPARE(recorder.shown[0].title, QStringLiteral("gui_error_display_tests"));
    }

    void actionWithoutErrorShowsNothing()
    {
        brenka::test::MessageRecorder recorder;
        bool finished = false;
        // A null owner is passed; the action must still run, and with no error nothing is
        // recorded.
        brenka::gui::RunShowingErrors(nullptr, [&] { finished = true; });
        QVERIFY(finished);
        QVERIFY(recorder.shown.empty());
    }
};

QTEST_MAIN(ErrorDisplayTest)
#include "ErrorDisplayTest.moc"
