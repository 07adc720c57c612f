#pragma once
// Internal to the database layer: an output message of one nullable text
// column, for statements whose single value is read in one exchange.

#include "db/FbApi.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brenka {

class ScalarTextMessage {
public:
    ScalarTextMessage();
    ~ScalarTextMessage();
    ScalarTextMessage(const ScalarTextMessage&) = delete;
    ScalarTextMessage& operator=(const ScalarTextMessage&) = delete;

    Firebird::IMessageMetadata* Metadata() const { return meta_; }
    unsigned char* Buffer() { return buffer_.data(); }
    bool IsNull() const;
    std::string Text() const;

private:
    Firebird::IMessageMetadata* meta_ = nullptr;
    std::vector<unsigned char> buffer_;
    unsigned offset_ = 0, nullOffset_ = 0;
};

// The value of text made only of an optional "-" and digits, when it fits in
// 32 bits; nothing otherwise.
std::optional<std::int32_t> ParseInt32(const std::string& text);

} // namespace brenka
