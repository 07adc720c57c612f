#include "scan/ErrorText.h"

#include "scan/NameText.h"

namespace brenka {

namespace {

// The message of the innermost error of a chain built with
// std::throw_with_nested; an inner error that is no std::exception carries no
// message and ends the chain.
std::string InnermostWhat(const std::exception& error)
{
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& inner) {
        return InnermostWhat(inner);
    } catch (...) {
    }
    return error.what();
}

} // namespace

std::string InnermostMessage(const std::exception& error)
{
    const std::string innermost = InnermostWhat(error);
    return innermost.empty() ? error.what() : innermost;
}

std::string WithFullStop(std::string message)
{
    // Bytes of a UTF-8 sequence are all above '.', as is the character they make.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        message += '.';
    return message;
}

std::string ErrorText(const std::exception& error)
{
    return WithFullStop(ShownMessage(InnermostMessage(error)));
}

} // namespace brenka
