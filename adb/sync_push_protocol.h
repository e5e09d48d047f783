// The file-transfer ("sync:") messages a push sends and reads, and the texts it
// reports. No operating system needed.
//
// Every message starts with an 8-byte header: a four-letter id and a 32-bit
// little-endian number (a length, a mode or a time, by message).
#pragma once
#include <cstdint>
#include <string>

constexpr char kSyncStat[] = "STAT";
constexpr char kSyncSend[] = "SEND";
constexpr char kSyncData[] = "DATA";
constexpr char kSyncDone[] = "DONE";
constexpr char kSyncOkay[] = "OKAY";
constexpr char kSyncFail[] = "FAIL";
constexpr char kSyncQuit[] = "QUIT";

constexpr int kSyncHeaderSize = 8;
constexpr int kSyncStatReplySize = 16;  // id, mode, size, time
constexpr int kSyncMaxData = 65536;     // bytes per DATA message
constexpr int kSyncMaxRemotePath = 1024;
constexpr int kSyncMaxFailReason = 256;
constexpr int kMaxLocalPath = 260;  // joined directory path and name, terminator included

constexpr uint32_t kModeTypeMask = 0170000;
constexpr uint32_t kModeRegular = 0100000;
constexpr uint32_t kModeDirectory = 0040000;

void PutSyncHeader(unsigned char* out, const char* id, uint32_t value);
uint32_t ReadLe32(const unsigned char* in);
bool HasSyncId(const unsigned char* header, const char* id);

// "," and the mode in decimal, as the SEND request ends.
std::string SendModeSuffix(uint32_t mode);

// The text after the last "/" or "\", or the whole path when it has neither.
std::string LocalBaseName(const std::string& localPath);

// "%lld KB/s (%lld bytes in %lld.%03llds)\n". A push measured as taking no time
// (or a clock set back during it) counts as one second.
std::string TransferMeterLine(uint64_t totalBytes, int64_t elapsedMicroseconds);

// "%d file%s pushed. %d file%s skipped.\n".
std::string PushedCountLine(int pushed, int skipped);
