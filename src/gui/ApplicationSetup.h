#pragma once
// What the program sets on its application object before the window exists.

#include <QIcon>

class QApplication;

namespace brenka::gui {

// The program's icon in 16, 24, 32, 48 and 256 pixels.
QIcon ApplicationIcon();

// Icon, version and desktop entry name; the window sets no icon of its own.
void InitializeApplication(QApplication& application);

} // namespace brenka::gui
