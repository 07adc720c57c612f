/*
 * Reads a whole file into a string through its stream buffer, in binary mode so bytes stay
 * unchanged.
 */
#include "support/FileText.h"

#include <fstream>
#include <sstream>

namespace brenka::test {

std::string ReadFileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace brenka::test
