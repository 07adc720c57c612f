/*
 * Test fixtures for X11. XvfbDisplay spawns Xvfb and reads its display number from a pipe.
 * SilentDisplay binds a local X socket and accepts connections without ever answering. WindowMaker
 * opens an XCB connection to create windows and set their name and class properties.
 * WriteAuthorityFile writes a cookie file that XvfbDisplay can hand to Xvfb with -auth. Each
 * object owns its resource and releases it in its destructor: the child process, the socket file
 * and its accept thread, or the XCB connection.
 */
#include "support/XvfbDisplay.h"

#include "support/FileText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include <X11/Xauth.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace brenka::test {

namespace {

// How long the constructor waits for Xvfb to report its display number, in milliseconds.
constexpr int kStartTimeoutMs = 20000;

// Closes a file descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

XvfbDisplay::XvfbDisplay(const std::string& authorityFile)
{
    // Xvfb writes the display number it found free to descriptor 3, and its
    // messages to a log that explains a failed start.
    int pipeFds[2];
    // Both ends are close-on-exec, so only the copy placed at descriptor 3 reaches Xvfb.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    Fd readEnd{pipeFds[0]};
    // Kept above 3, so that the dup2 to 3 below always makes a fresh,
    // inheritable descriptor.
    Fd writeEnd{::fcntl(pipeFds[1], F_DUPFD_CLOEXEC, 10)};
    ::close(pipeFds[1]);
    if (writeEnd.fd < 0)
        throw std::runtime_error(std::string("fcntl: ") + std::strerror(errno));

    char logPath[] = "/tmp/brenka-xvfb-XXXXXX";
    Fd log{::mkstemp(logPath)};
    if (log.fd < 0)
        throw std::runtime_error(std::string("mkstemp: ") + std::strerror(errno));
    // The log file is unlinked whenever the constructor returns or throws, after any failure text
    // has been read from it.
    const std::unique_ptr<char, void (*)(char*)> removeLog(logPath, [](char* p) { ::unlink(p); });

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, log.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, log.fd, 2);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, 3);
    std::vector<const char*> argv = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "640x480x24"};
    if (!authorityFile.empty()) {
        argv.push_back("-auth");
        argv.push_back(authorityFile.c_str());
    }
    argv.push_back(nullptr);
    const int rc = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error(std::string("Cannot start Xvfb: ") + std::strerror(rc));
    ::close(writeEnd.fd);
    writeEnd.fd = -1;

    std::string number;
    pollfd pfd{readEnd.fd, POLLIN, 0};
    // Reads until a newline arrives. The loop stops on a 20-second poll timeout, or when read
    // returns 0 or an error because Xvfb has exited.
    while (number.find('\n') == std::string::npos && ::poll(&pfd, 1, kStartTimeoutMs) > 0) {
        char buf[32];
        const ssize_t n = ::read(readEnd.fd, buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    // Without a complete line, the child is killed and reaped before throwing, because the
    // destructor does not run for a constructor that throws.
    if (number.find('\n') == std::string::npos) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        throw std::runtime_error("Xvfb did not report a display; its output:\n" + ReadFileText(logPath));
    }
    // Xvfb writes the number followed by a newline, so "1\n" becomes ":1".
    name_ = ":" + number.substr(0, number.find('\n'));
}

XvfbDisplay::~XvfbDisplay()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGCONT); // a stopped server would not see the SIGTERM
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

void XvfbDisplay::Freeze()
{
    ::kill(pid_, SIGSTOP);
}

void XvfbDisplay::Thaw()
{
    ::kill(pid_, SIGCONT);
}

void WriteAuthorityFile(const std::string& path, const std::string& cookie)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("Cannot write " + path);
    // FamilyWild with an empty address and display number makes the entry match any host and
    // display.
    Xauth entry{};
    entry.family = FamilyWild;
    entry.address = const_cast<char*>("");
    entry.number = const_cast<char*>("");
    entry.name = const_cast<char*>("MIT-MAGIC-COOKIE-1");
    // This is the length of "MIT-MAGIC-COOKIE-1"; the name is not null-terminated in the file.
    entry.name_length = 18;
    entry.data = const_cast<char*>(cookie.data());
    entry.data_length = static_cast<unsigned short>(cookie.size());
    const bool written = XauWriteAuth(file, &entry) == 1;
    // fclose runs even when the write failed, so the file is always closed before the throw.
    if (std::fclose(file) != 0 || !written)
        throw std::runtime_error("Cannot write " + path);
}

SilentDisplay::SilentDisplay()
{
    ::mkdir("/tmp/.X11-unix", 01777);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    // Numbers this high are free unless another test holds one; bind says.
    for (int number = 61000; number < 61100 && name_.empty(); ++number) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // Existing socket paths belong to other displays or are stale, so they are skipped rather
        // than bound.
        if (::access(path.c_str(), F_OK) == 0)
            continue;
        // The loop ends at the first successful bind, because name_ is then no longer empty.
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            path_ = path;
            name_ = ":" + std::to_string(number);
        }
    }
    if (name_.empty() || ::listen(listener_, 16) != 0) {
        ::close(listener_);
        throw std::runtime_error("No local X socket could be set up for a silent display");
    }
    // The thread starts last, once listener_ is listening and name_ is set, because Loop uses
    // both.
    thread_ = std::thread([this] { Loop(); });
}

SilentDisplay::~SilentDisplay()
{
    // Loop checks stop_ after each poll, which times out every 50 ms, so join returns within about
    // that long.
    stop_ = true;
    thread_.join();
    ::close(listener_);
    ::unlink(path_.c_str());
}

void SilentDisplay::Loop()
{
    std::vector<int> connections;
    while (!stop_) {
        pollfd wait{listener_, POLLIN, 0};
        if (::poll(&wait, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            // Accepted connections are kept open and are never read or written, so clients wait
            // forever for the server's reply. They are closed only when the loop ends.
            connections.push_back(fd);
            ++accepted_;
        }
    }
    for (int fd : connections)
        ::close(fd);
}

WindowMaker::WindowMaker(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr))
{
    // xcb_connect returns a connection object even when it fails, and that object must still be
    // disconnected.
    if (xcb_connection_has_error(c_)) {
        xcb_disconnect(c_);
        throw std::runtime_error("Cannot connect to X display " + display);
    }
    // Only the first screen is used; it supplies the root window and the visual for new windows.
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
}

WindowMaker::~WindowMaker()
{
    xcb_disconnect(c_);
}

xcb_window_t WindowMaker::Root() const
{
    return screen_->root;
}

xcb_window_t WindowMaker::Create(xcb_window_t parent, bool mapped)
{
    const xcb_window_t window = xcb_generate_id(c_);
    // Every window is 100x100 at the origin of its parent, with no border and no attribute values.
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, parent, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, 0, nullptr);
    if (mapped)
        xcb_map_window(c_, window);
    return window;
}

void WindowMaker::SetClass(xcb_window_t window, const std::string& instance, const std::string& windowClass)
{
    // WM_CLASS holds two null-terminated strings, so the byte count includes both terminators.
    SetProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, instance + '\0' + windowClass + '\0');
}

void WindowMaker::SetName(xcb_window_t window, const std::string& title)
{
    SetProperty(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
}

void WindowMaker::SetNetName(xcb_window_t window, const std::string& title)
{
    SetProperty(window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), title);
}

void WindowMaker::Sync()
{
    // A request that needs a reply is a round trip, so all earlier requests are done once it
    // returns. The reply is only freed.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

// Passing 0 for only_if_exists makes the server create the atom if it does not exist yet.
xcb_atom_t WindowMaker::Atom(const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply)
        throw std::runtime_error(std::string("Cannot intern atom ") + name);
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

void WindowMaker::SetProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::string& value)
{
    // Format 8 means the length is counted in bytes, so value.size() is passed unchanged.
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, property, type, 8, static_cast<uint32_t>(value.size()),
                        value.data());
}

} // namespace brenka::test
