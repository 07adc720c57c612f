#include "support/ServerAlias.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brenka::test {

namespace {

const char* const kConfig = "/etc/firebird/3.0/databases.conf";

// The server reads the file again only when its time of change, in whole
// seconds, is another than when it last read it: each write gets a later
// second than the one before, or two tests a second apart would find the
// first one's aliases.
std::optional<struct ::timespec> ReadChangeTime()
{
    struct ::stat st {};
    if (::stat(kConfig, &st) != 0)
        return std::nullopt;
    return st.st_mtim;
}

struct ::timespec ChangeTime()
{
    if (const std::optional<struct ::timespec> changed = ReadChangeTime())
        return *changed;
    throw std::runtime_error(std::string("cannot read ") + kConfig);
}

void MarkChangedAfter(const struct ::timespec& before)
{
    const ::time_t second = std::max(::time(nullptr), before.tv_sec + 1);
    const struct ::timespec times[2] = {{second, 0}, {second, 0}};
    if (::utimensat(AT_FDCWD, kConfig, times, 0) != 0)
        throw std::runtime_error(std::string("cannot set the time of ") + kConfig);
}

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
    const struct ::timespec changed = ChangeTime();
    std::ofstream out(kConfig, std::ios::app);
    out << (before_.empty() || before_.back() == '\n' ? "" : "\n") << name_ << " = " << path << "\n";
    if (!out.flush())
        throw std::runtime_error(std::string("cannot write ") + kConfig);
    out.close();
    MarkChangedAfter(changed);
}

ServerAlias::~ServerAlias()
{
    // The file is written back whatever its time; a time that cannot be read
    // is taken as long past.
    const struct ::timespec changed = ReadChangeTime().value_or(::timespec{});
    std::ofstream(kConfig, std::ios::trunc) << before_;
    try {
        MarkChangedAfter(changed);
    } catch (const std::exception&) {
        // Written back; only its time could not be moved on.
    }
}

} // namespace brenka::test
