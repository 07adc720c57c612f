#pragma once
// A folder of the test's own under the system's temporary folder, removed
// with everything in it when the object goes away.

#include <filesystem>
#include <string>

namespace brenka::test {

class TempFolder {
public:
    // Named `prefix` and six random characters.
    explicit TempFolder(const std::string& prefix = "brenka-test-");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const noexcept { return path_; }
    // Lets every user enter and read it (the server runs as its own user);
    // with `writable`, write into it too.
    void OpenToEveryone(bool writable = false) const;

private:
    std::filesystem::path path_;
};

} // namespace brenka::test
