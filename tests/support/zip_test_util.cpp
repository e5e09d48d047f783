/*
 * Support for the ZIP reader tests: resolves archive names to paths in the build tree, reads files
 * whole, parses the tab-separated manifest of expected entries, and switches the current folder
 * for one test's lifetime. Manifest builds on Archive and ReadBytes, and each expected path it
 * returns has already gone through Archive.
 */
#include "zip_test_util.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_env.h"

namespace fs = std::filesystem;

namespace ziptest {

std::string Archive(const std::string& name) {
    // A leading slash marks an absolute path (the real APK), which is converted instead of being
    // looked up among the generated archives.
    if (!name.empty() && name[0] == '/') return testenv::NativePath(name);
    return testenv::BuildPath("tests/support/archives/" + name);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A missing file gives an empty string instead of an error, so callers see no bytes rather
    // than an exception.
    bytes << in.rdbuf();
    return bytes.str();
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // The error_code overload makes an unreadable path report false rather than throw.
    return fs::exists(path, ec);
}

std::vector<ManifestLine> Manifest() {
    std::vector<ManifestLine> lines;
    std::istringstream text(ReadBytes(Archive("manifest.tsv")));
    std::string line;
    // Each line holds archive, index, entry name and expected-output file, separated by tabs; a
    // non-numeric index makes stoi throw and the test fails there.
    while (std::getline(text, line)) {
        std::istringstream fields(line);
        ManifestLine entry;
        std::string index;
        std::getline(fields, entry.archive, '\t');
        std::getline(fields, index, '\t');
        std::getline(fields, entry.name, '\t');
        std::getline(fields, entry.expected, '\t');
        entry.index = std::stoi(index);
        entry.expected = Archive(entry.expected);
        lines.push_back(entry);
    }
    return lines;
}

// The old folder is recorded before switching, so the destructor can go back to it.
CurrentFolder::CurrentFolder(const std::string& folder) : previous_(fs::current_path().string()) {
    fs::current_path(folder);
}

CurrentFolder::~CurrentFolder() { fs::current_path(previous_); }

}  // namespace ziptest
