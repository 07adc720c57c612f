#include "gui/ApplicationSetup.h"

#include <QApplication>

#include "gui/ProgramVersion.h"

namespace brenka::gui {

QIcon ApplicationIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icons/brenka-%1.png").arg(size), QSize(size, size));
    return icon;
}

void InitializeApplication(QApplication& application)
{
    application.setApplicationVersion(QString::fromLatin1(kFileVersion));
    // Lets the desktop match the window to brenka.desktop and its icon.
    application.setDesktopFileName(QStringLiteral("brenka"));
    application.setWindowIcon(ApplicationIcon());
}

} // namespace brenka::gui
