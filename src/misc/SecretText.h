#pragma once
// Text that must not outlive its use, such as a password: its bytes are
// cleared when it goes away, when it is cleared and when it grows, so that
// no copy stays behind in freed memory.

#include <cstddef>
#include <memory>
#include <string_view>

namespace brenka {

class SecretText {
public:
    SecretText() = default;
    ~SecretText() { Clear(); }
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    std::string_view View() const noexcept { return {data_.get(), size_}; }
    bool Empty() const noexcept { return size_ == 0; }

    void Append(std::string_view text);
    // Adds `count` bytes at the end and gives the address of the first, for
    // a writer that fills them; valid until the next change.
    char* Extend(std::size_t count);
    // Drops (and clears) the bytes from `size` on.
    void Truncate(std::size_t size) noexcept;
    // Clears every byte and gives back the memory.
    void Clear() noexcept;

private:
    void Reserve(std::size_t capacity);

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace brenka
