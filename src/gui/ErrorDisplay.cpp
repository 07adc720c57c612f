#include "gui/ErrorDisplay.h"

#include "scan/ErrorText.h"
#include "scan/NameText.h"

#include <utility>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace brenka::gui {

namespace {

// Shown for an error that is no std::exception and so carries no message.
const char* const kUnknownError = "An error of unknown kind occurred";

// Qt lays text out by line feeds; the program's messages end lines with CR LF.
QString WithLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void ShowMessageBox(QWidget* owner, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, WithLineFeeds(text), QMessageBox::Ok, owner);
    // Error texts come from the database and the user; never read them as HTML.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

MessageBoxFunction& CurrentMessageBox()
{
    static MessageBoxFunction function = ShowMessageBox;
    return function;
}

} // namespace

QString ErrorMessage(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // Escaped as everything shown is: a path or a name in the server's
        // message could otherwise turn the box's text around.
        return QString::fromUtf8(ShownMessage(InnermostMessage(e)));
    } catch (...) {
        return QString::fromLatin1(kUnknownError);
    }
}

QString WithFullStop(const QString& text)
{
    return QString::fromUtf8(brenka::WithFullStop(text.toStdString()));
}

QString ApplicationTitle(const QString& programFilePath)
{
    QString name = QFileInfo(programFilePath).fileName();
    const qsizetype firstDot = name.indexOf(QLatin1Char('.'));
    if (firstDot >= 0)
        name.truncate(firstDot);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

void ShowError(QWidget* owner, const std::exception_ptr& error)
{
    const QString title = ApplicationTitle(QCoreApplication::applicationFilePath());
    CurrentMessageBox()(owner, title, WithFullStop(ErrorMessage(error)));
}

void RunShowingErrors(QWidget* owner, const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        ShowError(owner, std::current_exception());
    }
}

MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function)
{
    if (!function)
        function = ShowMessageBox;
    return std::exchange(CurrentMessageBox(), std::move(function));
}

} // namespace brenka::gui
