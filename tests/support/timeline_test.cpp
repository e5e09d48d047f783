// The timeline's marks, written from several threads at once, each whole on its line.
#include "timeline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "test_env.h"

namespace {

// TimelineMark writes to the file named by QUOM_TIMELINE, and the file is removed first so only
// this run's lines are counted. 8 threads of 2000 marks must give 16000 lines, each with "thread "
// right after its first space, so any mark split or merged with another fails.
TEST(Timeline, MarksFromSeveralThreads_EachKeepItsOwnLine) {
    const std::string path = testenv::ScratchDir("timeline") + "/timeline.txt";
    std::remove(path.c_str());
    ASSERT_EQ(0, _putenv_s("QUOM_TIMELINE", path.c_str()));
    constexpr int kThreads = 8;
    constexpr int kMarks = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            const std::string event = "thread " + std::to_string(t);
            for (int i = 0; i < kMarks; ++i) TimelineMark(event.c_str());
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Cleared after the joins, so later tests no longer name this file.
    _putenv_s("QUOM_TIMELINE", "");

    std::ifstream file(path);
    int lines = 0;
    for (std::string line; std::getline(file, line); ++lines) {
        const size_t space = line.find(' ');
        ASSERT_NE(std::string::npos, space) << line;
        EXPECT_EQ(0u, line.compare(space + 1, 7, "thread ")) << line;
    }
    EXPECT_EQ(kThreads * kMarks, lines);
}

}  // namespace
