/*
 * Encodes and reads the 8-byte sync headers, and formats the texts a push reports, using only the
 * C library.
 */
#include "sync_push_protocol.h"

#include <cstdio>
#include <cstring>

void PutSyncHeader(unsigned char* out, const char* id, uint32_t value) {
    memcpy(out, id, 4);
    // Little-endian after the id: 0x12345678 becomes the bytes 78 56 34 12.
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t ReadLe32(const unsigned char* in) {
    // The inverse of PutSyncHeader's number: bytes 78 56 34 12 give 0x12345678.
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

bool HasSyncId(const unsigned char* header, const char* id) { return memcmp(header, id, 4) == 0; }

std::string SendModeSuffix(uint32_t mode) {
    char suffix[16];
    // 0100644 in octal is written ",33188".
    snprintf(suffix, sizeof suffix, ",%d", static_cast<int>(mode));
    return suffix;
}

std::string LocalBaseName(const std::string& localPath) {
    size_t cut = localPath.find_last_of("/\\");
    return cut == std::string::npos ? localPath : localPath.substr(cut + 1);
}

std::string TransferMeterLine(uint64_t totalBytes, int64_t elapsedMicroseconds) {
    int64_t t = elapsedMicroseconds > 0 ? elapsedMicroseconds : 1000000;
    // 2097152 bytes in 1500000 µs: 1398101 bytes per second, divided by 1024 gives 1365, so "1365
    // KB/s (2097152 bytes in 1.500s)".
    long long rate = static_cast<long long>(totalBytes * 1000000 / static_cast<uint64_t>(t)) / 1024;
    char line[128];
    snprintf(line, sizeof line, "%lld KB/s (%lld bytes in %lld.%03llds)\n", rate,
             static_cast<long long>(totalBytes), static_cast<long long>(t / 1000000),
             static_cast<long long>((t % 1000000) / 1000));
    return line;
}

std::string PushedCountLine(int pushed, int skipped) {
    char line[96];
    // Only a count of exactly 1 is singular; 0 gives "files".
    snprintf(line, sizeof line, "%d file%s pushed. %d file%s skipped.\n", pushed,
             pushed == 1 ? "" : "s", skipped, skipped == 1 ? "" : "s");
    return line;
}
