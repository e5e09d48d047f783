// zip_extract_bench ARCHIVE ENTRY DESTINATION [REPEATS]
// Extracts one entry with our reader REPEATS times and prints the fastest time in
// milliseconds, measured inside the process so that start-up costs stay out.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "zip_reader.h"

static int ExtractOnce(const char* archive, const char* entry, const char* destination) {
    ZipReader* reader = nullptr;
    ZipResult result = OpenArchive(archive, &reader);
    if (result != kZipOk) return result;
    int index = -1;
    ZipEntryInfo info;
    result = FindItem(reader, entry, &index, &info);
    if (result == kZipOk) result = UnzipItemToFile(reader, index, destination);
    CloseArchive(reader);
    return result;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ARCHIVE ENTRY DESTINATION [REPEATS]\n", argv[0]);
        return 2;
    }
    const int repeats = argc > 4 ? std::atoi(argv[4]) : 1;
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const int result = ExtractOnce(argv[1], argv[2], argv[3]);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (result != kZipOk) {
            std::fprintf(stderr, "extraction failed: 0x%x\n", static_cast<unsigned>(result));
            return 1;
        }
        if (took.count() < best) best = took.count();
    }
    std::printf("%.3f\n", best);
    return 0;
}
