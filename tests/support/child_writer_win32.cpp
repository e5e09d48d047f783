// A console program for the process runner's tests. It writes straight to the
// standard handles (no C library buffering), so the order of writes is exact.
//   child_writer out TEXT       TEXT to standard output
//   child_writer err TEXT       TEXT to standard error only
//   child_writer lines TAG N    N lines "TAG <i>\n" to standard output
//   child_writer mixed N        N lines alternating between standard output and error
//   child_writer nul            "before", a zero byte, "after"
//   child_writer hang TEXT      TEXT to standard output, then never ends
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static void Write(DWORD which, const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(which), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

static std::string Line(const char* tag, int i) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %07d\n", tag, i);
    return line;
}

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "out" && argc > 2) Write(STD_OUTPUT_HANDLE, argv[2]);
    if (mode == "err" && argc > 2) Write(STD_ERROR_HANDLE, argv[2]);
    if (mode == "nul") Write(STD_OUTPUT_HANDLE, std::string("before\0after", 12));
    if (mode == "lines" && argc > 3) {
        // Written in batches, as a busy tool would.
        std::string batch;
        for (int i = 0, n = std::atoi(argv[3]); i < n; ++i) {
            batch += Line(argv[2], i);
            if (batch.size() > 60000 || i + 1 == n) {
                Write(STD_OUTPUT_HANDLE, batch);
                batch.clear();
            }
        }
    }
    if (mode == "hang" && argc > 2) {
        Write(STD_OUTPUT_HANDLE, argv[2]);
        for (;;) Sleep(INFINITE);
    }
    if (mode == "mixed" && argc > 2) {
        for (int i = 0, n = std::atoi(argv[2]); i < n; ++i) {
            const bool toError = i % 2 == 1;
            Write(toError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE, Line(toError ? "err" : "out", i));
        }
    }
    return 0;
}
