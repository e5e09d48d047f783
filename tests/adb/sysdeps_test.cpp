#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "fake_server.h"
#include "private_socket_win32.h"
#include "sysdeps.h"
#include "test_env.h"

namespace {

std::string OwnPath() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

}  // namespace

// Runs first in this process, so numbering starts from a never-used table.
TEST(Sysdeps, DescriptorNumbers_FillReuseAndExhaust) {
    const std::string self = OwnPath();
    std::vector<int> fds;
    for (int i = 0; i < kDescriptorSlots; ++i) fds.push_back(adb_open(self.c_str()));
    EXPECT_EQ(fds.front(), 100);
    EXPECT_EQ(fds.back(), 227);

    errno = 0;
    EXPECT_EQ(adb_open(self.c_str()), -1);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(socket_loopback_client(), -1);

    ASSERT_EQ(adb_close(150), 0);
    ASSERT_EQ(adb_close(120), 0);
    EXPECT_EQ(adb_open(self.c_str()), 120);  // lowest freed slot first
    EXPECT_EQ(adb_open(self.c_str()), 150);

    for (int fd = 100; fd <= 227; ++fd) ASSERT_EQ(adb_close(fd), 0) << fd;
}

TEST(Sysdeps, Close_RejectsUnknownAndClosedDescriptors) {
    int fd = adb_open(OwnPath().c_str());
    ASSERT_GE(fd, 100);
    EXPECT_EQ(adb_close(fd), 0);
    errno = 0;
    EXPECT_EQ(adb_close(fd), -1);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_EQ(adb_close(99), -1);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_EQ(adb_read(228, nullptr, 0), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(Sysdeps, Open_MapsMissingFileAndFolder) {
    std::string dir = testenv::ScratchDir("sysdeps_open");
    errno = 0;
    EXPECT_EQ(adb_open((dir + "\\missing.bin").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(adb_open((dir + "\\no-such-folder\\x.bin").c_str()), -1);
    EXPECT_EQ(errno, ENOTDIR);
}

TEST(Sysdeps, FileRead_ShortReadSetsEndOfFileAndSeekClearsIt) {
    std::string path = testenv::ScratchDir("sysdeps_eof") + "\\ten.bin";
    std::ofstream(path, std::ios::binary) << "0123456789";
    unique_fd fd(adb_open(path.c_str()));
    ASSERT_TRUE(fd.ok());

    char buffer[32];
    EXPECT_EQ(adb_read(fd.get(), buffer, 4), 4);
    EXPECT_FALSE(adb_eof_flag(fd.get()));
    EXPECT_EQ(adb_read(fd.get(), buffer, 32), 6);
    EXPECT_TRUE(adb_eof_flag(fd.get()));

    EXPECT_EQ(adb_lseek(fd.get(), 2, 0), 2);
    EXPECT_FALSE(adb_eof_flag(fd.get()));
    EXPECT_EQ(adb_lseek(fd.get(), -1, 2), 9);
    errno = 0;
    EXPECT_EQ(adb_lseek(fd.get(), 0, 7), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST(Sysdeps, Socket_SeekFailsWithBrokenPipe) {
    FakeServer server;
    unique_fd fd(socket_loopback_client());
    ASSERT_TRUE(fd.ok());
    errno = 0;
    EXPECT_EQ(adb_lseek(fd.get(), 0, 0), -1);
    EXPECT_EQ(errno, EPIPE);
}

// Our connections are our own: a program we start (the ADB server outlives us) must
// not hold them open after we close them, as it would by inheriting them.
TEST(Sysdeps, Sockets_AreNotInheritedByProgramsWeStart) {
    start_socket_library();
    const auto inheritable = [](SOCKET s) {
        DWORD flags = 0;
        EXPECT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(s), &flags));
        return (flags & HANDLE_FLAG_INHERIT) != 0;
    };
    const SOCKET plain = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(plain, INVALID_SOCKET);
    // What the system makes by default, and so what we must undo.
    EXPECT_TRUE(inheritable(plain));
    closesocket(plain);
    const SOCKET ours = PrivateSocket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(ours, INVALID_SOCKET);
    EXPECT_FALSE(inheritable(ours));
    closesocket(ours);
}
