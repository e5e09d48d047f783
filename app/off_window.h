// Work that may wait (a tool run, the phone, the disk) runs on a thread of its own
// while the window's thread goes on handling messages, so the window paints, moves
// and answers in the meantime.
#pragma once
#include <functional>

// Returns when `work` has ended. A quit request seen meanwhile is posted again.
void RunOffWindow(const std::function<void()>& work);
