/*
 * Runs child_writer.exe from this test's own folder through ProcessRunner::Run and CaptureOutput,
 * and checks each one's result and exact bytes. A runner keeps its last run's text in Output() and
 * reports through Ended() whether that run was stopped at a time limit; the next run resets both,
 * so one runner can be reused. The cases cover both streams, a zero byte, a child that never ends,
 * a missing program, output larger than a pipe and two captures at once.
 */
#include "process_runner.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <thread>

namespace {

// child_writer.exe is built beside this test.
std::string Child(const std::string& arguments) {
    char self[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    std::string folder(self, n);
    // If the path holds no backslash, npos plus one wraps to 0 and the folder is empty.
    folder.resize(folder.find_last_of('\\') + 1);
    return "\"" + folder + "child_writer.exe\" " + arguments;
}

// Builds what child_writer's lines mode writes, in the same format: Lines("big", 2) is "big
// 0000000\nbig 0000001\n".
std::string Lines(const char* tag, int count) {
    std::string text;
    char line[64];
    for (int i = 0; i < count; ++i) {
        snprintf(line, sizeof line, "%s %07d\n", tag, i);
        text += line;
    }
    return text;
}

struct RunCase {
    const char* arguments;
    bool result;
    std::string output;
};

TEST(ProcessRunner, ResultAndText_ByWhatTheChildWrites) {
    // By these cases a run fails when its text holds "Error" or "error", but not the all-capitals
    // "ERROR". Standard error counts as output just as standard output does.
    const RunCase cases[] = {
        {"out \"all went well\"", true, "all went well"},
        {"err \"only on stderr\"", true, "only on stderr"},
        {"out \"fatal Error: no such file\"", false, "fatal Error: no such file"},
        {"out \"an error somewhere\"", false, "an error somewhere"},
        {"out \"ERROR in capitals only\"", true, "ERROR in capitals only"},
        {"out \"\"", true, ""},
        {"nul", true, std::string("before\0after", 12)},  // bytes as written, zero included
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        auto runner = std::make_unique<ProcessRunner>();
        EXPECT_EQ(c.result, runner->Run(Child(c.arguments).c_str()));
        EXPECT_EQ(c.output, runner->Output());
        EXPECT_EQ(c.output, CaptureOutput(Child(c.arguments).c_str()));
    }
}

// A tool that never ends is ended at the limit: the run fails, the runner keeps what
// it wrote, and a capture gives none of it.
TEST(ProcessRunner, ChildThatNeverEnds_IsEndedAtTheLimit) {
    auto runner = std::make_unique<ProcessRunner>();
    // The 1500 ms limit ends the child. The next run on the same runner succeeds and clears
    // Ended().
    EXPECT_FALSE(runner->Run(Child("hang \"halfway\"").c_str(), 1500));
    EXPECT_TRUE(runner->Ended());
    EXPECT_EQ("halfway", runner->Output());
    EXPECT_EQ("", CaptureOutput(Child("hang \"halfway\"").c_str(), 1500));
    EXPECT_TRUE(runner->Run(Child("out done").c_str()));
    EXPECT_FALSE(runner->Ended());
}

TEST(ProcessRunner, MissingProgram_FalseAndEmpty) {
    auto runner = std::make_unique<ProcessRunner>();
    ASSERT_TRUE(runner->Run(Child("out first").c_str()));
    EXPECT_FALSE(runner->Run("no_such_program_quom.exe /all"));
    EXPECT_EQ("", runner->Output());  // nothing left over from the run before
    EXPECT_EQ("", CaptureOutput("no_such_program_quom.exe /all"));
}

// Several megabytes: far more than the pipe holds, so the child blocks unless the
// runner reads while it waits.
TEST(ProcessRunner, OutputLargerThanPipe_ArrivesWholeAndInOrder) {
    const int count = 400000;  // 5.2 MB
    EXPECT_EQ(Lines("big", count),
              CaptureOutput(Child("lines big " + std::to_string(count)).c_str()));
}

TEST(ProcessRunner, BothStreams_InterleavedAsWritten) {
    const int count = 20000;
    std::string expected;
    char line[64];
    for (int i = 0; i < count; ++i) {
        snprintf(line, sizeof line, "%s %07d\n", i % 2 ? "err" : "out", i);
        expected += line;
    }
    // Equality needs both streams kept in the order the child wrote them, line by line.
    EXPECT_EQ(expected, CaptureOutput(Child("mixed " + std::to_string(count)).c_str()));
}

TEST(ProcessRunner, TwoThreadsAtOnce_EachGetsOnlyItsOwnChild) {
    const int count = 100000;
    std::string alpha, omega;
    std::thread first([&] { alpha = CaptureOutput(Child("lines alpha 100000").c_str()); });
    // Different tags make any line that reached the wrong capture show up in the comparison.
    std::thread second([&] { omega = CaptureOutput(Child("lines omega 100000").c_str()); });
    first.join();
    second.join();
    EXPECT_EQ(Lines("alpha", count), alpha);
    EXPECT_EQ(Lines("omega", count), omega);
}

}  // namespace
