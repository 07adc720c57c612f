// X11 search for a top-level window by class and title (xcb).

#include "ibutils/ServerWindow.h"

#include "ibutils/BoundedXConnection.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brenka {

namespace {

// A display that has not answered the whole check within this long counts
// as showing no window. The check takes a handful of round trips whatever
// the number of windows (each batch of requests is sent at once), so a
// local display answers in milliseconds and one over ssh -X (20 ms round
// trips) in well under a second; 3 s leaves room for a loaded machine while
// a frozen display holds a scan run only for a moment.
constexpr std::chrono::seconds kDisplayAnswerBound{3};

struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

// A window on the way down from a top-level window to its client window.
struct Branch {
    std::size_t topLevel; // index into the top-level windows
    xcb_window_t window;
};

struct Client {
    xcb_window_t window;
    std::string wmClass;
};

// Every step asks about a whole set of windows: it sends all its requests
// first and then collects the replies, so each step costs one round trip.
// A reply that does not come (the window has gone, the display stopped
// answering) reads as an absent property or no children.
class WindowSearch {
public:
    explicit WindowSearch(xcb_connection_t* c) : c_(c) {}

    bool Find(std::string_view className, std::string_view title)
    {
        std::vector<xcb_window_t> roots;
        for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_)); it.rem; xcb_screen_next(&it))
            roots.push_back(it.data->root);
        std::vector<xcb_window_t> topLevels;
        for (const std::vector<xcb_window_t>& children : Children(roots))
            topLevels.insert(topLevels.end(), children.begin(), children.end());

        std::vector<xcb_window_t> candidates;
        for (const Client& client : ClientWindows(topLevels))
            if (ClassOf(client.wmClass) == className)
                candidates.push_back(client.window);
        for (const std::string& candidateTitle : Titles(candidates))
            if (candidateTitle == title)
                return true;
        return false;
    }

private:
    // The client window of each top-level window: the window itself when it
    // carries WM_CLASS, else the shallowest descendant that does (the client
    // inside a window manager's frame), searched one tree level at a time.
    std::vector<Client> ClientWindows(const std::vector<xcb_window_t>& topLevels)
    {
        std::vector<Client> clients;
        std::vector<bool> resolved(topLevels.size(), false);
        std::vector<Branch> level;
        for (std::size_t i = 0; i < topLevels.size(); ++i)
            level.push_back({i, topLevels[i]});

        while (!level.empty()) {
            std::vector<xcb_window_t> windows;
            for (const Branch& b : level)
                windows.push_back(b.window);
            const std::vector<std::optional<std::string>> classes =
                Properties(windows, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
            for (std::size_t i = 0; i < level.size(); ++i)
                if (classes[i] && !resolved[level[i].topLevel]) {
                    resolved[level[i].topLevel] = true;
                    clients.push_back({level[i].window, *classes[i]});
                }

            std::vector<Branch> deeper;
            for (const Branch& b : level)
                if (!resolved[b.topLevel])
                    deeper.push_back(b);
            windows.clear();
            for (const Branch& b : deeper)
                windows.push_back(b.window);
            const std::vector<std::vector<xcb_window_t>> children = Children(windows);
            level.clear();
            for (std::size_t i = 0; i < deeper.size(); ++i)
                for (xcb_window_t child : children[i])
                    level.push_back({deeper[i].topLevel, child});
        }
        return clients;
    }

    // _NET_WM_NAME when the window sets it, otherwise WM_NAME. WM_NAME may be
    // STRING, UTF8_STRING or COMPOUND_TEXT; for the plain ASCII titles looked
    // for, their bytes agree, so any type is taken.
    std::vector<std::string> Titles(const std::vector<xcb_window_t>& windows)
    {
        if (windows.empty())
            return {};
        const std::vector<xcb_atom_t> atoms = Atoms({"_NET_WM_NAME", "UTF8_STRING"});
        const xcb_atom_t netWmName = atoms[0];
        const xcb_atom_t utf8String = atoms[1];

        std::vector<xcb_get_property_cookie_t> netNames;
        if (netWmName != XCB_ATOM_NONE && utf8String != XCB_ATOM_NONE)
            netNames = SendPropertyRequests(windows, netWmName, utf8String);
        const std::vector<xcb_get_property_cookie_t> names =
            SendPropertyRequests(windows, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);

        std::vector<std::string> titles;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            std::optional<std::string> netName;
            if (!netNames.empty())
                netName = PropertyReply(netNames[i], utf8String);
            std::optional<std::string> name = PropertyReply(names[i], XCB_GET_PROPERTY_TYPE_ANY);
            titles.push_back(netName ? *netName : name.value_or(std::string()));
        }
        return titles;
    }

    // WM_CLASS holds "instance\0class\0"; the class is the second string.
    static std::string ClassOf(const std::string& wmClass)
    {
        const std::size_t end = wmClass.find('\0');
        if (end == std::string::npos)
            return {};
        const std::string rest = wmClass.substr(end + 1);
        return rest.substr(0, rest.find('\0'));
    }

    // Atoms that the display already knows; XCB_ATOM_NONE for the others.
    std::vector<xcb_atom_t> Atoms(const std::vector<std::string>& names)
    {
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const std::string& name : names)
            cookies.push_back(
                xcb_intern_atom(c_, /*only_if_exists=*/1, static_cast<std::uint16_t>(name.size()), name.data()));
        std::vector<xcb_atom_t> atoms;
        for (const xcb_intern_atom_cookie_t cookie : cookies) {
            XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c_, cookie, nullptr));
            atoms.push_back(reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
        }
        return atoms;
    }

    std::vector<std::vector<xcb_window_t>> Children(const std::vector<xcb_window_t>& windows)
    {
        std::vector<xcb_query_tree_cookie_t> cookies;
        for (const xcb_window_t window : windows)
            cookies.push_back(xcb_query_tree(c_, window));
        std::vector<std::vector<xcb_window_t>> children;
        for (const xcb_query_tree_cookie_t cookie : cookies) {
            XcbReply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c_, cookie, nullptr));
            if (!reply) {
                children.emplace_back();
                continue;
            }
            const xcb_window_t* first = xcb_query_tree_children(reply.get());
            children.emplace_back(first, first + xcb_query_tree_children_length(reply.get()));
        }
        return children;
    }

    std::vector<xcb_get_property_cookie_t> SendPropertyRequests(const std::vector<xcb_window_t>& windows,
                                                                xcb_atom_t property, xcb_atom_t type)
    {
        std::vector<xcb_get_property_cookie_t> cookies;
        for (const xcb_window_t window : windows)
            cookies.push_back(xcb_get_property(c_, 0, window, property, type, 0, /*long_length=*/4096));
        return cookies;
    }

    // The property's bytes when the window has it in 8-bit format with the
    // type asked for (any type for XCB_GET_PROPERTY_TYPE_ANY).
    std::optional<std::string> PropertyReply(xcb_get_property_cookie_t cookie, xcb_atom_t type)
    {
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c_, cookie, nullptr));
        if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8)
            return std::nullopt;
        if (type != XCB_GET_PROPERTY_TYPE_ANY && reply->type != type)
            return std::nullopt;
        const char* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
        return std::string(value, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }

    std::vector<std::optional<std::string>> Properties(const std::vector<xcb_window_t>& windows, xcb_atom_t property,
                                                       xcb_atom_t type)
    {
        std::vector<std::optional<std::string>> values;
        for (const xcb_get_property_cookie_t cookie : SendPropertyRequests(windows, property, type))
            values.push_back(PropertyReply(cookie, type));
        return values;
    }

    xcb_connection_t* c_;
};

} // namespace

bool TopLevelWindowExists(std::string_view ClassName, std::string_view Title)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return false;
    const x11::BoundedXConnection connection(display, std::chrono::steady_clock::now() + kDisplayAnswerBound);
    if (!connection.Get())
        return false;
    return WindowSearch(connection.Get()).Find(ClassName, Title);
}

bool ServerWindowExists()
{
    return TopLevelWindowExists("IB_Server", "Interbase Server");
}

} // namespace brenka
