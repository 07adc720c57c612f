#pragma once
// Looking for the database server's window on the X display.

#include <string_view>

namespace brenka {

// True when the X display named by DISPLAY shows a top-level window whose
// class is ClassName and whose title is Title. A top-level window is a child
// of a root window or, under a reparenting window manager, the client window
// (the first one carrying WM_CLASS) inside such a child. The title is
// _NET_WM_NAME when the window sets it, otherwise WM_NAME. Mapped or not
// does not matter. No DISPLAY, no X server there, or one that does not
// answer the whole check within a few seconds, answers false.
bool TopLevelWindowExists(std::string_view ClassName, std::string_view Title);

// The window that a running server shows: class "IB_Server", title
// "Interbase Server".
bool ServerWindowExists();

} // namespace brenka
