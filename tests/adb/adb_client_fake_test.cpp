/*
 * Tests the adb client against FakeServer, which answers each new connection with the next
 * scripted step and records each request text. The tests check error texts, length limits,
 * transport requests and the version check. The start_server tests copy adb_standin.exe beside the
 * test binary as adb.exe and pick its behaviour through an environment variable.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "adb_client.h"
#include "fake_server.h"
#include "sysdeps.h"

namespace {

// Keeps the path up to and including its last backslash; with no backslash, rfind gives npos, and
// npos + 1 yields "".
std::string ProgramFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.rfind('\\') + 1);
}

// Puts the stand-in beside this test as adb.exe, behaving as `mode` says.
void InstallStandin(const char* mode) {
    std::string folder = ProgramFolder();
    // The previous stand-in is not waited for and may still hold its image a moment.
    bool copied = false;
    // Up to 100 tries, 50 ms apart, about five seconds in all.
    for (int attempt = 0; attempt < 100 && !copied; ++attempt) {
        copied = CopyFileA((folder + "adb_standin.exe").c_str(), (folder + "adb.exe").c_str(),
                           FALSE);
        if (!copied) Sleep(50);
    }
    ASSERT_TRUE(copied);
    std::string setting = std::string("QUOM_STANDIN_MODE=") + mode;
    // The setting lives in this process's environment, which processes started afterwards inherit.
    _putenv(setting.c_str());
}

// A successful version reply whose payload is "0029". It answers the host:version request that
// read_device_text and server_request make first.
const std::string kVersionReply = "OKAY" + Framed("0029");

}  // namespace

TEST(AdbClient, ServiceLength_LimitsAndFraming) {
    FakeServer server;
    server.Then(Okay());
    // "host:" plus 1019 characters gives 1024, the longest text accepted; one more is refused.
    std::string longest = "host:" + std::string(1019, 'x');
    int fd = open_service(longest.c_str());
    ASSERT_GE(fd, 100);
    adb_close(fd);

    std::string too_long = longest + "x";
    EXPECT_EQ(open_service(too_long.c_str()), -1);
    EXPECT_STREQ(last_error_text(), "service name too long");
    // An empty service text is refused with the same message.
    EXPECT_EQ(open_service(""), -1);
    EXPECT_STREQ(last_error_text(), "service name too long");

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);  // the refused texts opened no connection
    EXPECT_EQ(requests[0].size(), 1024u);
}

// Each case runs on its own server. A status that is neither OKAY nor FAIL is shown as four hex
// bytes. A truncated status, length or message each gets its own fault text. A 0xfff-byte (4095)
// reason is cut to its first 255 characters.
TEST(AdbClient, Status_FaultTextsAndFailReason) {
    struct Case {
        std::string reply;
        std::string expected;
    } cases[] = {
        {"OKEY", "protocol fault (status 4f 4b 45 59?!)"},
        {"OK", "protocol fault (no status)"},
        {"FAIL00", "protocol fault (status len)"},
        {"FAIL0010short", "protocol fault (status read)"},
        {"FAIL" + Framed("device offline"), "device offline"},
        {"FAIL0fff" + std::string(4095, 'r'), std::string(255, 'r')},
    };
    for (const Case& c : cases) {
        FakeServer server;
        server.Then(Reply(c.reply));
        EXPECT_EQ(open_service("host:version"), -1) << c.expected;
        EXPECT_EQ(last_error_text(), c.expected);
    }
}

TEST(AdbClient, NoServer_CannotConnect) {
    int port;
    {
        // The port is only taken; the test connects through open_service without it.
        FakeServer server;  // gives a port that nobody listens on once it is gone
        port = server.port();
    }
    // -2 separates a refused connection from the -1 of a protocol failure.
    EXPECT_EQ(open_service("host:version"), -2);
    EXPECT_STREQ(last_error_text(), "cannot connect to daemon");
    (void)port;
}

TEST(AdbClient, ServerRequest_OversizedRepliesFail) {
    {
        FakeServer server;
        // The only scripted connection replies with 0x65 (101) bytes of payload, and
        // server_request returns -1.
        server.Then(Reply("OKAY0065" + std::string(0x65, '0')));
        EXPECT_EQ(server_request("host:devices"), -1);
    }
    {
        FakeServer server;
        server.Then(Reply(kVersionReply));
        // 0x401 is 1025 bytes, too long for read_device_text.
        server.Then(Reply("OKAY0401" + std::string(0x401, 'd')));
        EXPECT_FALSE(read_device_text().has_value());
    }
    {
        FakeServer server;
        server.Then(Reply(kVersionReply));
        server.Then(Reply("OKAY" + Framed("A1\tdevice\n")));
        auto text = read_device_text();
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, "A1\tdevice\n");
    }
}

TEST(AdbClient, TransportRequest_PrecedesNonHostServices) {
    FakeServer server;
    auto both = [](FakeConnection& c) {
        c.ReadRequest();
        c.Send("OKAY");
        c.ReadRequest();
        c.Send("OKAY");
    };
    server.Then(both);
    server.Then(both);
    server.Then(both);
    server.Then(Reply("FAIL" + Framed("device 'gone' not found")));

    // Without a serial the client asks for transport-any. An empty serial still sends
    // "host:transport:" with nothing after it. A set serial is appended.
    for (const char* serial : {static_cast<const char*>(nullptr), "", "emulator-5554"}) {
        if (serial) set_transport_serial(serial);
        int fd = open_service("sync:");
        ASSERT_GE(fd, 100);
        adb_close(fd);
    }
    set_transport_serial("gone");
    EXPECT_EQ(open_service("sync:"), -1);
    EXPECT_STREQ(last_error_text(), "device 'gone' not found");

    auto requests = server.Requests();
    std::vector<std::string> expected = {
        "host:transport-any", "sync:", "host:transport:", "sync:",
        "host:transport:emulator-5554", "sync:", "host:transport:gone"};
    EXPECT_EQ(requests, expected);
}

TEST(AdbClient, TransportSerial_TooLongIsRefusedNotCut) {
    FakeServer server;
    // 48 characters is the longest serial accepted. At 49 nothing reaches the server and the error
    // text names the serial.
    set_transport_serial(std::string(48, 's'));
    server.Then([](FakeConnection& c) {
        c.ReadRequest();
        c.Send("OKAY");
        c.ReadRequest();
        c.Send("OKAY");
    });
    int fd = open_service("shell:true");
    ASSERT_GE(fd, 100);
    adb_close(fd);

    set_transport_serial(std::string(49, 's'));
    EXPECT_EQ(open_service("shell:true"), -1);
    EXPECT_NE(std::string(last_error_text()).find("serial too long"), std::string::npos);
    EXPECT_EQ(server.Requests().size(), 2u);  // nothing sent for the long serial
}

// Only the "ok" mode gives 0; a wrong reply and no reply both give -1.
TEST(AdbClient, StartServer_AcceptsOnlyTheThreeByteAck) {
    InstallStandin("ok");
    EXPECT_EQ(start_server(), 0);
    InstallStandin("bad");
    EXPECT_EQ(start_server(), -1);
    InstallStandin("silent");
    EXPECT_EQ(start_server(), -1);
}

// After a refused version, the client sends host:kill, starts the server again through the "ok"
// adb.exe, then sends the original request on a new connection.
TEST(AdbClient, ServerRequest_RefusedVersionKillsAndRestarts) {
    InstallStandin("ok");
    FakeServer server;
    server.Then(Reply("FAIL" + Framed("bad version")));
    server.Then(Okay());  // host:kill
    server.Then(Reply("OKAY"));
    int fd = server_request("host:track-devices");
    ASSERT_GE(fd, 100);
    adb_close(fd);
    std::vector<std::string> expected = {"host:version", "host:kill", "host:track-devices"};
    EXPECT_EQ(server.Requests(), expected);
}

TEST(AdbClient, StartServerRequest_NeedsNoConnectionOnceServerAnswers) {
    FakeServer server;
    server.Then(Reply(kVersionReply));
    // Once the version check is answered, host:start-server returns 0 with no connection beyond
    // host:version.
    EXPECT_EQ(server_request("host:start-server"), 0);
    EXPECT_EQ(server.Requests(), std::vector<std::string>{"host:version"});
}
