// Answers the next message box with a given caption from a helper thread, as a user
// would, and keeps its text: a test can then run code that shows a box and waits.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

class MessageBoxAnswerer {
public:
    // button: IDOK or IDCANCEL.
    MessageBoxAnswerer(const std::string& caption, int button);
    // Stops looking (after at most a minute) and joins the helper thread.
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    bool Answered() const { return answered_; }
    // The box's text (ANSI), once answered.
    std::string Text() const { return answered_ ? text_ : ""; }

private:
    void Watch(std::string caption, int button);

    std::atomic<bool> answered_{false};
    std::atomic<bool> stop_{false};
    std::string text_;
    std::thread thread_;
};
