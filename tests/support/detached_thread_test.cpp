// Fire-and-forget threads that end at once, started while other threads begin and use
// thread-local state: every one of those others must still run to its end. (Detached
// std::threads fail this under winpthreads: a thread that ended before its detach
// wipes the bookkeeping another thread has taken over, which then spins or crashes.)
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "detached_thread.h"

namespace {

constexpr int kStarters = 2;
constexpr int kRounds = 3000;

thread_local int t_uses = 0;

struct Counts {
    std::atomic<int> detachedRan{0};
    std::atomic<int> othersEnded{0};
    std::atomic<int> othersHung{0};
};

// A thread of another kind, as the window's workers are: its first thread-local use
// and call_once take winpthreads' bookkeeping for it.
DWORD WINAPI UseThreadLocalState(LPVOID argument) {
    static std::once_flag once;
    std::call_once(once, [] {});
    ++t_uses;
    static_cast<Counts*>(argument)->othersEnded++;
    return 0;
}

DWORD WINAPI StartRounds(LPVOID argument) {
    auto* counts = static_cast<Counts*>(argument);
    for (int i = 0; i < kRounds; ++i) {
        if (!StartDetachedThread([counts] { counts->detachedRan++; })) continue;
        HANDLE other = CreateThread(nullptr, 0, UseThreadLocalState, counts, 0, nullptr);
        if (!other) continue;
        if (WaitForSingleObject(other, 20000) != WAIT_OBJECT_0) counts->othersHung++;
        CloseHandle(other);
        ++t_uses;
    }
    return 0;
}

TEST(DetachedThread, QuickThreadsLeaveOtherThreadsStateWhole) {
    Counts counts;
    std::vector<HANDLE> starters;
    for (int s = 0; s < kStarters; ++s) {
        starters.push_back(CreateThread(nullptr, 0, StartRounds, &counts, 0, nullptr));
        ASSERT_NE(nullptr, starters.back());
    }
    for (HANDLE starter : starters) {
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(starter, 180000));
        CloseHandle(starter);
    }
    EXPECT_EQ(0, counts.othersHung.load());
    EXPECT_EQ(kStarters * kRounds, counts.othersEnded.load());
    constexpr int kDetached = kStarters * kRounds;
    for (int waited = 0; counts.detachedRan < kDetached && waited < 200; ++waited) Sleep(50);
    EXPECT_EQ(kDetached, counts.detachedRan.load());
}

}  // namespace
