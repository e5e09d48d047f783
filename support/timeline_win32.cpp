#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "timeline.h"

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
    // Opened for each line, so a reader sees every line at once. One writer at a
    // time: the C library's append seeks to the end, then writes, and two threads
    // marking together would write over each other's line.
    static std::mutex oneWriter;
    std::lock_guard<std::mutex> hold(oneWriter);
    FILE* file = fopen(path, "ab");
    if (!file) return;
    fprintf(file, "%llu.%06llu %s\n", micro / 1000000, micro % 1000000, event);
    fclose(file);
}
