// The X11 window check, on an Xvfb display of the test's own.

#include "ibutils/ServerWindow.h"

#include "support/TempFolder.h"
#include "support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace brenka {
namespace {

using test::SilentDisplay;
using test::WindowMaker;
using test::WriteAuthorityFile;
using test::XvfbDisplay;

// Sets an environment variable (or removes it) for one test and puts the old
// value back.
class ScopedEnv {
public:
    // Reads the old value before overwriting it, so the destructor can put it back; if the
    // variable was unset, old_ stays empty and the destructor unsets it rather than leaving an
    // empty string. Only the pointer to name is kept, so the caller's string must outlive the
    // object; every caller here passes a string literal.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        Set(value);
    }
    // Restores on scope exit; nested guards restore in reverse order, so in the access-control
    // test "wrong" goes first and XAUTHORITY briefly returns to the server's file before
    // "authority" puts back the original.
    ~ScopedEnv() { Set(old_); }
    // Copying is deleted because two copies would each restore the old value on destruction, and
    // the later restore could undo a newer setting.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // An empty optional removes the variable; otherwise setenv's third argument of 1 overwrites
    // any existing value.
    void Set(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }

    const char* name_;
    std::optional<std::string> old_;
};

// A ScopedEnv fixed to DISPLAY, with std::nullopt meaning "no display at all".
struct ScopedDisplay : ScopedEnv {
    explicit ScopedDisplay(const std::optional<std::string>& value) : ScopedEnv("DISPLAY", value) {}
};

// Uses steady_clock so a wall-clock change during the call cannot skew the result; the duration is
// truncated to whole milliseconds.
template <typename F> std::chrono::milliseconds TimeOf(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// found starts as true so that a false result can only have come from the call itself.
TEST(ServerWindow, NoDisplayAnswersNoQuickly)
{
    ScopedDisplay display(std::nullopt);
    bool found = true;
    EXPECT_LT(TimeOf([&] { found = ServerWindowExists(); }).count(), 1000);
    EXPECT_FALSE(found);
}

// The same display number written three ways: host-less, with the explicit unix prefix, and with a
// screen number.
TEST(ServerWindow, UnreachableDisplayAnswersNoQuickly)
{
    // Display numbers this high are never served here.
    for (const char* name : {":60999", "unix:60999", ":60999.0"}) {
        ScopedDisplay display{std::string(name)};
        bool found = true;
        EXPECT_LT(TimeOf([&] { found = ServerWindowExists(); }).count(), 1000) << name;
        EXPECT_FALSE(found) << name;
    }
}

// The check's bound on a display that does not answer, and the margin a
// loaded machine may add to it.
constexpr long kBoundMs = 3000;
// With the 3000 ms bound, this gives the 5000 ms ceiling the frozen-display checks below allow.
constexpr long kMarginMs = 2000;

TEST(ServerWindow, FrozenDisplayAnswersNoWithinTheBound)
{
    // An Xvfb showing the server's window, then stopped: the system still
    // takes the connection, nothing answers it.
    std::unique_ptr<XvfbDisplay> xvfb;
    // The maker connects to the new display by name, so it is built after the Xvfb, and it must be
    // connected before the display is frozen.
    std::unique_ptr<WindowMaker> maker;
    std::unique_ptr<SilentDisplay> silent;
    try {
        xvfb = std::make_unique<XvfbDisplay>();
        maker = std::make_unique<WindowMaker>(xvfb->Name());
        silent = std::make_unique<SilentDisplay>();
    } catch (const std::exception& e) {
        // FAIL() returns from the test function, so the dereferences below are never reached when
        // any of the three failed to start.
        FAIL() << "This test needs its own Xvfb display and a local X socket: " << e.what();
    }
    // The class and title are the ones the check looks for, so a live display would answer yes;
    // any "no" below therefore comes from the freeze.
    const xcb_window_t w = maker->Create(maker->Root());
    maker->SetClass(w, "ibserver", "IB_Server");
    maker->SetName(w, "Interbase Server");
    // Flushes the requests so that the window and its properties exist on the server before it
    // stops answering.
    maker->Sync();

    xvfb->Freeze();
    {
        ScopedDisplay display{xvfb->Name()};
        bool found = true;
        // The time is printed as well as checked, so a slow run shows how close it came to the
        // 5000 ms ceiling.
        const long ms = TimeOf([&] { found = ServerWindowExists(); }).count();
        std::printf("stopped Xvfb: answered no after %ld ms\n", ms);
        EXPECT_FALSE(found);
        EXPECT_LT(ms, kBoundMs + kMarginMs);
    }
    // Once the display answers again the window is found, which proves the earlier "no" came from
    // the freeze and not from a missing window.
    xvfb->Thaw();
    {
        // The same display, answering again, shows the window.
        ScopedDisplay display{xvfb->Name()};
        EXPECT_TRUE(ServerWindowExists());
    }

    // A socket that accepts and never answers.
    ScopedDisplay display{silent->Name()};
    // The silent socket is a second way to get a connection with no reply, separate from the
    // stopped Xvfb.
    bool found = true;
    const long ms = TimeOf([&] { found = ServerWindowExists(); }).count();
    std::printf("silent display socket: answered no after %ld ms\n", ms);
    EXPECT_FALSE(found);
    EXPECT_LT(ms, kBoundMs + kMarginMs);
    // At least one accepted connection shows the quick "no" came after reaching the socket, not
    // from failing to connect.
    EXPECT_GE(silent->Accepted(), 1u) << "the check did not reach the silent display";
}

TEST(ServerWindow, DisplayWithAccessControlIsReachedWithTheUsersCookie)
{
    // Declared first, so it is destroyed last and the authority files outlive the Xvfb that reads
    // them.
    const test::TempFolder folder("brenka-xauth-");
    const std::string serverFile = (folder.Path() / "server").string();
    const std::string otherFile = (folder.Path() / "other").string();
    std::unique_ptr<XvfbDisplay> xvfb;
    std::unique_ptr<WindowMaker> maker;
    {
        // Two files with different cookies; only serverFile is given to the Xvfb, so otherFile's
        // cookie is unknown to the display.
        WriteAuthorityFile(serverFile, "0123456789abcdef");
        WriteAuthorityFile(otherFile, "fedcba9876543210");
        // Set while the Xvfb and maker start, so the maker authenticates with the server's cookie.
        ScopedEnv authority("XAUTHORITY", serverFile);
        try {
            xvfb = std::make_unique<XvfbDisplay>(serverFile);
            maker = std::make_unique<WindowMaker>(xvfb->Name());
        } catch (const std::exception& e) {
            FAIL() << "This test needs its own Xvfb display: " << e.what();
        }
        const xcb_window_t w = maker->Create(maker->Root());
        maker->SetClass(w, "ibserver", "IB_Server");
        maker->SetName(w, "Interbase Server");
        maker->Sync();

        ScopedDisplay display{xvfb->Name()};
        EXPECT_TRUE(ServerWindowExists()) << "with the server's cookie";
        // Overrides the XAUTHORITY set at 309 inside the same scope, so only the cookie changes
        // between the two checks.
        ScopedEnv wrong("XAUTHORITY", otherFile);
        EXPECT_FALSE(ServerWindowExists()) << "with a cookie the server does not know";
    }
    // The maker's connection is closed before the display it talks to is stopped.
    maker.reset();
    xvfb.reset();
}

// Each test gets a fresh Xvfb, a maker connected to it, and DISPLAY pointing at it. Members are
// destroyed in reverse order, so DISPLAY is restored first, then the maker disconnects, then the
// Xvfb stops.
class ServerWindowOnXvfb : public ::testing::Test {
protected:
    void SetUp() override
    {
        try {
            xvfb_ = std::make_unique<XvfbDisplay>();
            maker_ = std::make_unique<WindowMaker>(xvfb_->Name());
        } catch (const std::exception& e) {
            // A fatal failure in SetUp stops the test body from running, so tests never use an
            // unset maker_.
            FAIL() << "This test needs its own Xvfb display: " << e.what();
        }
        display_ = std::make_unique<ScopedDisplay>(xvfb_->Name());
    }

    // Shows a top-level window with this class and title (as WM_NAME).
    xcb_window_t Show(const std::string& windowClass, const std::string& title, bool mapped = false)
    {
        // The instance string is always "ibserver"; only the class (the second WM_CLASS string)
        // varies.
        const xcb_window_t w = maker_->Create(maker_->Root(), mapped);
        maker_->SetClass(w, "ibserver", windowClass);
        maker_->SetName(w, title);
        maker_->Sync();
        return w;
    }

    std::unique_ptr<XvfbDisplay> xvfb_;
    std::unique_ptr<WindowMaker> maker_;
    std::unique_ptr<ScopedDisplay> display_;
};

TEST_F(ServerWindowOnXvfb, EmptyDisplayAnswersNo)
{
    EXPECT_FALSE(ServerWindowExists());
}

TEST_F(ServerWindowOnXvfb, HiddenWindowOfClassAndTitleAnswersYes)
{
    Show("IB_Server", "Interbase Server");
    EXPECT_TRUE(ServerWindowExists());
}

// The first two windows each match only one of class and title, so the yes must come from the
// third.
TEST_F(ServerWindowOnXvfb, MappedWindowAmongOthersAnswersYes)
{
    Show("XTerm", "Interbase Server", true);
    Show("IB_Server", "Other", true);
    Show("IB_Server", "Interbase Server", true);
    EXPECT_TRUE(ServerWindowExists());
}

TEST_F(ServerWindowOnXvfb, ClassAndTitleMustBothMatchExactly)
{
    struct Near {
        const char* windowClass;
        const char* title;
    };
    // Near misses: trailing space, changed case in title or class, a suffixed class, and an empty
    // title or class.
    for (const Near& n : {Near{"IB_Server", "Interbase Server "}, Near{"IB_Server", "interbase server"},
                          Near{"ib_server", "Interbase Server"}, Near{"IB_Server2", "Interbase Server"},
                          Near{"IB_Server", ""}, Near{"", "Interbase Server"}})
        Show(n.windowClass, n.title);
    EXPECT_FALSE(ServerWindowExists());
}

TEST_F(ServerWindowOnXvfb, ClassIsTheSecondWmClassString)
{
    // Instance "IB_Server", class something else: no match.
    const xcb_window_t w = maker_->Create(maker_->Root());
    // Here the instance holds the wanted string and the class does not, showing the check compares
    // only the second string.
    maker_->SetClass(w, "IB_Server", "Other");
    maker_->SetName(w, "Interbase Server");
    maker_->Sync();
    EXPECT_FALSE(ServerWindowExists());
}

TEST_F(ServerWindowOnXvfb, NetWmNameIsTheTitleWhenSet)
{
    // Only _NET_WM_NAME is set, with no WM_NAME, and the window is still found.
    const xcb_window_t utf8Only = maker_->Create(maker_->Root());
    maker_->SetClass(utf8Only, "ibserver", "IB_Server");
    maker_->SetNetName(utf8Only, "Interbase Server");
    maker_->Sync();
    EXPECT_TRUE(ServerWindowExists());
}

TEST_F(ServerWindowOnXvfb, NetWmNameOverridesWmName)
{
    const xcb_window_t w = maker_->Create(maker_->Root());
    maker_->SetClass(w, "ibserver", "IB_Server");
    maker_->SetName(w, "Interbase Server");
    // A title that differs only in _NET_WM_NAME hides the matching WM_NAME, so _NET_WM_NAME wins
    // whenever it is set.
    maker_->SetNetName(w, "Interbase Server \u2014 idle");
    maker_->Sync();
    EXPECT_FALSE(ServerWindowExists());
}

TEST_F(ServerWindowOnXvfb, ClientInsideWindowManagerFrameAnswersYes)
{
    // A reparenting window manager puts the client inside frames of its own.
    const xcb_window_t frame = maker_->Create(maker_->Root(), true);
    // The client sits two levels below the root inside windows with no class or title, as a
    // reparenting window manager would leave it.
    const xcb_window_t inner = maker_->Create(frame, true);
    const xcb_window_t client = maker_->Create(inner, true);
    maker_->SetClass(client, "ibserver", "IB_Server");
    maker_->SetName(client, "Interbase Server");
    maker_->Sync();
    EXPECT_TRUE(ServerWindowExists());
}

TEST_F(ServerWindowOnXvfb, ChildOfAnotherClientIsNotTopLevel)
{
    const xcb_window_t other = Show("XTerm", "xterm", true);
    // The match lies under a window that has its own class and title, so it is not counted as a
    // top-level window.
    const xcb_window_t child = maker_->Create(other, true);
    maker_->SetClass(child, "ibserver", "IB_Server");
    maker_->SetName(child, "Interbase Server");
    maker_->Sync();
    EXPECT_FALSE(ServerWindowExists());
}

} // namespace
} // namespace brenka
