// Opens an archive made of the fuzzer's bytes, describes every entry, looks each up
// by name and extracts it into a scratch folder. The files really are written, and
// every path handed to the file system is checked to stay inside the scratch folder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "zip_archive.h"
#include "zip_extract.h"
#include "zip_platform.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMostEntries = 128;  // enough to reach every code path, cheap per input

std::string& Scratch() {
    static std::string scratch;
    return scratch;
}

// Windows reading of a path: both separators, and ":" would name a drive or a stream.
void RequireInsideScratch(const std::string& path) {
    std::string windowsView = path;
    for (char& c : windowsView) {
        if (c == '\\') c = '/';
    }
    fs::path absolute = fs::path(windowsView).is_absolute() ? fs::path(windowsView)
                                                            : fs::path(Scratch()) / windowsView;
    const std::string normal = absolute.lexically_normal().string();
    const std::string folder = Scratch() + "/";
    const bool inside = normal == Scratch() || normal.compare(0, folder.size(), folder) == 0;
    if (!inside || normal.find(':') != std::string::npos) {
        std::fprintf(stderr, "path leaves the scratch folder: %s\n", path.c_str());
        std::abort();
    }
}

class ScratchTarget : public ExtractTarget {
public:
    bool MakeDirectory(const std::string& path) override {
        RequireInsideScratch(path);
        return files_->MakeDirectory(path);
    }
    std::unique_ptr<ExtractFile> CreateOutput(const std::string& path,
                                              uint32_t attributes) override {
        RequireInsideScratch(path);
        return files_->CreateOutput(path, attributes & ~0x01u);  // keep the folder removable
    }
    void RemoveOutput(const std::string& path) override {
        RequireInsideScratch(path);
        files_->RemoveOutput(path);
    }

private:
    std::unique_ptr<ExtractTarget> files_ = zip::NewFileTarget();
};

void EmptyScratch() {
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(Scratch(), ec)) fs::remove_all(item.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* chosen = std::getenv("QUOM_FUZZ_SCRATCH");
    std::string scratch =
        chosen ? std::string(chosen) : (fs::temp_directory_path() / "zip_reader_fuzz").string();
    fs::create_directories(scratch);
    Scratch() = fs::canonical(scratch).string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZipReader reader(std::make_unique<MemorySource>(data, size), Scratch() + "/");
    if (reader.Open() != kZipOk) return 0;
    ScratchTarget target;
    ZipEntryInfo info;
    reader.Describe(-1, &info);
    const int count = std::min(reader.EntryCount(), kMostEntries);
    for (int i = 0; i < count; ++i) {
        if (reader.Describe(i, &info) == kZipOk) {
            int found = -1;
            ZipEntryInfo again;
            reader.Find(info.name, &found, &again);
        }
        const std::string destination = Scratch() + "/" + std::to_string(i % 3) + ".bin";
        // Every other entry under a small limit, as the icon extraction reads them.
        ExtractEntry(reader, i, destination, target, i % 2 ? 4096 : kZipNoOutputLimit);
    }
    reader.Describe(count / 2, &info);  // walking backwards restarts from the first entry
    std::vector<std::string> names;
    if (reader.ListNames(&names) && static_cast<int>(names.size()) != reader.EntryCount()) {
        std::abort();  // a listing that succeeds names every entry
    }
    EmptyScratch();
    return 0;
}
