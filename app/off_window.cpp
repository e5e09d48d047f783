#include "off_window.h"

#include "detached_thread.h"

void RunOffWindow(std::function<void()> work) {
    // No thread to be had: the window waits, as it used to.
    if (!StartDetachedThread(std::move(work))) work();
}
