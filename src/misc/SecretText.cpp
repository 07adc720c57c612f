/*
 * Keeps secret bytes in one owned buffer of capacity_ bytes, of which size_ are in use. Append and
 * Extend grow it through Reserve, which copies into a larger buffer and zeroes the old one with
 * Clear before freeing it. Truncate and Clear zero the bytes they drop, and a move leaves the
 * source empty, with no buffer.
 */
#include "misc/SecretText.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace brenka {

namespace {

// Enough for any password typed, so that reading one seldom moves it.
constexpr std::size_t kFirstCapacity = 128;

} // namespace

SecretText::SecretText(SecretText&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)), capacity_(std::exchange(other.capacity_, 0))
{
}

SecretText& SecretText::operator=(SecretText&& other) noexcept
{
    if (this != &other) {
        Clear();
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void SecretText::Append(std::string_view text)
{
    if (!text.empty())
        std::memcpy(Extend(text.size()), text.data(), text.size());
}

char* SecretText::Extend(std::size_t count)
{
    // Growth at least doubles: with capacity 128 and size 120, adding 20 bytes reserves max(128,
    // 256, 140) = 256.
    if (capacity_ - size_ < count)
        Reserve(std::max({kFirstCapacity, capacity_ * 2, size_ + count}));
    char* const added = data_.get() + size_;
    size_ += count;
    return added;
}

void SecretText::Truncate(std::size_t size) noexcept
{
    if (size < size_) {
        ::explicit_bzero(data_.get() + size, size_ - size);
        size_ = size;
    }
}

void SecretText::Clear() noexcept
{
    if (data_)
        ::explicit_bzero(data_.get(), capacity_);
    data_.reset();
    size_ = 0;
    capacity_ = 0;
}

void SecretText::Reserve(std::size_t capacity)
{
    // The old bytes are copied, then cleared before their memory is freed.
    auto larger = std::make_unique<char[]>(capacity);
    if (size_)
        std::memcpy(larger.get(), data_.get(), size_);
    const std::size_t size = size_;
    // Clear zeroes the whole old capacity and resets size_, so size_ is saved first.
    Clear();
    data_ = std::move(larger);
    size_ = size;
    capacity_ = capacity;
}

} // namespace brenka
