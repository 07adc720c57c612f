// The window program on an X display of its own, driven from outside as a
// window manager drives it, while its scan waits on a server that has gone
// silent mid-scan: it still answers the manager's ping, and a close request
// ends the program at once without anything more reaching the database.

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <csignal>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/wait.h>

#include "support/XvfbDisplay.h"
#include "FaultSupport.h"
#include "LaggingDatabase.h"
#include "LostRun.h"
#include "TcpRelay.h"
#include "support/FileText.h"
#include "support/RunProcess.h"
#include "support/TempFolder.h"

namespace brenka::test {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kWindowHost = BRENKA_WINDOW_HOST;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Exactly what the window program is given: the display, the server's
// credentials and a plain path.
std::map<std::string, std::string> WindowEnvironment(const XvfbDisplay& display)
{
    const Credentials credentials = ServerCredentials();
    return {{"DISPLAY", display.Name()},    {"QT_QPA_PLATFORM", "xcb"},
            {"ISC_USER", credentials.user}, {"ISC_PASSWORD", credentials.password},
            {"PATH", "/usr/bin:/bin"},      {"HOME", "/tmp"}};
}

// What a window manager does with a program's windows, and no more: it finds
// them, pings them and asks them to close. It watches the root window for
// the answers to its pings.
class WindowManagerStandIn {
public:
    explicit WindowManagerStandIn(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr))
    {
        if (xcb_connection_has_error(c_)) {
            xcb_disconnect(c_);
            throw std::runtime_error("Cannot connect to X display " + display);
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        // Where the program sends its answers to pings.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        protocols_ = Atom("WM_PROTOCOLS");
        deleteWindow_ = Atom("WM_DELETE_WINDOW");
        ping_ = Atom("_NET_WM_PING");
        pid_ = Atom("_NET_WM_PID");
    }
    ~WindowManagerStandIn() { xcb_disconnect(c_); }
    WindowManagerStandIn(const WindowManagerStandIn&) = delete;
    WindowManagerStandIn& operator=(const WindowManagerStandIn&) = delete;

    // The viewable top-level window of process pid, once there is one.
    std::optional<xcb_window_t> FindWindowOf(pid_t pid, std::chrono::seconds bound)
    {
        const Clock::time_point until = Clock::now() + bound;
        while (Clock::now() < until) {
            const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
                xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr), &std::free);
            if (tree) {
                const xcb_window_t* children = xcb_query_tree_children(tree.get());
                for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
                    if (Viewable(children[i]) && ProcessOf(children[i]) == pid)
                        return children[i];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    // Pings window; the seconds until its answer reached the root window, or
    // nothing when none came within bound.
    std::optional<double> Ping(xcb_window_t window, std::chrono::seconds bound)
    {
        const std::uint32_t timestamp = ++pingCount_;
        Send(window, {ping_, timestamp, window});
        const Clock::time_point sent = Clock::now();
        while (Clock::now() < sent + bound) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                const bool answer = IsPingAnswer(event, window, timestamp);
                std::free(event);
                if (answer)
                    return SecondsSince(sent);
            }
            pollfd wait{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&wait, 1, 10);
        }
        return std::nullopt;
    }

    // The close button of the frame: WM_DELETE_WINDOW.
    void RequestClose(xcb_window_t window) { Send(window, {deleteWindow_, XCB_CURRENT_TIME, 0}); }

private:
    xcb_atom_t Atom(const char* name)
    {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        if (!reply)
            throw std::runtime_error(std::string("Cannot intern atom ") + name);
        return reply->atom;
    }

    bool Viewable(xcb_window_t window)
    {
        const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr), &std::free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    std::optional<pid_t> ProcessOf(xcb_window_t window)
    {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, pid_, XCB_ATOM_CARDINAL, 0, 1), nullptr),
            &std::free);
        if (!property || xcb_get_property_value_length(property.get()) != 4)
            return std::nullopt;
        return static_cast<pid_t>(*static_cast<const std::uint32_t*>(xcb_get_property_value(property.get())));
    }

    // A WM_PROTOCOLS message to the client that owns window.
    void Send(xcb_window_t window, std::initializer_list<std::uint32_t> data)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols_;
        std::size_t i = 0;
        for (const std::uint32_t value : data)
            message.data.data32[i++] = value;
        xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(c_);
    }

    bool IsPingAnswer(const xcb_generic_event_t* event, xcb_window_t window, std::uint32_t timestamp) const
    {
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        return message->window == root_ && message->type == protocols_ && message->data.data32[0] == ping_ &&
               message->data.data32[1] == timestamp && message->data.data32[2] == window;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_atom_t protocols_ = 0, deleteWindow_ = 0, ping_ = 0, pid_ = 0;
    std::uint32_t pingCount_ = 0;
};

// The seconds until process pid ended (left for its parent to reap), or
// nothing when it still runs after bound.
std::optional<double> WaitEnded(pid_t pid, Clock::time_point since, std::chrono::seconds bound)
{
    while (Clock::now() < since + bound) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return SecondsSince(since);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

// The bound on an answer that should come at once: least, plus what the
// program took to start and show its window under the same load. A program
// that waits on the silent server never answers, however long the bound.
double QuickBound(double shownSeconds, double least)
{
    return least + shownSeconds;
}

// The window program on display, idle after a scan of db that ended, ended
// by SIGTERM: endSeconds is how long it took to end, the cost of its
// libraries' own teardown (and the sanitizers', in their build) under the
// load of the moment.
void EndIdleAfterAScan(const XvfbDisplay& display, const TempDatabase& db, std::optional<double>& endSeconds)
{
    BoundedRunOptions options;
    options.env = WindowEnvironment(display);
    options.bound = std::chrono::seconds(60);
    // The host writes the window's word on the scan here.
    const TempFolder folder;
    const std::string report = (folder.Path() / "report").string();
    options.env["WINDOW_HOST_REPORT"] = report;
    TcpRelay relay;
    std::string ended;
    options.whileRunning = [&](pid_t pid) {
        WindowManagerStandIn manager(display.Name());
        ASSERT_TRUE(manager.FindWindowOf(pid, std::chrono::seconds(30))) << "the program showed no window";
        // The window says its scan no longer runs, its rows listed.
        const Clock::time_point until = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < until && !ended.ends_with('\n')) {
            ended = ReadFileText(report);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_EQ(ended, "ended " + std::to_string(kLaggingTables) + "\n") << "the window's scan did not end";
        ASSERT_GT(relay.Answers(), 0u) << "the scan never reached the server";
        const Clock::time_point signalled = Clock::now();
        ::kill(pid, SIGTERM);
        endSeconds = WaitEnded(pid, signalled, std::chrono::seconds(10));
    };
    const BoundedResult run = RunBounded(kWindowHost, {LocationThroughPort(relay.Port(), db.Path())}, options);
    ASSERT_FALSE(run.hung) << "still running after " << run.seconds << " s";
    EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal << ": " << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(endSeconds) << "still running 10 s after the signal";
}

// The bound on ending a scan held by the silent server: what ending an idle
// window costs under the same load, twice over as the load may change
// between the two runs, plus least for the held server's cancel (given
// 250 ms) and the stopped scan.
double EndBound(double idleEndSeconds, double least)
{
    return least + 2 * idleEndSeconds;
}

TEST(SilentServerWindow, AnswersPingAndEndsAtOnceOnClose)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    TcpRelay relay;
    relay.HoldAfter(AnswersInWholeRun(db) / 2);
    std::unique_ptr<XvfbDisplay> display;
    try {
        display = std::make_unique<XvfbDisplay>();
    } catch (const std::exception& e) {
        FAIL() << "This test needs Xvfb: " << e.what();
    }
    std::optional<double> idleEndSeconds;
    EndIdleAfterAScan(*display, db, idleEndSeconds);
    ASSERT_FALSE(HasFatalFailure());

    BoundedRunOptions options;
    options.env = WindowEnvironment(*display);
    options.bound = std::chrono::seconds(90);
    DatabaseState held;
    std::optional<double> pingSeconds, closeSeconds;
    double shownSeconds = 0;
    options.whileRunning = [&](pid_t pid) {
        const Clock::time_point started = Clock::now();
        WindowManagerStandIn manager(display->Name());
        const std::optional<xcb_window_t> window = manager.FindWindowOf(pid, std::chrono::seconds(30));
        ASSERT_TRUE(window) << "the program showed no window";
        shownSeconds = SecondsSince(started);
        ASSERT_TRUE(relay.WaitHeld(std::chrono::seconds(30))) << "the scan never reached its mid-point";
        held = ReadState(db);

        pingSeconds = manager.Ping(*window, std::chrono::seconds(10));
        const Clock::time_point closing = Clock::now();
        manager.RequestClose(*window);
        closeSeconds = WaitEnded(pid, closing, std::chrono::seconds(10));
    };
    const BoundedResult run =
        RunBounded(kWindowHost, {LocationThroughPort(relay.Port(), db.Path()), "adjust"}, options);

    ASSERT_FALSE(run.hung) << "still running after " << run.seconds << " s";
    EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal << ": " << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(pingSeconds) << "no answer to the ping";
    EXPECT_LT(*pingSeconds, QuickBound(shownSeconds, 0.5)) << "the window showed " << shownSeconds << " s after start";
    ASSERT_TRUE(closeSeconds) << "still running 10 s after the close request";
    EXPECT_LT(*closeSeconds, EndBound(*idleEndSeconds, 1.0))
        << "an idle window ended " << *idleEndSeconds << " s after SIGTERM";
    EXPECT_EQ(StateDifferences(ReadState(db), held), "");
    std::printf("window shown %.3f s after start; ping answered in %.3f s; ended %.3f s after the close request "
                "(an idle window in %.3f s)\n",
                shownSeconds, *pingSeconds, *closeSeconds, *idleEndSeconds);
}

// SIGTERM and SIGINT end the program as the close button does: the scan
// waiting on the silent server is stopped, nothing more reaches the
// database, and the program exits normally, at once.
TEST(SilentServerWindow, EndsOnSigtermAndSigintAsIfClosed)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    const std::size_t answers = AnswersInWholeRun(db);
    std::unique_ptr<XvfbDisplay> display;
    try {
        display = std::make_unique<XvfbDisplay>();
    } catch (const std::exception& e) {
        FAIL() << "This test needs Xvfb: " << e.what();
    }
    std::optional<double> idleEndSeconds;
    EndIdleAfterAScan(*display, db, idleEndSeconds);
    ASSERT_FALSE(HasFatalFailure());
    BoundedRunOptions options;
    options.env = WindowEnvironment(*display);
    options.bound = std::chrono::seconds(90);

    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        TcpRelay relay;
        relay.HoldAfter(answers / 2);
        DatabaseState held;
        std::optional<double> endSeconds;
        options.whileRunning = [&](pid_t pid) {
            WindowManagerStandIn manager(display->Name());
            ASSERT_TRUE(manager.FindWindowOf(pid, std::chrono::seconds(30))) << "the program showed no window";
            ASSERT_TRUE(relay.WaitHeld(std::chrono::seconds(30))) << "the scan never reached its mid-point";
            held = ReadState(db);
            const Clock::time_point signalled = Clock::now();
            ::kill(pid, signal);
            endSeconds = WaitEnded(pid, signalled, std::chrono::seconds(10));
        };
        const BoundedResult run =
            RunBounded(kWindowHost, {LocationThroughPort(relay.Port(), db.Path()), "adjust"}, options);
        ASSERT_FALSE(run.hung) << "still running after " << run.seconds << " s";
        EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal << ": " << run.err;
        EXPECT_EQ(run.status, 0) << run.err;
        ASSERT_TRUE(endSeconds) << "still running 10 s after the signal";
        EXPECT_LT(*endSeconds, EndBound(*idleEndSeconds, 1.0))
            << "an idle window ended " << *idleEndSeconds << " s after SIGTERM";
        EXPECT_EQ(StateDifferences(ReadState(db), held), "");
        ResetGenerators(db);
    }
}

// The program itself, idle after a scan that ended: the signal still ends
// it as a close does. The client library, once used, would otherwise keep
// it running.
TEST(IdleWindow, EndsOnSigtermAfterAScan)
{
    TempDatabase db;
    db.Execute(LaggingSchema());
    std::unique_ptr<XvfbDisplay> display;
    try {
        display = std::make_unique<XvfbDisplay>();
    } catch (const std::exception& e) {
        FAIL() << "This test needs Xvfb: " << e.what();
    }
    std::optional<double> endSeconds;
    EndIdleAfterAScan(*display, db, endSeconds);
}

} // namespace
} // namespace brenka::test
