// Where quomapk's texts go. Results go to standard output, messages to standard
// error. On a console a text is written as UTF-16 (WriteConsoleW), so it reads
// right whatever the console's code page; redirected to a file or a pipe it is
// written as bytes: the ANSI code page (GBK on a Chinese system) for plain text,
// UTF-8 for JSON. Line ends become CR LF, as Windows programs write them.
#pragma once
#include <windows.h>

#include <string>

#include "win32_handle.h"

class ConsoleOutput {
public:
    // Keeps standard output for the results: from here on, whatever the C library
    // writes to stdout (the device link's diagnostics) goes to standard error.
    ConsoleOutput();
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    void Out(const std::string& ansi);  // a result, in the ANSI code page
    void OutUtf8(const std::string& utf8);
    void Err(const std::string& ansi);  // a message
    bool ok() const { return ok_; }     // false once a write to standard output failed
    bool ErrIsConsole() const;

private:
    void Write(HANDLE handle, const std::string& text, UINT codePage, bool isResult);

    Win32Handle out_;  // the original standard output
    HANDLE err_;
    bool ok_ = true;
};

// ANSI code page text as UTF-8.
std::string AnsiToUtf8(const std::string& ansi);
