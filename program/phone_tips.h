// What the user reads when no phone can be used, by what the server reports. One
// table for the window and quomapk, so both say the same. No operating system needed.
#pragma once
#include <string>

#include "adb_helper_replies.h"

// The server's port held by a program that speaks no ADB: named with its process id
// where the system tells (`image` empty, `pid` 0 where not).
std::string PortTakenTip(int port, const std::string& image, unsigned long pid);

// Said while an install waits on the phone's own prompt (makers' phones ask there).
extern const char kConfirmOnPhoneTip[];

// The sentence for a trouble, in the ANSI code page; nullptr for kNone. kNoPhone's
// sentence is the console's; the window says its own, with the driver link beside it.
const char* PhoneTroubleTip(PhoneTrouble trouble);
