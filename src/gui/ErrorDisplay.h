#pragma once
// The application's error display: every error that ends an action of the
// user comes here and is shown in a message box.

#include <exception>
#include <functional>

#include <QString>

class QWidget;

namespace brenka::gui {

// The message of the innermost nested error, or the error's own message when
// that one is empty or the error wraps nothing.
QString ErrorMessage(const std::exception_ptr& error);

// Appends "." unless the text is empty or its last character has a code of
// 46 ('.') or below, so a text ending in a full stop, a line break or a blank
// stays as it is.
QString WithFullStop(const QString& text);

// The title for messages: the file name of the program without its folder,
// cut before its first ".", every character after the first in lower case.
QString ApplicationTitle(const QString& programFilePath);

// Shows the error: ErrorMessage with the full-stop rule, in a critical
// message box with one OK button, owned by owner and titled by
// ApplicationTitle of the running program.
void ShowError(QWidget* owner, const std::exception_ptr& error);

// Runs action; an error that leaves it goes to ShowError.
void RunShowingErrors(QWidget* owner, const std::function<void()>& action);

// What puts the message box on the screen. Tests replace it to see what
// would be shown without anyone pressing OK.
using MessageBoxFunction = std::function<void(QWidget* owner, const QString& title, const QString& text)>;
// Installs function (an empty one restores the real message box) and returns
// the one it replaces.
MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function);

} // namespace brenka::gui
