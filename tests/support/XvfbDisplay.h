#pragma once
// A private X server (Xvfb) for one test, and windows shown on it.

#include <xcb/xcb.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <sys/types.h>

namespace brenka::test {

// Starts Xvfb on a free display number; stops it when destroyed. Throws
// std::runtime_error, with Xvfb's own messages, when it cannot start.
class XvfbDisplay {
public:
    // With an authority file, Xvfb lets in only clients that show one of its
    // cookies.
    explicit XvfbDisplay(const std::string& authorityFile = "");
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":N", as DISPLAY names it.
    const std::string& Name() const { return name_; }

    // Stops the server (SIGSTOP): connections are still taken by the
    // system, but nothing answers them until Thaw (SIGCONT).
    void Freeze();
    void Thaw();

private:
    pid_t pid_ = -1;
    std::string name_;
};

// Writes an authority file with one MIT-MAGIC-COOKIE-1 entry that holds for
// every display.
void WriteAuthorityFile(const std::string& path, const std::string& cookie);

// A display that accepts connections on its local socket
// (/tmp/.X11-unix/X<n>, for a number no server uses) and never says a word,
// as a hung X server does. Removes the socket when destroyed.
class SilentDisplay {
public:
    SilentDisplay();
    ~SilentDisplay();
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;

    const std::string& Name() const { return name_; }
    std::size_t Accepted() const noexcept { return accepted_; }

private:
    void Loop();

    int listener_ = -1;
    std::string path_;
    std::string name_;
    std::atomic<std::size_t> accepted_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A client connection that creates windows; they go away with it.
class WindowMaker {
public:
    explicit WindowMaker(const std::string& display);
    ~WindowMaker();
    WindowMaker(const WindowMaker&) = delete;
    WindowMaker& operator=(const WindowMaker&) = delete;

    xcb_window_t Root() const;
    // An unmapped window under Parent, or a mapped one.
    xcb_window_t Create(xcb_window_t parent, bool mapped = false);
    // WM_CLASS: "instance\0class\0".
    void SetClass(xcb_window_t window, const std::string& instance, const std::string& windowClass);
    void SetName(xcb_window_t window, const std::string& title);    // WM_NAME, STRING
    void SetNetName(xcb_window_t window, const std::string& title); // _NET_WM_NAME, UTF8_STRING
    // Waits until the server has carried out every request sent so far.
    void Sync();

private:
    xcb_atom_t Atom(const char* name);
    void SetProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::string& value);

    xcb_connection_t* c_;
    xcb_screen_t* screen_;
};

} // namespace brenka::test
