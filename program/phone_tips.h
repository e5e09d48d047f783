// What the user reads when no phone can be used, by what the server reports. One
// table for the window and quomapk, so both say the same. No operating system needed.
#pragma once
#include "adb_helper_replies.h"

// The sentence for a trouble, in the ANSI code page; nullptr for kNone. kNoPhone's
// sentence is the console's; the window says its own, with the driver link beside it.
const char* PhoneTroubleTip(PhoneTrouble trouble);
