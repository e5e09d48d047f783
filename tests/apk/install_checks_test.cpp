// The checks before sending: the decision from the APK's and the phone's facts, and the
// readers of what they come from (aapt's report, the phone's df and getprop, the
// package manager's refusal, the APK's signature files and signing block).
#include "install_checks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "android_versions.h"
#include "apk_signing.h"
#include "badging_parser.h"
#include "check_replies.h"
#include "install_outcome.h"
#include "test_env.h"

namespace {

ApkFacts Apk(int minSdk, int targetSdk, ApkSigning signing,
             std::vector<std::string> nativeCode = {}, uint64_t needed = 0) {
    ApkFacts apk;
    apk.minSdk = minSdk;
    apk.targetSdk = targetSdk;
    apk.signing = signing;
    apk.nativeCode = nativeCode;
    apk.neededBytes = needed;
    return apk;
}

PhoneFacts Phone(int sdk, std::vector<std::string> abis = {}, int64_t freeBytes = -1) {
    PhoneFacts phone;
    phone.sdk = sdk;
    phone.abis = abis;
    phone.freeBytes = freeBytes;
    return phone;
}

const std::vector<std::string> kModernAbis = {"arm64-v8a", "armeabi-v7a", "armeabi"};
constexpr ApkSigning kV1 = ApkSigning::kV1;
constexpr ApkSigning kV2 = ApkSigning::kV2Plus;

TEST(InstallChecks, Decide_FirstFailingCheckWins) {
    const struct {
        const char* what;
        ApkFacts apk;
        PhoneFacts phone;
        CheckFailure failure;
    } kCases[] = {
        {"unsigned, whatever the phone", Apk(30, 30, ApkSigning::kNone), Phone(19),
         CheckFailure::kUnsigned},
        {"minimum above the phone", Apk(26, 30, kV2), Phone(22), CheckFailure::kOlderSdk},
        {"minimum equal to the phone", Apk(22, 30, kV2), Phone(22), CheckFailure::kNone},
        {"phone level not known", Apk(26, 30, kV2), Phone(0), CheckFailure::kNone},
        {"system before processor", Apk(26, 26, kV2, {"x86"}), Phone(22, kModernAbis),
         CheckFailure::kOlderSdk},
        {"no ABI the phone runs", Apk(21, 30, kV2, {"x86", "x86_64"}), Phone(33, kModernAbis),
         CheckFailure::kNoMatchingAbi},
        {"one ABI the phone runs", Apk(21, 30, kV2, {"x86", "armeabi-v7a"}), Phone(33, kModernAbis),
         CheckFailure::kNone},
        {"bundle spelling of an ABI", Apk(21, 30, kV2, {"arm64-v8a"}), Phone(33, {"arm64_v8a"}),
         CheckFailure::kNone},
        {"phone ABIs not known", Apk(21, 30, kV2, {"x86"}), Phone(33), CheckFailure::kNone},
        {"v1 only, targets 30, Android 11", Apk(21, 30, kV1), Phone(30), CheckFailure::kV1Only},
        {"v1 only, targets 29", Apk(21, 29, kV1), Phone(34), CheckFailure::kNone},
        {"v1 only, targets 30, Android 10", Apk(21, 30, kV1), Phone(29), CheckFailure::kNone},
        {"v1 and v2, targets 34", Apk(21, 34, ApkSigning::kBoth), Phone(34), CheckFailure::kNone},
        {"less room than twice the APK", Apk(21, 30, kV2, {}, 2000), Phone(33, {}, 1999),
         CheckFailure::kNoRoom},
        {"room exactly enough", Apk(21, 30, kV2, {}, 2000), Phone(33, {}, 2000),
         CheckFailure::kNone},
        {"room not known", Apk(21, 30, kV2, {}, 2000), Phone(33, {}, -1), CheckFailure::kNone},
        {"signing not known passes", Apk(0, 0, ApkSigning::kUnknown), Phone(33),
         CheckFailure::kNone},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(DecideInstallCheck(c.apk, c.phone).failure, c.failure) << c.what;
    }
}

TEST(InstallChecks, Decide_CarriesTheNumbersOfTheFailure) {
    InstallCheck sdk = DecideInstallCheck(Apk(26, 30, kV2), Phone(22));
    EXPECT_EQ(sdk.apkSdk, 26);
    EXPECT_EQ(sdk.phoneSdk, 22);
    EXPECT_FALSE(sdk.sent);
    InstallCheck v1 = DecideInstallCheck(Apk(21, 33, kV1), Phone(34));
    EXPECT_EQ(v1.apkSdk, 33);  // the target, not the minimum
    EXPECT_EQ(v1.phoneSdk, 34);
    InstallCheck room = DecideInstallCheck(Apk(21, 30, kV2, {}, 6 << 20), Phone(33, {}, 1 << 20));
    EXPECT_EQ(room.neededBytes, 6u << 20);
    EXPECT_EQ(room.freeBytes, 1u << 20);
    InstallCheck abi = DecideInstallCheck(Apk(21, 30, kV2, {"x86"}), Phone(33, kModernAbis));
    EXPECT_EQ(abi.apkAbis, std::vector<std::string>{"x86"});
    EXPECT_EQ(abi.phoneAbis, kModernAbis);
}

TEST(InstallChecks, Outcomes_ReuseThePhonesCodesAndAvoidTheLowBytesOfStatuses) {
    EXPECT_EQ(CheckOutcome(CheckFailure::kOlderSdk), InstallOutcome::OlderSdk);
    EXPECT_EQ(CheckOutcome(CheckFailure::kNoMatchingAbi), InstallOutcome::NoMatchingAbis);
    EXPECT_EQ(CheckOutcome(CheckFailure::kNoRoom), InstallOutcome::InsufficientStorage);
    for (CheckFailure failure : {CheckFailure::kUnsigned, CheckFailure::kV1Only}) {
        const int code = static_cast<int>(CheckOutcome(failure));
        EXPECT_GE(code, 1030);
        EXPECT_GT(code & 0xFF, 3) << code;
    }
}

TEST(InstallChecks, Questions_OnlyWhatTheChecksUse) {
    const struct {
        const char* what;
        ApkFacts apk;
        bool sdk, abis, room;
    } kCases[] = {
        {"unsigned: nothing", Apk(26, 30, ApkSigning::kNone, {"x86"}, 100), false, false, false},
        {"plain APK, no minimum", Apk(0, 0, kV2, {}, 100), false, false, true},
        {"a minimum", Apk(21, 21, kV2), true, false, false},
        {"native code", Apk(1, 1, kV2, {"x86"}), false, true, false},
        {"v1 only targeting 30", Apk(1, 30, kV1), true, false, false},
        {"SD card: no room", Apk(1, 1, kV2, {}, 0), false, false, false},
    };
    for (const auto& c : kCases) {
        const PhoneQuestions q = QuestionsFor(c.apk);
        EXPECT_EQ(q.sdk, c.sdk) << c.what;
        EXPECT_EQ(q.abis, c.abis) << c.what;
        EXPECT_EQ(q.room, c.room) << c.what;
    }
}

TEST(InstallChecks, Refusal_OlderSdkNumbersFromTheReply) {
    const InstallCheck check = CheckFromReply(
        "Failure [INSTALL_FAILED_OLDER_SDK: Failed parse during installPackageLI: "
        "/data/app/vmdl123.tmp/base.apk (at Binary XML file line #7): Requires newer sdk "
        "version #26 (current version is #22)]\n");
    EXPECT_EQ(check.failure, CheckFailure::kOlderSdk);
    EXPECT_EQ(check.apkSdk, 26);
    EXPECT_EQ(check.phoneSdk, 22);
    EXPECT_TRUE(check.sent);
    for (const char* reply : {"Failure [INSTALL_FAILED_OLDER_SDK]\r\n", "Success\n",
                              "Failure [INSTALL_FAILED_DEXOPT: Requires newer sdk version #26 "
                              "(current version is #22)]",
                              "Failure [INSTALL_FAILED_OLDER_SDK: Requires development platform "
                              "S but this is a release platform.]"}) {
        EXPECT_EQ(CheckFromReply(reply).failure, CheckFailure::kNone) << reply;
    }
}

TEST(CheckReplies, DataFree_EachTablesForm) {
    const struct {
        const char* reply;
        int64_t bytes;
    } kCases[] = {
        // toybox, Android 6 and later (the virtual phone's and a Pixel's).
        {"Filesystem      1K-blocks    Used Available Use% Mounted on\n"
         "/dev/block/dm-5 115324504 4507932 110816572   4% /data\n",
         110816572LL * 1024},
        // A device name too long for its column stands on a line of its own.
        {"Filesystem     1K-blocks    Used Available Use% Mounted on\n"
         "/dev/block/platform/soc/1d84000.ufshc/by-name/userdata\n"
         "                 5000000 4000000    1000000  80% /data\n",
         1000000LL * 1024},
        // toolbox, Android 4, CR LF; the sizes are rounded to tenths of their unit.
        {"Filesystem               Size     Used     Free   Blksize\r\n"
         "/data                  110.0G     4.3G   105.7G   4096\r\n",
         static_cast<int64_t>(105.7 * 1024 * 1024 * 1024)},
        {"Filesystem             Size   Used   Free   Blksize\r\n"
         "/data                  1.9G   1.2G   512.0M   4096\r\n",
         512LL * 1024 * 1024},
        // toolbox, Android 2.
        {"/data: 1548144K total, 1032824K used, 515320K available (block size 4096)\r\n",
         515320LL * 1024},
        // What cannot be read is no check.
        {"", -1},
        {"df: /data: Permission denied\n", -1},
        {"Filesystem      1K-blocks    Used Available Use% Mounted on\n", -1},
        {"Filesystem     Size  Used Avail Use% Mounted on\n/dev/dm-5  110G  4.3G  106G   4% "
         "/data\n",
         -1},
        {"Filesystem               Size     Used     Free   Blksize\n/data  1.9G  1.2G  lots  "
         "4096\n",
         -1},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ReadDataFreeBytes(c.reply), c.bytes) << c.reply;
    }
}

TEST(CheckReplies, PhoneAbis_ListOrTheOldPairs) {
    using Abis = std::vector<std::string>;
    EXPECT_EQ(ReadPhoneAbis("arm64-v8a,armeabi-v7a,armeabi\n", "", ""), kModernAbis);
    EXPECT_EQ(ReadPhoneAbis("x86_64,x86,arm64-v8a\r\n", "x86_64", ""),
              (Abis{"x86_64", "x86", "arm64-v8a"}));
    // Before Android 5: one or two, and an armeabi-v7a processor runs armeabi too.
    EXPECT_EQ(ReadPhoneAbis("\r\n", "armeabi-v7a\r\n", "\r\n"), (Abis{"armeabi-v7a", "armeabi"}));
    EXPECT_EQ(ReadPhoneAbis("", "x86\r\n", "armeabi-v7a\r\n"),
              (Abis{"x86", "armeabi-v7a", "armeabi"}));
    EXPECT_EQ(ReadPhoneAbis("", "armeabi\r\n", ""), (Abis{"armeabi"}));
    EXPECT_EQ(ReadPhoneAbis("", "", ""), Abis{});
}

TEST(AndroidVersions, NamesOfLevels) {
    const struct {
        int sdk;
        const char* name;
    } kCases[] = {{10, "2.3.3"}, {19, "4.4"}, {21, "5.0"}, {22, "5.1"}, {26, "8.0"},
                  {28, "9"},     {30, "11"},  {32, "12L"}, {34, "14"},  {36, "16"},
                  {0, ""},       {-3, ""},    {99, ""}};
    for (const auto& c : kCases) EXPECT_EQ(AndroidVersionName(c.sdk), c.name) << c.sdk;
}

std::string Fixture(const std::string& name) {
    std::ifstream in(testenv::SourcePath("tests/apk/fixtures/" + name), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// aapt.exe (2016) on a fixture with lib/arm64-v8a and lib/x86, CR LF and all.
TEST(BadgingChecks, LevelsAndNativeCode_FromTheRealReport) {
    const BadgingFields fields = ParseBadging(Fixture("native_code_badging.txt"));
    EXPECT_EQ(fields.minSdk, 21);
    EXPECT_EQ(fields.targetSdk, 30);
    EXPECT_EQ(fields.nativeCode, (std::vector<std::string>{"arm64-v8a", "x86"}));

    const BadgingFields real = ParseBadging(Fixture("appium_settings_badging.txt"));
    EXPECT_EQ(real.minSdk, 26);
    EXPECT_EQ(real.targetSdk, 35);
    EXPECT_TRUE(real.nativeCode.empty());
}

TEST(BadgingChecks, EdgesOfTheLines) {
    // No target: Android takes the minimum. A codename is no level.
    EXPECT_EQ(ParseBadging("package: name='a.b'\nsdkVersion:'19'\n").targetSdk, 19);
    EXPECT_EQ(ParseBadging("sdkVersion:'S'\ntargetSdkVersion:'S'\n").minSdk, 0);
    // The second choice's line is not the APK's own native code.
    EXPECT_EQ(NativeCodeAbis("alt-native-code: 'armeabi'\nnative-code: 'x86'\n"),
              std::vector<std::string>{"x86"});
    EXPECT_TRUE(NativeCodeAbis("alt-native-code: 'armeabi'\n").empty());
    EXPECT_EQ(NativeCodeAbis("native-code: 'arm64-v8a' 'x86"),
              std::vector<std::string>{"arm64-v8a"});
}

TEST(ApkSigningTest, FromSignatureFilesAndTheBlock) {
    const struct {
        const char* file;
        ApkSigning signing;
        const char* name;
    } kCases[] = {
        {"none.apk", ApkSigning::kNone, "none"},
        {"v1.apk", ApkSigning::kV1, "v1"},
        {"v1_ec_lower.apk", ApkSigning::kV1, "v1"},
        {"v2.apk", ApkSigning::kV2Plus, "v2+"},
        {"both.apk", ApkSigning::kBoth, "v1+v2+"},
        {"sf_without_block.apk", ApkSigning::kNone, "none"},
        {"nested.apk", ApkSigning::kNone, "none"},
        {"magic_in_entry.apk", ApkSigning::kNone, "none"},
        {"missing.apk", ApkSigning::kUnknown, ""},
    };
    for (const auto& c : kCases) {
        const std::string path =
            testenv::SourcePath(std::string("tests/apk/fixtures/signing/") + c.file);
        const ApkSigning signing = ReadApkSigningOf(path);
        EXPECT_EQ(signing, c.signing) << c.file;
        EXPECT_STREQ(SigningName(signing), c.name) << c.file;
    }
}

}  // namespace
