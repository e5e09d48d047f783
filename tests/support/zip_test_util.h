// Shared by the ZIP reader's tests: the generated archives and their manifest.
#pragma once
#include <string>
#include <vector>

#include "zip_reader.h"

namespace ziptest {

// A generated archive (tests/support/archives in the build tree), in the running
// program's spelling; an absolute Linux path (the real APK) is converted.
std::string Archive(const std::string& name);

std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);

struct ManifestLine {
    std::string archive;
    int index;
    std::string name;
    std::string expected;  // path of what unzip -p gave
};
std::vector<ManifestLine> Manifest();

// Opens an archive and closes it when the test is done with it.
class OpenedArchive {
public:
    explicit OpenedArchive(const std::string& path) { result = OpenArchive(path.c_str(), &reader); }
    ~OpenedArchive() {
        if (reader) CloseArchive(reader);
    }
    OpenedArchive(const OpenedArchive&) = delete;
    OpenedArchive& operator=(const OpenedArchive&) = delete;
    ZipReader* reader = nullptr;
    ZipResult result;
};

// Windows file time of seconds since 1970 (UTC).
constexpr unsigned long long FileTime(long long unixSeconds) {
    return static_cast<unsigned long long>(unixSeconds + 11644473600LL) * 10000000ULL;
}

// Sets the current folder for one test and puts the previous one back afterwards.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder);
    ~CurrentFolder();

private:
    std::string previous_;
};

}  // namespace ziptest
