// push_bench SERIAL LOCAL REMOTE
// Pushes one file with our sync push and prints the milliseconds the push took,
// measured inside the process so that Wine's start-up stays out.
#include <chrono>
#include <cstdio>

#include "adb_client.h"
#include "sync_push.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SERIAL LOCAL REMOTE\n", argv[0]);
        return 2;
    }
    set_transport_serial(argv[1]);
    const auto start = std::chrono::steady_clock::now();
    const int result = sync_push(argv[3], argv[2]);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (result != 0) return 1;
    std::printf("%.1f\n", took.count());
    return 0;
}
