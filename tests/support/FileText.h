#pragma once
// A file's bytes as they are, for tests that look at what a program wrote.

#include <filesystem>
#include <string>

namespace brenka::test {

// The whole file; "" when it cannot be read.
std::string ReadFileText(const std::filesystem::path& path);

} // namespace brenka::test
