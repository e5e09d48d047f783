// The exit statuses of quomapk.
#pragma once

enum ConsoleStatus : int {
    kStatusOk = 0,
    kStatusFailed = 1,           // a missing or unreadable file, a reader failure, a missing tool
    kStatusUsage = 2,            // arguments that make no command
    kStatusNoPhone = 3,          // no server, no phone, or not the phone asked for
    kStatusUnrecognised = 1000,  // an install the phone did not report as done, reason unknown
};

// An install's exit status: 0 for success, else its outcome code (1001 and up), and
// kStatusUnrecognised for the unrecognised outcome, whose code 0 would read as success.
inline int InstallExitStatus(int outcome) {
    if (outcome == 1) return kStatusOk;
    return outcome == 0 ? static_cast<int>(kStatusUnrecognised) : outcome;
}
