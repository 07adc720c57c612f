#pragma once
// Helpers for tests of the window: its controls by name, and a stand-in for
// the message box that records what the error display would show.

#include <stdexcept>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "gui/ErrorDisplay.h"

namespace brenka::test {

// The window's control named name; raises when there is none of that kind.
template <typename T> T& Control(const QWidget& window, const char* name)
{
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    if (!control)
        throw std::runtime_error(std::string("the window has no control named ") + name);
    return *control;
}

struct ShownMessage {
    QWidget* owner;
    QString title;
    QString text;
};

// Records every message the error display shows while it lives, instead of
// opening a message box.
class MessageRecorder {
public:
    MessageRecorder()
        : previous_(gui::SetMessageBoxFunction([this](QWidget* owner, const QString& title, const QString& text) {
              shown.push_back({owner, title, text});
          }))
    {
    }
    ~MessageRecorder() { gui::SetMessageBoxFunction(previous_); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<ShownMessage> shown;

private:
    gui::MessageBoxFunction previous_;
};

} // namespace brenka::test
