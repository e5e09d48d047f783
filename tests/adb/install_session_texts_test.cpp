#include "install_session_texts.h"

#include <gtest/gtest.h>

namespace {

TEST(InstallSession, Requests_AsThePackageManagerTakesThem) {
    EXPECT_EQ(SessionCreateRequest(3076294, true, true),
              "shell:pm install-create -r -f -S 3076294");
    EXPECT_EQ(SessionCreateRequest(10, false, true), "shell:pm install-create -r -s -S 10");
    EXPECT_EQ(SessionCreateRequest(10, false, false), "shell:pm install-create -r -S 10");
    EXPECT_EQ(SessionWriteRequest(1392, "1733904113", "split1.apk", "/data/local/tmp/5_1.apk"),
              "shell:pm install-write -S 1392 1733904113 split1.apk /data/local/tmp/5_1.apk; "
              "rm -f /data/local/tmp/5_1.apk");
    EXPECT_EQ(SessionCommitRequest("7"), "shell:pm install-commit 7");
    EXPECT_EQ(SessionAbandonRequest("7"), "shell:pm install-abandon 7");
    EXPECT_EQ(SessionApkPath(4294967295u, 2), "/data/local/tmp/4294967295_2.apk");
}

// The id goes back into shell commands: anything but plain digits is no id.
TEST(InstallSession, ReadSessionId_DigitsOnly) {
    const struct {
        const char* reply;
        const char* id;  // nullptr: none
    } kCases[] = {
        {"Success: created install session [1733904113]\n", "1733904113"},
        {"Success: created install session [42]\r\n", "42"},
        {"Success: created install session []\n", nullptr},
        {"Success: created install session [1;reboot]\n", nullptr},
        {"Success: created install session [12345678901]\n", nullptr},
        {"Error: unknown command 'install-create'\r\n", nullptr},
        {"", nullptr},
    };
    for (const auto& c : kCases) {
        std::string id = "unchanged";
        EXPECT_EQ(ReadSessionId(c.reply, &id), c.id != nullptr) << c.reply;
        if (c.id) {
            EXPECT_EQ(id, c.id);
        }
    }
}

TEST(InstallSession, RefusesLocationOption_OldAndCurrentWording) {
    EXPECT_TRUE(RefusesLocationOption("Error: Unknown option: -s\n", false));
    EXPECT_TRUE(
        RefusesLocationOption("\nException occurred while executing 'install-create':\n"
                              "java.lang.IllegalArgumentException: Unknown option -s\n",
                              false));
    EXPECT_FALSE(RefusesLocationOption("Error: Unknown option: -s\n", true));
    EXPECT_FALSE(RefusesLocationOption("Success: created install session [3]\n", false));
}

}  // namespace
