// Pushes through the real ADB server to a virtual phone (harness: one modern phone).
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include "adb_client.h"
#include "phone_world.h"
#include "sync_push.h"
#include "test_env.h"

namespace {

class SyncPushReal : public ::testing::Test {
protected:
    void SetUp() override {
        set_transport_serial(phones::Serial(0));
        scratch_ =
            testenv::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { phones::ClearFaults(0); }

    std::string LocalFile(const std::string& name, const std::string& bytes) {
        std::string path = scratch_ + "\\" + name;
        WriteBytes(path, bytes);
        return path;
    }

    std::string scratch_;
};

// A cut link makes the server list the phone offline until it has reconnected.
bool WaitOnline(const std::string& serial) {
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (read_device_text().value_or("").find(serial + "\tdevice\n") != std::string::npos) {
            return true;
        }
        Sleep(100);
    }
    return false;
}

// Whether the phone completed a file at that path since the mark (a cut or
// abandoned transfer never reaches DONE, and the phone drops what it received).
bool Completed(size_t mark, const std::string& path) {
    for (const std::string& line : phones::LogSince(0, mark, "sync")) {
        if (line.compare(0, 5 + path.size() + 1, "DONE " + path + " ") == 0) return true;
    }
    return false;
}

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + i / 977);
    return bytes;
}

TEST_F(SyncPushReal, Sizes_WholeFileInFullChunksAndOneShortOne) {
    const struct {
        size_t size;
        std::vector<uint64_t> progress;  // one call per DATA message
        const char* received;            // the DATA sizes the phone took, repeats counted
    } kCases[] = {
        {0, {}, ""},
        {1, {1}, "1"},
        {65536, {65536}, "65536"},
        {65537, {65536, 65537}, "65536 1"},
        {3 * 65536 + 100, {65536, 131072, 196608, 196708}, "65536x3 100"},
    };
    for (const auto& c : kCases) {
        std::string bytes = Pattern(c.size);
        std::string local = LocalFile("f" + std::to_string(c.size) + ".bin", bytes);
        std::string remote = "/data/local/tmp/size" + std::to_string(c.size) + ".bin";
        size_t mark = phones::LogMark(0);
        std::vector<uint64_t> seen;
        int result = sync_push(remote.c_str(), local.c_str(), [&](uint64_t sent, uint64_t total) {
            seen.push_back(sent);
            EXPECT_EQ(total, c.size);
        });
        ASSERT_EQ(result, 0) << c.size;
        EXPECT_EQ(seen, c.progress) << c.size;
        EXPECT_EQ(phones::LogSince(0, mark, "data"),
                  std::vector<std::string>{(remote + " " + c.received)})
            << c.size;
        EXPECT_TRUE(phones::Exists(0, remote)) << c.size;
        EXPECT_EQ(phones::ReadPhoneFile(0, remote), bytes) << c.size;
    }
}

TEST_F(SyncPushReal, Mode_WritableAndReadOnly) {
    std::string writable = LocalFile("rw.apk", "x");
    std::string readOnly = LocalFile("ro.apk", "y");
    ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    size_t mark = phones::LogMark(0);
    ASSERT_EQ(sync_push("/data/local/tmp/rw.apk", writable.c_str()), 0);
    ASSERT_EQ(sync_push("/data/local/tmp/ro.apk", readOnly.c_str()), 0);
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::vector<std::string> sync = phones::LogSince(0, mark, "sync");
    EXPECT_NE(std::find(sync.begin(), sync.end(), "SEND /data/local/tmp/rw.apk,33206"), sync.end());
    EXPECT_NE(std::find(sync.begin(), sync.end(), "SEND /data/local/tmp/ro.apk,33060"), sync.end());
}

TEST_F(SyncPushReal, RemoteFolder_ReceivesLocalBaseName) {
    std::string local = LocalFile("inside.apk", "folder target");
    EXPECT_NE(local.find('\\'), std::string::npos);  // a Windows path with backslashes
    ASSERT_EQ(sync_push("/sdcard", local.c_str()), 0);
    EXPECT_EQ(phones::ReadPhoneFile(0, "/sdcard/inside.apk"), "folder target");

    // Mixed separators: the later one decides.
    std::string mixed = scratch_ + "/sub\\mixed.apk";
    CreateDirectoryA((scratch_ + "\\sub").c_str(), nullptr);
    WriteBytes(mixed, "mixed");
    ASSERT_EQ(sync_push("/sdcard/", mixed.c_str()), 0);
    EXPECT_EQ(phones::ReadPhoneFile(0, "/sdcard/mixed.apk"), "mixed");
}

TEST_F(SyncPushReal, MeterLine_RateBytesAndTime) {
    std::string local = LocalFile("meter.bin", Pattern(65537));
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(sync_push("/data/local/tmp/meter.bin", local.c_str()), 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(err, std::regex(R"(\d+ KB/s \(65537 bytes in \d+\.\d{3}s\)\n)")))
        << err;

    // Nothing sent, nothing reported.
    std::string empty = LocalFile("empty.bin", "");
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(sync_push("/data/local/tmp/empty.bin", empty.c_str()), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(SyncPushReal, DroppedConnection_FailsWithoutHangingOrLeavingAFile) {
    phones::SetFaults(0, R"({"drop_push_after": 100000})");
    std::string local = LocalFile("dropped.apk", Pattern(300000));
    size_t mark = phones::LogMark(0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(sync_push("/data/local/tmp/dropped.apk", local.c_str()), 1);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("KB/s"), std::string::npos) << err;
    EXPECT_FALSE(Completed(mark, "/data/local/tmp/dropped.apk"));

    phones::ClearFaults(0);  // the next push goes through again
    ASSERT_TRUE(WaitOnline(phones::Serial(0)));
    EXPECT_EQ(sync_push("/data/local/tmp/dropped.apk", local.c_str()), 0);
}

// A phone that stops taking data but keeps the link open: the push gives up by
// itself, closes its link, and the phone never completes the file.
TEST_F(SyncPushReal, StalledPhone_PushEndsWithoutAFile) {
    phones::SetFaults(0, R"({"stall_push_after": 200000})");
    std::string local = LocalFile("stalled.apk", Pattern(8 * 1024 * 1024));
    size_t mark = phones::LogMark(0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(sync_push("/data/local/tmp/stalled.apk", local.c_str()), 1);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no progress for 30 s"), std::string::npos) << err;
    EXPECT_FALSE(Completed(mark, "/data/local/tmp/stalled.apk"));
    // The server never learns of the close (it stopped reading our link when the
    // phone stopped acknowledging), but only that stream hangs: the phone takes the
    // next push.
    phones::ClearFaults(0);
    EXPECT_EQ(sync_push("/data/local/tmp/stalled.apk", local.c_str()), 0);
}

TEST_F(SyncPushReal, LocalFileProblems_FailWithTheirReason) {
    std::string missing = scratch_ + "\\missing.apk";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(sync_push("/data/local/tmp/missing.apk", missing.c_str()), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "cannot stat '" + missing + "': No such file or directory\n");

    // Held open by another program without sharing: it can be listed but not read.
    // The phone must not keep an empty or partial copy that reads as pushed.
    std::string locked = LocalFile("locked.apk", Pattern(1000));
    HANDLE holder =
        CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    size_t mark = phones::LogMark(0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(sync_push("/data/local/tmp/locked.apk", locked.c_str()), 1);
    std::string err = ::testing::internal::GetCapturedStderr();
    CloseHandle(holder);
    EXPECT_EQ(err.find("cannot open '" + locked + "'"), 0u) << err;
    EXPECT_FALSE(Completed(mark, "/data/local/tmp/locked.apk"));
}

// The local file cannot be read to its end: here another program cuts it short
// after the first DATA message (Wine does not enforce byte-range locks on reads, so
// this is the read failure we can make on demand). The push fails without DONE,
// and the phone keeps nothing.
TEST_F(SyncPushReal, FileCutShortMidPush_FailsWithoutDoneOrAFileOnThePhone) {
    std::string local = LocalFile("cut_short.apk", Pattern(1000000));
    HANDLE cutter = CreateFileA(local.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(cutter, INVALID_HANDLE_VALUE);
    const char* remote = "/data/local/tmp/cut_short.apk";
    size_t mark = phones::LogMark(0);
    std::vector<uint64_t> seen;
    ::testing::internal::CaptureStderr();
    int result = sync_push(remote, local.c_str(), [&](uint64_t sent, uint64_t) {
        if (seen.empty()) {
            SetFilePointer(cutter, 100000, nullptr, FILE_BEGIN);
            SetEndOfFile(cutter);
        }
        seen.push_back(sent);
    });
    std::string err = ::testing::internal::GetCapturedStderr();
    CloseHandle(cutter);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(err.find("cannot read '" + local + "'"), 0u) << err;
    EXPECT_EQ(seen, (std::vector<uint64_t>{65536, 100000}));
    EXPECT_FALSE(Completed(mark, remote));
    for (int attempt = 0; attempt < 50 && phones::Exists(0, remote); ++attempt) Sleep(100);
    EXPECT_FALSE(phones::Exists(0, remote));
}

TEST_F(SyncPushReal, UnknownSerial_FailsWithServersReason) {
    set_transport_serial("no-such-phone");
    std::string local = LocalFile("a.apk", "a");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(sync_push("/data/local/tmp/a.apk", local.c_str()), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "error: device 'no-such-phone' not found\n");
}

TEST_F(SyncPushReal, Directory_EveryFileUnderItsRemotePath) {
    CreateDirectoryA((scratch_ + "\\tree").c_str(), nullptr);
    CreateDirectoryA((scratch_ + "\\tree\\inner").c_str(), nullptr);
    WriteBytes(scratch_ + "\\tree\\one.txt", "one");
    WriteBytes(scratch_ + "\\tree\\inner\\two.txt", "two");
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(sync_push("/sdcard/tmp/tree", (scratch_ + "\\tree").c_str()), 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(phones::ReadPhoneFile(0, "/sdcard/tmp/tree/one.txt"), "one");
    EXPECT_EQ(phones::ReadPhoneFile(0, "/sdcard/tmp/tree/inner/two.txt"), "two");
    EXPECT_NE(err.find("2 files pushed. 0 files skipped.\n"), std::string::npos) << err;

    // One file: the singular.
    CreateDirectoryA((scratch_ + "\\single").c_str(), nullptr);
    WriteBytes(scratch_ + "\\single\\only.txt", "only");
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(sync_push("/sdcard/tmp/single", (scratch_ + "\\single").c_str()), 0);
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("push: " + scratch_ + "\\single/only.txt -> /sdcard/tmp/single/only.txt\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("1 file pushed. 0 files skipped.\n"), std::string::npos) << err;
}

}  // namespace
