// Runs a console program with its window hidden and collects everything it writes to
// standard output and standard error (one pipe, so both interleave as written).
#pragma once
#include <string>

#include "win32_handle.h"

// One runner serves one command. It holds an 80 KB read buffer: create it on the heap.
class ProcessRunner {
public:
    static constexpr unsigned long kPipeSize = 81920;
    // How long a tool may run: aapt.exe reads an APK of gigabytes in seconds, and one
    // that never ends (a crafted file, a stuck start) must not hold its caller for ever.
    static constexpr unsigned long kDefaultLimitMs = 60000;

    // Runs commandLine (program and arguments, handed to the system unchanged) and waits
    // for it to end, at most limitMs: then the program is ended, and what it wrote so
    // far kept. False when it cannot be started, a read fails, it was ended, or the
    // output holds "error" or "Error". Every handle opened here is closed before
    // returning.
    bool Run(const char* commandLine, unsigned long limitMs = kDefaultLimitMs);

    // The bytes the program wrote during the last Run, exactly as written.
    const std::string& Output() const { return output_; }
    // Whether the last Run ended the program at its limit.
    bool Ended() const { return ended_; }

private:
    bool CreatePipes();
    bool StartChild(const char* commandLine);
    bool DrainOutput();
    void CloseAll();

    Win32Handle childInputRead_;
    Win32Handle childInputWrite_;
    Win32Handle childOutputRead_;
    Win32Handle childOutputWrite_;
    Win32Handle ownInput_;
    Win32Handle ownOutput_;
    Win32Handle process_;
    Win32Handle thread_;
    unsigned long processId_ = 0;
    unsigned long threadId_ = 0;
    char readBuffer_[kPipeSize];
    std::string output_;
    bool ended_ = false;
};

// Runs commandLine with a fresh runner and returns what it wrote ("" when it could not
// be started, or was ended at the limit: half a tool's answer is no answer). The
// result of Run is not looked at otherwise: callers judge the text.
std::string CaptureOutput(const char* commandLine,
                          unsigned long limitMs = ProcessRunner::kDefaultLimitMs);
