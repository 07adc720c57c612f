#pragma once
// Wiping the copies of a password once they have served: a core dump or a
// later look at the process's memory finds zeros where they were.

#include <string>
#include <vector>

namespace brenka {

// Overwrites the text's bytes with zeros in a way the compiler keeps, then
// empties it.
void Wipe(std::string& text) noexcept;

// Wipes every line.
void Wipe(std::vector<std::string>& lines) noexcept;

// Wipes the text it was given when it goes away, on every path.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string& text) noexcept : text_(text) {}
    ~WipeOnExit() { Wipe(text_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string& text_;
};

} // namespace brenka
