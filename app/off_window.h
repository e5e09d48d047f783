// Work that may wait (a tool run, the phone, the disk) runs on a thread of its own;
// it tells the window its result with a posted message, so no handler on the
// window's thread waits, and none runs inside another.
#pragma once
#include <functional>

// Starts `work` on a new thread, which owns it. When no thread can be had, `work`
// runs on the calling thread before this returns.
void RunOffWindow(std::function<void()> work);
