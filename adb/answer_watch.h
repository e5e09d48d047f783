// Calls a function once if what it watches has not ended within a time: a phone
// that holds an install's answer while it asks its user. No operating system needed.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class AnswerWatch {
public:
    // `late` runs on the watch's own thread, at most once; an empty one starts nothing.
    AnswerWatch(std::function<void()> late, std::chrono::milliseconds after) {
        if (!late) return;
        thread_ = std::thread([this, late = std::move(late), after] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!ended_.wait_for(lock, after, [this] { return answered_; })) late();
        });
    }
    // The answer came (or the wait ended otherwise): `late` runs no more.
    ~AnswerWatch() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            answered_ = true;
        }
        ended_.notify_one();
        thread_.join();
    }
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool answered_ = false;
    std::thread thread_;
};
