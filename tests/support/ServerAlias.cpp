#include "support/ServerAlias.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

namespace brenka::test {

namespace {

const char* const kConfig = "/etc/firebird/3.0/databases.conf";

} // namespace

bool ServerAlias::Writable()
{
    return ::access(kConfig, W_OK) == 0;
}

ServerAlias::ServerAlias(const std::string& prefix, const std::string& path)
    : name_(prefix + std::to_string(::getpid()))
{
    std::ifstream in(kConfig);
    if (!in)
        throw std::runtime_error(std::string("cannot read ") + kConfig);
    before_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::ofstream out(kConfig, std::ios::app);
    out << (before_.empty() || before_.back() == '\n' ? "" : "\n") << name_ << " = " << path << "\n";
    if (!out.flush())
        throw std::runtime_error(std::string("cannot write ") + kConfig);
}

ServerAlias::~ServerAlias()
{
    std::ofstream(kConfig, std::ios::trunc) << before_;
}

} // namespace brenka::test
