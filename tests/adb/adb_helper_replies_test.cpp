#include "adb_helper_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync_push.h"

namespace {

std::vector<std::string> Serials(const std::vector<DeviceEntry>& devices) {
    std::vector<std::string> serials;
    for (const DeviceEntry& d : devices) serials.push_back(d.serial);
    return serials;
}

TEST(DeviceList, Parse_DevicesFirstThenOffline) {
    EXPECT_EQ(Serials(ParseDeviceList("A1\tdevice\nB2\toffline\nC3\tdevice\n")),
              (std::vector<std::string>{"A1", "C3", "B2"}));
    EXPECT_EQ(Serials(ParseDeviceList("127.0.0.1:40001\tunauthorized\n"
                                      "emulator-5554\tdevice\n"
                                      "X\tno permissions\n"
                                      "127.0.0.1:40002\toffline\n")),
              (std::vector<std::string>{"emulator-5554", "127.0.0.1:40002"}));
    EXPECT_TRUE(ParseDeviceList("").empty());
    EXPECT_TRUE(ParseDeviceList("\tdevice\n").empty());  // no serial
    // The last line may lack its line end; a state word must match whole.
    EXPECT_EQ(Serials(ParseDeviceList("S1\tdevices\nS2\tdevice")),
              (std::vector<std::string>{"S2"}));
}

// What the user is told when no phone answers, from the server's own lines.
TEST(DeviceList, TroubleOf_NamesWhatTheUserCanDo) {
    struct Case {
        const char* reply;
        PhoneTrouble trouble;
    };
    const Case cases[] = {
        {"", PhoneTrouble::kNoPhone},
        {"R58M\tunauthorized\n", PhoneTrouble::kUnauthorized},
        {"R58M\tauthorizing\n", PhoneTrouble::kUnauthorized},
        {"R58M\toffline\n", PhoneTrouble::kOffline},
        {"192.168.1.5:5555\tconnecting\n", PhoneTrouble::kOffline},
        // As a Linux server words it; the prompt still comes first.
        {"R58M\tno permissions (missing udev rules? user is in the plugdev group); see "
         "[http://developer.android.com/tools/device.html]\n",
         PhoneTrouble::kNoPermissions},
        {"A\toffline\nB\tunauthorized\n", PhoneTrouble::kUnauthorized},
        {"A\tunauthorized\nB\tdevice\n", PhoneTrouble::kNone},
    };
    for (const Case& c : cases) EXPECT_EQ(TroubleOf(ParseDeviceStates(c.reply)), c.trouble) << c.reply;
    EXPECT_EQ(ParseDeviceStates("A\tno permissions (x); see [y]\r\n"),
              (std::vector<DeviceState>{{"A", "no permissions (x); see [y]"}}));
}

TEST(InstallCommands, TemporaryPath_SignedTickCount) {
    EXPECT_EQ(TemporaryApkPath(123456, true), "/data/local/tmp/123456.apk");
    EXPECT_EQ(TemporaryApkPath(123456, false), "/sdcard/tmp/123456.apk");
    // After about 24.8 days of uptime the tick count reads as negative.
    EXPECT_EQ(TemporaryApkPath(0x80000000u, true), "/data/local/tmp/-2147483648.apk");
    EXPECT_EQ(TemporaryApkPath(0xFFFFFFFFu, false), "/sdcard/tmp/-1.apk");
}

TEST(InstallCommands, Requests_LocationLetter) {
    const std::string path = "/data/local/tmp/7.apk";
    EXPECT_EQ(InstallRequest(InstallStep::kWithMakerOption, path, true),
              "shell:pm install -r -quom -f /data/local/tmp/7.apk");
    EXPECT_EQ(InstallRequest(InstallStep::kWithMakerOption, path, false),
              "shell:pm install -r -quom -s /data/local/tmp/7.apk");
    EXPECT_EQ(InstallRequest(InstallStep::kWithLocation, path, false),
              "shell:pm install -r -s /data/local/tmp/7.apk");
    EXPECT_EQ(InstallRequest(InstallStep::kAnyLocation, path, false),
              "shell:pm install -r /data/local/tmp/7.apk");
    EXPECT_EQ(RemoveRequest(path), "shell:rm /data/local/tmp/7.apk");
    // Names from a bundle reach the phone's shell as one word, whatever they hold.
    EXPECT_EQ(ShellQuoted("/sdcard/obb/main 1.obb"), "'/sdcard/obb/main 1.obb'");
    EXPECT_EQ(ShellQuoted("x'; rm -rf /;'"), R"('x'\''; rm -rf /;'\''')");
}

TEST(ServerStart, Command_QuotesTheProgramFolder) {
    EXPECT_EQ(StartServerCommand("C:\\Program Files (x86)\\quom apk\\"),
              "\"C:\\Program Files (x86)\\quom apk\\adb.exe\" start-server");
}

// The replies of the virtual phones' package managers, one per situation.
TEST(InstallCommands, NextStep_Fallbacks) {
    const std::string kClassicUnknownQuom = "Error: Unknown option: -quom\r\n";
    const std::string kModernUnknown =
        "\nException occurred while executing 'install':\n"
        "java.lang.IllegalArgumentException: Unknown option -%s\n"
        "\tat com.android.server.pm.PackageManagerShellCommand.makeInstallParams(x.java:3012)\n";
    auto modernUnknown = [&](const char* option) {
        std::string text = kModernUnknown;
        return text.replace(text.find("-%s"), 3, option);
    };
    const auto kMaker = InstallStep::kWithMakerOption;
    const auto kLocation = InstallStep::kWithLocation;
    const auto kAny = InstallStep::kAnyLocation;
    const auto kDone = InstallStep::kDone;
    const struct {
        InstallStep step;
        std::string reply;
        bool internal;
        InstallStep next;
    } kCases[] = {
        {kMaker, "\tpkg: /data/local/tmp/7.apk\r\nSuccess\r\n", true, kDone},
        {kMaker, kClassicUnknownQuom, true, kLocation},
        {kMaker, modernUnknown("-quom"), false, kLocation},
        {kMaker, "Failure [INSTALL_FAILED_ALREADY_EXISTS]\r\n", true, kAny},
        {kMaker, "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]\r\n", true, kDone},
        {kMaker, "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE: Failed to override]\n", false,
         kDone},
        {kMaker, "", true, kDone},                   // no answer at all: nothing to retry on
        {kMaker, modernUnknown("-s"), false, kAny},  // knows -quom but not -s
        {kLocation, "Failure [INSTALL_FAILED_DEXOPT]\r\n", true, kDone},
        {kLocation, "Success\n", false, kDone},
        {kLocation, modernUnknown("-s"), false, kAny},
        {kLocation, "Error: Unknown option: -s\r\n", false, kAny},
        {kLocation, modernUnknown("-f"), true, kAny},
        {kLocation, modernUnknown("-f"), false, kDone},  // not the option that was sent
        {kAny, modernUnknown("-r"), false, kDone},
        {kAny, "Failure [INSTALL_FAILED_DEXOPT]\r\n", false, kDone},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(NextInstallStep(c.step, c.reply, c.internal), c.next)
            << static_cast<int>(c.step) << " " << c.reply;
    }

    // The maker's option tried beside the push, before the file was whole: only a
    // refused option counts; a failure (the file still partial or absent), a success
    // or no answer means the try again on the whole file.
    const struct {
        std::string reply;
        bool internal;
        InstallStep next;
    } kEarly[] = {
        {kClassicUnknownQuom, true, kLocation},
        {modernUnknown("-quom"), false, kLocation},
        {modernUnknown("-s"), false, kAny},
        {"Failure [INSTALL_FAILED_INVALID_URI]\r\n", true, kMaker},
        {"Failure [INSTALL_FAILED_INVALID_APK]\r\n", true, kMaker},
        {"Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]\r\n", true, kMaker},
        {"\tpkg: /data/local/tmp/7.apk\r\nSuccess\r\n", true, kMaker},
        {"", true, kMaker},
    };
    for (const auto& c : kEarly) {
        EXPECT_EQ(StepAfterEarlyTry(c.reply, c.internal), c.next) << c.reply;
    }
}

// A job whose push stalled must not outlive the stall by more than its clean-up: the
// try beside the push and the removals end within that time.
TEST(ShellTimeLimits, FailedJobEndsSoonAfterAStalledPush) {
    ShellTimeLimits limits;
    EXPECT_LE(limits.SecondsOf(CommandTime::kProbe) * 1000, kPushStallLimitMs);
    EXPECT_LE(limits.SecondsOf(CommandTime::kCleanup), 10);
    EXPECT_GE(limits.SecondsOf(CommandTime::kInstall), 600);  // large APKs take minutes
}

}  // namespace
