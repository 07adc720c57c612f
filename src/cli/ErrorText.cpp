#include "cli/ErrorText.h"

namespace brenka::cli {

namespace {

// The innermost error of a chain built with std::throw_with_nested.
std::string InnermostMessage(const std::exception& error)
{
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& inner) {
        std::string message = InnermostMessage(inner);
        if (!message.empty())
            return message;
    } catch (...) {
        // An inner error that is no std::exception has no message to show.
    }
    return error.what();
}

} // namespace

std::string WithFullStop(std::string message)
{
    // Bytes of a UTF-8 sequence are all above '.', as is the character they make.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        message += '.';
    return message;
}

std::string ErrorText(const std::exception& error) { return WithFullStop(InnermostMessage(error)); }

} // namespace brenka::cli
