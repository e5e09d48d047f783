// Reaching the companion suite: its installation record, its running copy (named
// mutexes, its main window, WM_COPYDATA), a new copy, and its web page.
#pragma once
#include <string>

// The suite's program as its installation record names it, or "" when the record is
// missing or unreadable.
std::string ReadSuiteExePath();

enum class SuiteReach {
    kSent,        // the running suite's window took the command
    kNoWindow,    // the suite runs but its window was not found: nothing was sent
    kUpdating,    // the suite is updating itself: nothing was sent
    kNotRunning,  // no suite runs
};

// Hands the command (ANSI text) to the running suite.
SuiteReach SendToSuite(const std::string& command);

// Starts `program` with `commandLine` as its whole command line; the new process's
// handles are not kept.
bool StartSuite(const std::string& program, const std::string& commandLine);

// Opens a web address with the shell's "open" verb, asking nothing.
bool OpenWebPage(const std::string& url);
