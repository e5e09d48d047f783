// What no real phone will do on demand: a refusal with an over-long reason, and
// the client-side limit on the remote path. A scripted server plays the phone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "adb_client.h"
#include "fake_server.h"
#include "phone_world.h"
#include "sync_push.h"
#include "sync_push_protocol.h"
#include "test_env.h"

namespace {

std::string Message(const char* id, uint32_t value) {
    unsigned char header[8];
    PutSyncHeader(header, id, value);
    return std::string(reinterpret_cast<char*>(header), 8);
}

uint32_t Value(const std::string& header) {
    return ReadLe32(reinterpret_cast<const unsigned char*>(header.data()) + 4);
}

// host:version, then the transport and "sync:" on one connection, then `sync`.
void ScriptSyncConnection(FakeServer& server, FakeServer::Script sync) {
    server.Then(Reply("OKAY" + Framed("0029")));
    server.Then([sync](FakeConnection& c) {
        c.ReadRequest();  // host:transport:...
        c.Send("OKAY");
        c.ReadRequest();  // sync:
        c.Send("OKAY");
        sync(c);
    });
}

// Answers STAT as for a missing path and returns the path asked about.
std::string AnswerStat(FakeConnection& c) {
    std::string path = c.ReadRaw(Value(c.ReadRaw(8)));
    c.Send(Message(kSyncStat, 0) + std::string(8, '\0'));
    return path;
}

// Reads SEND, its DATA and DONE; returns "SEND" and the path-and-mode text, or
// what arrived when the connection ended first.
std::string ReceiveFile(FakeConnection& c) {
    std::string header = c.ReadRaw(8);
    if (header.size() < 8) return header;
    std::string send = header.substr(0, 4) + c.ReadRaw(Value(header));
    for (;;) {
        std::string next = c.ReadRaw(8);
        if (next.size() < 8 || next.compare(0, 4, "DONE") == 0) return send;
        c.ReadRaw(Value(next));
    }
}

TEST(SyncPushFake, FailReason_KeepsFirst256Bytes) {
    FakeServer server;
    std::string sendText;
    ScriptSyncConnection(server, [&](FakeConnection& c) {
        AnswerStat(c);
        sendText = ReceiveFile(c);
        c.Send(Message(kSyncFail, 300) + std::string(256, 'r') + std::string(44, 's'));
    });
    set_transport_serial("fake-phone");
    std::string local = testenv::ScratchDir("fail_reason") + "\\refused.apk";
    WriteBytes(local, "refused");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(sync_push("/data/local/tmp/refused.apk", local.c_str()), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "failed to copy '" + local +
                  "' to '/data/local/tmp/refused.apk': " + std::string(256, 'r') + "\n");
    EXPECT_EQ(sendText, "SEND/data/local/tmp/refused.apk,33206");
    EXPECT_EQ(server.Requests()[1], "host:transport:fake-phone");
}

TEST(SyncPushFake, RemotePath_1024BytesAtMost) {
    std::string local = testenv::ScratchDir("long_path") + "\\long.apk";
    WriteBytes(local, std::string(70000, 'd'));
    set_transport_serial("fake-phone");
    for (size_t length : {1024u, 1025u}) {
        FakeServer server;
        std::string remote = "/data/local/tmp/" + std::string(length - 16, 'p');
        std::string afterStat;
        ScriptSyncConnection(server, [&](FakeConnection& c) {
            AnswerStat(c);
            afterStat = ReceiveFile(c).substr(0, 4);
            c.Send(Message(kSyncOkay, 0));
        });
        ::testing::internal::CaptureStderr();
        int result = sync_push(remote.c_str(), local.c_str());
        std::string err = ::testing::internal::GetCapturedStderr();
        if (length == 1024) {
            EXPECT_EQ(result, 0) << err;
            EXPECT_EQ(afterStat, "SEND");
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(err, "protocol failure\n");
            EXPECT_EQ(afterStat, "");  // nothing after STAT: the connection was closed
        }
    }
}

}  // namespace
