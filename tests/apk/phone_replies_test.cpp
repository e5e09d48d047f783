#include "phone_replies.h"

#include <gtest/gtest.h>

namespace {

TEST(PhoneReplies, PackageName_AndroidRule) {
    for (const char* good : {"io.appium.settings", "com.example.app", "a.b", "Com.Ex_1.x9_"}) {
        EXPECT_TRUE(IsValidPackageName(good)) << good;
    }
    for (const char* bad : {"", "com", "com.", ".com", "com..x", "1com.x", "com._x", "com.1x",
                            "com.x;reboot", "com.x' ; rm -rf /sdcard", "com.x y", "com.x|sh",
                            "com.x\n", "com.x$(id)", "com.例子.x", "com.x-y"}) {
        EXPECT_FALSE(IsValidPackageName(bad)) << bad;
    }
}

TEST(PhoneReplies, InstalledVersionRequest_NamesThePackage) {
    EXPECT_EQ(InstalledVersionRequest("io.appium.settings"),
              "shell:dumpsys package io.appium.settings | grep versionCode");
}

TEST(PhoneReplies, InstalledState_ComparesVersionCodes) {
    const char* kLine = "    versionCode=12 targetSdk=19\n";
    const struct {
        const char* reply;
        const char* mine;
        bool hasApkPath;
        int state;
    } kCases[] = {
        {kLine, "12", true, kStateSame},
        {kLine, "13", true, kStateOlder},
        {kLine, "9", true, kStateNewer},
        {"    versionCode=12 minSdk=21 targetSdk=34\r\n    versionCode=99\r\n", "12", true,
         kStateSame},                                       // the first occurrence decides
        {"    versionCode=abc\n", "1", true, kStateOlder},  // no digits: installed is 0
        {kLine, "", true, kStateNewer},                     // no digits of our own: 0
        {kLine, "12abc", true, kStateSame},
        {"    versionCode=99999999999999\n", "2147483647", true, kStateSame},  // saturates
        {"", "12", true, kStateNotInstalled},
        {"", "12", false, kStateUnknown},
        {"Unable to find package: x\n", "12", true, kStateNotInstalled},
        {"versioncode=12\n", "12", true, kStateNotInstalled},  // case-sensitive
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(InstalledStateFromReply(c.reply, c.mine, c.hasApkPath), c.state)
            << c.reply << " / " << c.mine;
    }
}

TEST(PhoneReplies, LeadingInt_LikeAtoi) {
    const struct {
        const char* text;
        int value;
    } kCases[] = {{"0[auto]\n", 0},
                  {"2[external]", 2},
                  {" 12x", 12},
                  {"-3", -3},
                  {"Error", 0},
                  {"", 0},
                  {"99999999999", 2147483647},
                  {"-99999999999", -2147483647 - 1}};
    for (const auto& c : kCases) EXPECT_EQ(LeadingInt(c.text), c.value) << c.text;
}

TEST(PhoneReplies, Location_HyphenatedNeedsALeadingDigit) {
    int location = -1;
    EXPECT_TRUE(ReadHyphenatedLocation("0[auto]\n", &location));
    EXPECT_EQ(location, 0);
    EXPECT_TRUE(ReadHyphenatedLocation("2[external]\r\n", &location));
    EXPECT_EQ(location, 2);
    EXPECT_FALSE(
        ReadHyphenatedLocation("Error: unknown command 'get-install-location'\n", &location));
    EXPECT_FALSE(ReadHyphenatedLocation(" 1", &location));
    EXPECT_FALSE(ReadHyphenatedLocation("", &location));
}

TEST(PhoneReplies, Location_JoinedTakesAnyReply) {
    int location = -1;
    EXPECT_TRUE(ReadJoinedLocation("1\n", &location));
    EXPECT_EQ(location, 1);
    EXPECT_TRUE(ReadJoinedLocation("Error: unknown command\n", &location));
    EXPECT_EQ(location, 0);
    EXPECT_FALSE(ReadJoinedLocation("", &location));
}

TEST(PhoneReplies, Location_SetRequests) {
    EXPECT_EQ(SetLocationRequest(LocationForm::kHyphenated, 1), "shell:pm set-install-location 1");
    EXPECT_EQ(SetLocationRequest(LocationForm::kJoined, 2), "shell:pm setInstallLocation 2");
    EXPECT_EQ(SetLocationRequest(LocationForm::kUnknown, 2), "");
    EXPECT_EQ(WantedLocation(true), 2);
    EXPECT_EQ(WantedLocation(false), 1);
}

}  // namespace
