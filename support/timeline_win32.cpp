#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "timeline.h"

namespace {

// The file stays open between marks (opening it for each cost 0.15 ms under Wine, on
// the very paths the benchmark times). Each line goes in one unbuffered append, so a
// reader sees every line at once; the lock keeps one writer at a time.
class TimelineFile {
public:
    void Append(const char* path, const char* line, DWORD length) {
        std::lock_guard<std::mutex> hold(oneWriter_);
        if (file_ == INVALID_HANDLE_VALUE || path_ != path) {
            if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
            path_ = path;
            file_ = CreateFileA(path, FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        }
        if (file_ == INVALID_HANDLE_VALUE) return;
        DWORD written = 0;
        WriteFile(file_, line, length, &written, nullptr);
    }

private:
    std::mutex oneWriter_;
    HANDLE file_ = INVALID_HANDLE_VALUE;  // held to the process's end
    std::string path_;
};

}  // namespace

void TimelineMark(const char* event) {
    const char* path = getenv("QUOM_TIMELINE");
    if (!path || !*path) return;
    // The wall clock of the machine: the same clock as the phone's log and the bench.
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    ULARGE_INTEGER ticks;  // 100 ns since 1601
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    const unsigned long long kUnixEpoch = 116444736000000000ULL;
    unsigned long long micro = (ticks.QuadPart - kUnixEpoch) / 10;
    char line[512];
    const int length = snprintf(line, sizeof line, "%llu.%06llu %s\n", micro / 1000000,
                                micro % 1000000, event);
    if (length <= 0) return;
    // A long event is cut, but its line still ends.
    const DWORD whole = length < static_cast<int>(sizeof line) ? length : sizeof line - 1;
    line[whole - 1] = '\n';
    static TimelineFile file;
    file.Append(path, line, whole);
}
