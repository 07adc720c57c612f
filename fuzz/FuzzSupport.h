#pragma once
// What the fuzz targets share: reading pieces out of the fuzzer's bytes and
// stopping loudly when an invariant breaks.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace brenka::fuzz {

// A broken invariant: says which and where, then aborts so that libFuzzer
// (or the replay driver) reports the input that caused it.
[[noreturn]] inline void Fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "invariant broken at %s:%d: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::brenka::fuzz::Fail(#condition, __FILE__, __LINE__);                                                      \
    } while (false)

// Reads the fuzzer's bytes front to back: single bytes, pieces of a length
// given by one byte, and the rest. Past the end every read gives zero or
// empty, so any input is a valid one.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : text_(reinterpret_cast<const char*>(data), size) {}

    std::uint8_t Byte()
    {
        if (pos_ >= text_.size())
            return 0;
        return static_cast<std::uint8_t>(text_[pos_++]);
    }

    // A piece whose length (0 to 255) is the next byte.
    std::string Piece()
    {
        const std::size_t length = Byte();
        const std::string_view piece = text_.substr(pos_, length);
        pos_ += piece.size();
        return std::string(piece);
    }

    std::string Rest()
    {
        const std::string_view rest = text_.substr(pos_);
        pos_ = text_.size();
        return std::string(rest);
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace brenka::fuzz
