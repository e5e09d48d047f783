// The progress line of one push to a phone, on standard error: on a console one
// line rewritten in place at every whole percent; redirected, a line at every tenth,
// so a log gets a few lines rather than a wall of them.
#pragma once
#include <cstdint>

#include "console_output_win32.h"

class PushMeter {
public:
    explicit PushMeter(ConsoleOutput& output) : output_(output) {}
    ~PushMeter() { Finish(); }
    PushMeter(const PushMeter&) = delete;
    PushMeter& operator=(const PushMeter&) = delete;

    void Show(uint64_t sent, uint64_t total);
    // Ends the line rewritten in place, if one was begun.
    void Finish();

private:
    ConsoleOutput& output_;
    int shown_ = -1;  // the percent shown last
    bool lineOpen_ = false;
};
