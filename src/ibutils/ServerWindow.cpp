// X11 search for a top-level window by class and title (xcb).

#include "ibutils/ServerWindow.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brenka {

namespace {

struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct ConnectionDeleter {
    void operator()(xcb_connection_t* c) const noexcept { xcb_disconnect(c); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, ConnectionDeleter>;

class WindowSearch {
public:
    explicit WindowSearch(xcb_connection_t* c) : c_(c)
    {
        netWmName_ = InternAtom("_NET_WM_NAME");
        utf8String_ = InternAtom("UTF8_STRING");
    }

    // Checks every top-level window under Root.
    bool Find(xcb_window_t root, std::string_view className, std::string_view title)
    {
        for (xcb_window_t child : Children(root))
            if (const std::optional<xcb_window_t> client = ClientWindow(child))
                if (ClassOf(*client) == className && TitleOf(*client) == title)
                    return true;
        return false;
    }

private:
    xcb_atom_t InternAtom(const char* name)
    {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(
            c_, /*only_if_exists=*/1, static_cast<uint16_t>(std::char_traits<char>::length(name)), name);
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c_, cookie, nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    std::vector<xcb_window_t> Children(xcb_window_t window)
    {
        XcbReply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr));
        if (!reply)
            return {};
        const xcb_window_t* first = xcb_query_tree_children(reply.get());
        return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(reply.get()));
    }

    // The property's bytes when the window has it in 8-bit format with that
    // type (any type for XCB_GET_PROPERTY_TYPE_ANY); nullopt otherwise, also
    // when the window has gone meanwhile.
    std::optional<std::string> Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(c_, 0, window, property, type, 0, /*long_length=*/4096);
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c_, cookie, nullptr));
        if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8)
            return std::nullopt;
        if (type != XCB_GET_PROPERTY_TYPE_ANY && reply->type != type)
            return std::nullopt;
        const char* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
        return std::string(value, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }

    // The window itself when it carries WM_CLASS, else the first descendant
    // that does (the client inside a window manager's frame).
    std::optional<xcb_window_t> ClientWindow(xcb_window_t window)
    {
        if (Property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING))
            return window;
        for (xcb_window_t child : Children(window))
            if (const std::optional<xcb_window_t> client = ClientWindow(child))
                return client;
        return std::nullopt;
    }

    // WM_CLASS holds "instance\0class\0"; the class is the second string.
    std::string ClassOf(xcb_window_t window)
    {
        const std::string value = Property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).value_or(std::string());
        const std::size_t end = value.find('\0');
        if (end == std::string::npos)
            return {};
        const std::string rest = value.substr(end + 1);
        return rest.substr(0, rest.find('\0'));
    }

    // WM_NAME may be STRING, UTF8_STRING or COMPOUND_TEXT; for the plain
    // ASCII titles looked for, their bytes agree, so any type is taken.
    std::string TitleOf(xcb_window_t window)
    {
        if (netWmName_ != XCB_ATOM_NONE && utf8String_ != XCB_ATOM_NONE)
            if (std::optional<std::string> name = Property(window, netWmName_, utf8String_))
                return *name;
        return Property(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY).value_or(std::string());
    }

    xcb_connection_t* c_;
    xcb_atom_t netWmName_ = XCB_ATOM_NONE;
    xcb_atom_t utf8String_ = XCB_ATOM_NONE;
};

} // namespace

bool TopLevelWindowExists(std::string_view ClassName, std::string_view Title)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return false;
    XcbConnection connection(xcb_connect(display, nullptr));
    if (xcb_connection_has_error(connection.get()))
        return false;

    WindowSearch search(connection.get());
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection.get())); it.rem;
         xcb_screen_next(&it))
        if (search.Find(it.data->root, ClassName, Title))
            return true;
    return false;
}

bool ServerWindowExists()
{
    return TopLevelWindowExists("IB_Server", "Interbase Server");
}

} // namespace brenka
