// The device operations through the real ADB server to virtual phones. The harness
// starts, in this order: vendor (knows "-quom"), classic (Android 4.4), gingerbread
// (Android 2.3), modern (Android 13), and a modern phone that stays offline.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "adb_client.h"
#include "adb_helper.h"
#include "ascii_text.h"
#include "install_outcome.h"
#include "phone_world.h"
#include "sysdeps.h"
#include "test_env.h"

namespace {

// Each value doubles as the index the phones:: helpers take, so the order must match the harness's
// start order.
enum Phone : size_t { kVendor, kClassic, kGingerbread, kModern, kOffline };

// Old enough for every phone here (the real APK needs Android 8).
constexpr char kFixturePackage[] = "com.quom.fixture";

std::string FixtureApk() { return testenv::SourcePath("tests/adb/fixtures/old_sdk.apk"); }

std::vector<std::string> Serials(const std::vector<DeviceEntry>& devices) {
    std::vector<std::string> serials;
    for (const DeviceEntry& d : devices) serials.push_back(d.serial);
    return serials;
}

// ListDevices puts online phones before offline ones but does not pin the online order, so only
// the last serial is compared directly and the rest are sorted on both sides.
TEST(AdbHelperReal, ListDevices_OnlineFirstThenOffline) {
    AdbHelper adb;
    std::vector<std::string> serials = Serials(adb.ListDevices());
    ASSERT_EQ(serials.size(), 5u);
    EXPECT_EQ(serials.back(), phones::Serial(kOffline));
    std::vector<std::string> online(serials.begin(), serials.end() - 1);
    std::sort(online.begin(), online.end());
    std::vector<std::string> expected;
    for (Phone p : {kVendor, kClassic, kGingerbread, kModern})
        expected.push_back(phones::Serial(p));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(online, expected);
}

// Shell returns the output untouched, including each phone's own line end: carriage return plus
// line feed on the classic phone, a bare line feed on the modern one.
TEST(AdbHelperReal, Shell_ModelWithThePhonesLineEnd) {
    AdbHelper adb;
    EXPECT_EQ(
        adb.Shell(phones::Serial(kClassic), "shell:getprop ro.product.model", CommandTime::kQuery),
        "GT-I9300\r\n");
    EXPECT_EQ(
        adb.Shell(phones::Serial(kModern), "shell:getprop ro.product.model", CommandTime::kQuery),
        "Pixel7\n");
    // A command that prints nothing, and refusals, give empty text alike.
    EXPECT_EQ(adb.Shell(phones::Serial(kModern), "shell:true", CommandTime::kQuery), "");
    // Failures at the server surface only as empty text, the same as a command that prints
    // nothing.
    EXPECT_EQ(adb.Shell("no-such-phone", "shell:getprop ro.product.model", CommandTime::kQuery),
              "");
    EXPECT_EQ(
        adb.Shell(phones::Serial(kOffline), "shell:getprop ro.product.model", CommandTime::kQuery),
        "");
    // An empty serial means the one USB phone; these phones are on TCP.
    EXPECT_EQ(adb.Shell("", "shell:getprop ro.product.model", CommandTime::kQuery), "");
}

// The first file holds a zero byte at index 3, and only the bytes before it come back. The second
// is 2000 lines, 18890 bytes in all (10×7 + 90×8 + 900×9 + 1000×10), which must come back whole.
TEST(AdbHelperReal, Shell_LongOutputWholeAndZeroByteCutsItsChunk) {
    AdbHelper adb;
    std::string serial = phones::Serial(kModern);
    std::string local = testenv::ScratchDir("shell_output") + "\\zero.txt";
    // The explicit length of 8 keeps the zero byte and what follows it in the string.
    WriteBytes(local, std::string("abc\0def\n", 8));
    // sync_push takes no serial, so the client's transport serial is pointed at the modern phone
    // first.
    set_transport_serial(serial);
    ASSERT_EQ(sync_push("/data/local/tmp/zero.txt", local.c_str()), 0);
    EXPECT_EQ(adb.Shell(serial, "shell:cat /data/local/tmp/zero.txt", CommandTime::kQuery), "abc");

    std::string lines;
    for (int i = 0; i < 2000; ++i) lines += "line " + std::to_string(i) + "\n";
    WriteBytes(local, lines);
    ASSERT_EQ(sync_push("/data/local/tmp/long.txt", local.c_str()), 0);
    EXPECT_EQ(adb.Shell(serial, "shell:cat /data/local/tmp/long.txt", CommandTime::kQuery), lines);
}

// With otherSeconds at 2, a query the phone never answers is given up and yields empty text. The
// call after the fault is cleared shows the same phone still answers normally.
TEST(AdbHelperReal, Shell_CommandThatNeverEndsIsAbandoned) {
    ShellTimeLimits limits;
    limits.otherSeconds = 2;
    AdbHelper adb(limits);
    phones::SetFaults(kClassic, R"({"hang_commands": ["getprop"]})");
    EXPECT_EQ(
        adb.Shell(phones::Serial(kClassic), "shell:getprop ro.product.model", CommandTime::kQuery),
        "");
    phones::ClearFaults(kClassic);
    EXPECT_EQ(
        adb.Shell(phones::Serial(kClassic), "shell:getprop ro.product.model", CommandTime::kQuery),
        "GT-I9300\r\n");
}

TEST(AdbHelperReal, ForwardPort_ListedByTheServer) {
    AdbHelper adb;
    std::string serial = phones::Serial(kModern);
    ASSERT_TRUE(adb.ForwardPort(serial, 38761, 8080));
    // The forward list is framed like the version reply: four hex digits of length, then lines of
    // serial, local spec and remote spec.
    unique_fd list(server_request("host:list-forward"));
    ASSERT_TRUE(list.ok()) << last_error_text();
    char length[5] = {};
    ASSERT_EQ(read_exact(list.get(), length, 4), 0);
    // The length is hex, so "002a" gives a 42-byte buffer that read_exact must fill exactly.
    std::string text(std::stoi(length, nullptr, 16), '\0');
    ASSERT_EQ(read_exact(list.get(), &text[0], static_cast<int>(text.size())), 0);
    EXPECT_NE(text.find(serial + " tcp:38761 tcp:8080"), std::string::npos) << text;
    // Removing every forward keeps this one from lingering in the server for later tests. The
    // connection closes when removed leaves scope.
    unique_fd removed(server_request("host:killforward-all"));

    EXPECT_FALSE(adb.ForwardPort("no-such-phone", 38762, 8080));
}

// The vendor phone starts with com.example.old installed, so the first uninstall succeeds and the
// second finds nothing; the order of the two calls matters.
TEST(AdbHelperReal, UninstallPackage_SuccessOnlyWhenInstalled) {
    AdbHelper adb;
    std::string serial = phones::Serial(kVendor);
    EXPECT_TRUE(adb.UninstallPackage(serial, "com.example.old"));  // preinstalled
    EXPECT_FALSE(adb.UninstallPackage(serial, "com.example.old"));
}

// The expected services of one install on one phone. internal picks /data/local/tmp and -f as the
// first location option, otherwise /sdcard/tmp and -s.
struct InstallRoad {
    Phone phone;
    bool internal;
    std::vector<std::string> installOptions;  // of each "pm install" sent, in order
};

// Runs one install and checks the road: the push to a fresh temporary path, the
// install commands in order, the removal last, nothing left behind.
void CheckInstallRoad(const InstallRoad& road) {
    AdbHelper adb;
    std::string serial = phones::Serial(road.phone);
    // Only services logged after this mark are examined, so earlier tests on the same phone do not
    // count.
    size_t mark = phones::LogMark(road.phone);
    std::string reply = adb.Install(serial, FixtureApk(), road.internal);
    EXPECT_EQ(ClassifyInstallReply(reply), InstallOutcome::Succeeded) << reply;

    std::vector<std::string> services = phones::LogSince(road.phone, mark, "service");
    // One sync: for the push, one pm install per option string, and one rm. For example, three
    // options on the modern phone's external road give five services.
    ASSERT_EQ(services.size(), road.installOptions.size() + 2)
        << ::testing::PrintToString(services);
    EXPECT_EQ(services[0], "sync:");
    std::string folder = road.internal ? "/data/local/tmp/" : "/sdcard/tmp/";
    std::string last = services.back();
    ASSERT_TRUE(StartsWith(last, "shell:rm " + folder)) << last;
    // The temporary path is taken from the rm command, then checked against every install command
    // and against the phone's files.
    std::string path = last.substr(std::string("shell:rm ").size());
    EXPECT_EQ(path.substr(path.size() - 4), ".apk");
    for (size_t i = 0; i < road.installOptions.size(); ++i) {
        // Each option string ends with a space, so appending the path yields the whole command.
        EXPECT_EQ(services[i + 1], "shell:pm install " + road.installOptions[i] + path);
    }
    EXPECT_FALSE(phones::Exists(road.phone, path));
    EXPECT_NE(phones::StateText(road.phone).find(kFixturePackage), std::string::npos);
}

TEST(AdbHelperReal, Install_EachPersonalitysRoad) {
    // Rows read as the fallback each phone forces. The vendor phone accepts the first command,
    // while the classic and gingerbread phones refuse -quom and take the second. The modern phone
    // on external storage refuses -quom and then -s, ending with -r alone.
    const InstallRoad kRoads[] = {
        {kVendor, true, {"-r -quom -f "}},
        {kClassic, true, {"-r -quom -f ", "-r -f "}},
        {kGingerbread, false, {"-r -quom -s ", "-r -s "}},
        // Current phones know neither "-quom" nor "-s".
        {kModern, true, {"-r -quom -f ", "-r -f "}},
        {kModern, false, {"-r -quom -s ", "-r -s ", "-r "}},
    };
    // Rows run in sequence against live phones; SCOPED_TRACE names the phone and location in any
    // failure.
    for (const InstallRoad& road : kRoads) {
        SCOPED_TRACE(::testing::Message()
                     << "phone " << road.phone << " internal " << road.internal);
        CheckInstallRoad(road);
    }
}

// The vendor phone meets the injected failure on its first command. The modern and classic phones
// first refuse -quom, so their second command meets it. Their count of 2 therefore includes no
// retry of the failure itself.
TEST(AdbHelperReal, Install_FailuresRetriedOrNotAndClassified) {
    AdbHelper adb;
    const struct {
        Phone phone;
        const char* code;
        size_t installCommands;
        InstallOutcome outcome;
    } kCases[] = {
        // A plain failure is retried once without a location.
        {kVendor, "INSTALL_FAILED_DEXOPT", 2, InstallOutcome::DexoptFailed},
        // Lack of storage is not.
        {kVendor, "INSTALL_FAILED_INSUFFICIENT_STORAGE", 1, InstallOutcome::InsufficientStorage},
        {kModern, "INSTALL_FAILED_INSUFFICIENT_STORAGE", 2, InstallOutcome::InsufficientStorage},
        {kModern, "INSTALL_FAILED_VERSION_DOWNGRADE", 2, InstallOutcome::VersionDowngrade},
        {kClassic, "NO_SPACE", 2, InstallOutcome::NoSpaceLeft},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        // Builds the fault as {"fail_install": "CODE"} for the case's code.
        phones::SetFaults(c.phone, std::string(R"({"fail_install": ")") + c.code + "\"}");
        size_t mark = phones::LogMark(c.phone);
        std::string reply = adb.Install(phones::Serial(c.phone), FixtureApk(), true);
        // Faults are cleared before any assertion, so a failed case cannot leave the phone failing
        // installs for later cases.
        phones::ClearFaults(c.phone);
        EXPECT_EQ(ClassifyInstallReply(reply), c.outcome) << reply;
        std::vector<std::string> services = phones::LogSince(c.phone, mark, "service");
        size_t installs = 0;
        for (const std::string& s : services) installs += StartsWith(s, "shell:pm install");
        EXPECT_EQ(installs, c.installCommands) << ::testing::PrintToString(services);
        ASSERT_FALSE(services.empty());
        // The temporary APK is removed even after a failed install.
        EXPECT_TRUE(StartsWith(services.back(), "shell:rm ")) << services.back();
    }
}

TEST(AdbHelperReal, Install_FailedPushSendsNoCommand) {
    AdbHelper adb;
    // The local file does not exist, so the push fails before any shell command is sent.
    std::string missing = testenv::ScratchDir("install_missing") + "\\nothing.apk";
    size_t mark = phones::LogMark(kClassic);
    EXPECT_EQ(adb.Install(phones::Serial(kClassic), missing, true), "sync file failed:" + missing);
    for (const std::string& s : phones::LogSince(kClassic, mark, "service")) {
        EXPECT_FALSE(StartsWith(s, "shell:")) << s;
    }
    // The offline phone fails at the push too, with the same reply shape naming the local path.
    EXPECT_EQ(adb.Install(phones::Serial(kOffline), testenv::RealApkPath(), true),
              "sync file failed:" + testenv::RealApkPath());
}

// The phone stops taking data mid-push but still answers: after the push gives up,
// the partial APK is asked away, and no package-manager command runs.
TEST(AdbHelperReal, Install_StalledPushRemovesTheTemporaryFile) {
    AdbHelper adb;
    // The phone stops taking data after 200000 bytes, so the APK must be larger than that for the
    // push to stall.
    phones::SetFaults(kModern, R"({"stall_push_after": 200000})");
    size_t mark = phones::LogMark(kModern);
    std::string reply = adb.Install(phones::Serial(kModern), testenv::RealApkPath(), true);
    phones::ClearFaults(kModern);
    EXPECT_EQ(reply, "sync file failed:" + testenv::RealApkPath());

    std::vector<std::string> services = phones::LogSince(kModern, mark, "service");
    // Exactly the push and one removal are logged, so no pm install was sent.
    ASSERT_EQ(services.size(), 2u) << ::testing::PrintToString(services);
    EXPECT_EQ(services[0], "sync:");
    // This removal uses rm -f, unlike the plain rm after a completed install.
    const std::string remove = "shell:rm -f /data/local/tmp/";
    ASSERT_TRUE(StartsWith(services[1], remove)) << services[1];
    const std::string path = services[1].substr(std::string("shell:rm -f ").size());
    EXPECT_EQ(path.substr(path.size() - 4), ".apk");
    EXPECT_FALSE(phones::Exists(kModern, path));
}

// The APKs are pushed while the phone makes the session: when no session comes, what
// was pushed is removed all the same, and nothing is written or committed.
TEST(AdbHelperReal, InstallSession_NoSessionLeavesNoPushedFile) {
    ShellTimeLimits limits;
    limits.otherSeconds = 3;  // the create that never answers
    AdbHelper adb(limits);
    phones::SetFaults(kModern, R"({"hang_commands": ["pm install-create"]})");
    const size_t mark = phones::LogMark(kModern);
    const uint64_t size = ReadBytes(testenv::RealApkPath()).size();
    // The bundle is given as two {path, size} entries, both naming the same APK.
    const std::string reply = adb.InstallSession(
        phones::Serial(kModern), {{testenv::RealApkPath(), size}, {testenv::RealApkPath(), size}},
        true);
    phones::ClearFaults(kModern);
    EXPECT_EQ(reply.find("Success"), std::string::npos) << reply;
    for (const std::string& s : phones::LogSince(kModern, mark, "service")) {
        EXPECT_FALSE(StartsWith(s, "shell:pm install-write")) << s;
        EXPECT_FALSE(StartsWith(s, "shell:pm install-commit")) << s;
    }
    // Every file pushed during the attempt must be gone afterwards; sync SEND entries name the
    // remote path and mode.
    for (const std::string& s : phones::LogSince(kModern, mark, "sync")) {
        if (!StartsWith(s, "SEND ")) continue;
        const std::string target = s.substr(5);  // "PATH,MODE"
        // rfind splits at the last comma, so a comma inside the path survives; for example,
        // "a,b.apk,MODE" gives "a,b.apk".
        const std::string path = target.substr(0, target.rfind(','));
        EXPECT_FALSE(phones::Exists(kModern, path)) << path;
    }
}

// Each command carries the limit of what it does: an abandon after a refused commit
// is a clean-up, and a phone that never answers it costs the clean-up's limit, not
// the install's ten minutes.
TEST(AdbHelperReal, InstallSession_HangingAbandonCostsOnlyTheCleanUpLimit) {
    // cleanupSeconds governs the abandon. The commit fails with a missing split and the abandon
    // that follows hangs, yet the whole call must still end within 60 seconds.
    ShellTimeLimits limits;
    limits.cleanupSeconds = 2;
    AdbHelper adb(limits);
    phones::SetFaults(kModern, R"({"fail_install": "INSTALL_FAILED_MISSING_SPLIT",
                                   "hang_commands": ["pm install-abandon"]})");
    const uint64_t size = ReadBytes(testenv::RealApkPath()).size();
    const ULONGLONG start = GetTickCount64();
    const std::string reply =
        adb.InstallSession(phones::Serial(kModern), {{testenv::RealApkPath(), size}}, true);
    const ULONGLONG took = GetTickCount64() - start;
    phones::ClearFaults(kModern);
    EXPECT_NE(reply.find("INSTALL_FAILED_MISSING_SPLIT"), std::string::npos) << reply;
    // Far below the install's limit: the abandon was given up after its own.
    EXPECT_LT(took, 60000u);
}

// The callback must see sent strictly increase over more than one call and end with sent equal to
// total, which equals the APK's size on disk.
TEST(AdbHelperReal, Install_ReportsPushProgress) {
    AdbHelper adb;
    uint64_t lastSent = 0, lastTotal = 0;
    int calls = 0;
    std::string reply = adb.Install(phones::Serial(kModern), testenv::RealApkPath(), true,
                                    [&](uint64_t sent, uint64_t total) {
                                        EXPECT_GT(sent, lastSent);
                                        lastSent = sent;
                                        lastTotal = total;
                                        ++calls;
                                    });
    EXPECT_EQ(ClassifyInstallReply(reply), InstallOutcome::Succeeded) << reply;
    EXPECT_GT(calls, 1);
    EXPECT_EQ(lastSent, lastTotal);
    EXPECT_EQ(lastTotal, ReadBytes(testenv::RealApkPath()).size());
}

}  // namespace
