// The phone's answers the checks before sending read: the free room of /data from
// `df`, in toybox's and in toolbox's table, and the ABIs a phone runs. No operating
// system needed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

extern const char kDataFreeRequest[];  // "shell:df /data"
extern const char kAbi2Request[];      // "shell:getprop ro.product.cpu.abi2" (before Android 5)

// The bytes free on the file system of /data; -1 when the reply is none of the forms:
//   toybox (Android 6+):  "Filesystem 1K-blocks Used Available Use% Mounted on", 1K blocks
//   toolbox (Android 4):  "Filesystem Size Used Free Blksize", sizes like "1.9G", "512.0M"
//   toolbox (Android 2):  "/data: 1548144K total, 1032824K used, 515320K available (...)"
int64_t ReadDataFreeBytes(const std::string& dfReply);

// The ABIs the phone runs, as it spells them, most preferred first: the list of Android 5
// and later, else the one or two of older phones (an armeabi-v7a phone runs armeabi too).
// Empty when the phone names none.
std::vector<std::string> ReadPhoneAbis(const std::string& abiListReply, const std::string& abiReply,
                                       const std::string& abi2Reply);
