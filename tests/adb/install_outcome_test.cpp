/*
 * Checks ClassifyInstallReply against reply texts of old and current package managers, and pins
 * InstallOutcome's numbers and names. Each case classifies one whole reply. Text without a known
 * failure maps to Unrecognised, and so does a bare code without the Failure brackets, a code with
 * extra letters, or empty text.
 */
#include "install_outcome.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Replies as old (classic) and current (modern) package managers print them.
TEST(InstallOutcome, Classify_ClassicAndModernWording) {
    // Most codes appear in both wordings: the bracket closing right after the code on older
    // phones, and a colon with detail on current ones. UPDATE_INCOMPATIBLE is classed as
    // AlreadyExists.
    const struct {
        const char* reply;
        InstallOutcome outcome;
    } kCases[] = {
        {"\tpkg: /data/local/tmp/1234.apk\r\nSuccess\r\n", InstallOutcome::Succeeded},
        {"Success\n", InstallOutcome::Succeeded},
        {"Failure [INSTALL_PARSE_FAILED_NO_CERTIFICATES]\r\n", InstallOutcome::NoCertificates},
        {"Failure [INSTALL_PARSE_FAILED_NO_CERTIFICATES: Failed collecting certificates for "
         "/data/app/vmdl1733904112.tmp/base.apk]\n",
         InstallOutcome::NoCertificates},
        {"Failure [INSTALL_FAILED_ALREADY_EXISTS]\r\n", InstallOutcome::AlreadyExists},
        {"Failure [INSTALL_FAILED_ALREADY_EXISTS: Attempt to re-install io.appium.settings "
         "without first uninstalling.]\n",
         InstallOutcome::AlreadyExists},
        {"Error: java.io.IOException: write failed: ENOSPC (No space left on device)\n",
         InstallOutcome::NoSpaceLeft},
        {"Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]\r\n", InstallOutcome::InsufficientStorage},
        {"Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE: Failed to override installation "
         "location]\n",
         InstallOutcome::InsufficientStorage},
        {"Failure [INSTALL_FAILED_DEXOPT]\r\n", InstallOutcome::DexoptFailed},
        {"Failure [INSTALL_FAILED_DEXOPT: installPackageLI]\n", InstallOutcome::DexoptFailed},
        {"Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE: Existing package io.appium.settings "
         "signatures do not match newer version; ignoring!]\n",
         InstallOutcome::AlreadyExists},
        {"Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE]\r\n", InstallOutcome::AlreadyExists},
        {"Failure [INSTALL_FAILED_VERSION_DOWNGRADE]\r\n", InstallOutcome::VersionDowngrade},
        {"Failure [INSTALL_FAILED_VERSION_DOWNGRADE: Downgrade detected: Update version code 12 "
         "is older than current 192]\n",
         InstallOutcome::VersionDowngrade},
        {"Failure [INSTALL_FAILED_OLDER_SDK]\r\n", InstallOutcome::OlderSdk},
        {"Failure [INSTALL_FAILED_OLDER_SDK: Requires newer sdk version #34 (current version is "
         "#33)]\n",
         InstallOutcome::OlderSdk},
        {"Failure [INSTALL_FAILED_NO_MATCHING_ABIS: Failed to extract native libraries, "
         "res=-113]\n",
         InstallOutcome::NoMatchingAbis},
        {"Failure [INSTALL_FAILED_USER_RESTRICTED: Install canceled by user]\n",
         InstallOutcome::UserRestricted},
        {"Failure [INSTALL_FAILED_VERIFICATION_FAILURE]\r\n", InstallOutcome::VerificationFailure},
        // Makers' refusals, as those phones print them: MIUI without "USB安装" (old and
        // current wording), Oppo and Vivo when the prompt is refused or times out.
        {"Failure [INSTALL_FAILED_USER_RESTRICTED]\r\n", InstallOutcome::UserRestricted},
        {"Failure [INSTALL_FAILED_ABORTED: User rejected permissions]\n",
         InstallOutcome::UserRejected},
        {"Failure [INSTALL_FAILED_ABORTED: Session was abandoned]\n", InstallOutcome::Unrecognised},
        {"Failure [INSTALL_FAILED_TEST_ONLY: installPackageLI]\n", InstallOutcome::TestOnly},
        {"Failure [INSTALL_FAILED_DEPRECATED_SDK_VERSION: App package must target at least SDK "
         "version 23, but found 19]\n",
         InstallOutcome::DeprecatedSdkVersion},
        // Bundles installed in a session.
        {"Failure [INSTALL_FAILED_MISSING_SPLIT: Missing split for io.appium.settings]\n",
         InstallOutcome::MissingSplit},
        {"Failure [INSTALL_FAILED_INVALID_APK: Split config.zh was defined multiple times]\n",
         InstallOutcome::SplitDefinedTwice},
        {"Error: unknown command 'install-create'\r\nusage: pm list packages\r\n",
         InstallOutcome::SessionsUnsupported},
        {"Unknown command: install-create\n", InstallOutcome::SessionsUnsupported},
        {"Failure [INSTALL_FAILED_INVALID_APK: Full install must include a base package]\n",
         InstallOutcome::Unrecognised},
        // Neither a known failure nor a success.
        {"Failure [INSTALL_FAILED_INVALID_APK]\r\n", InstallOutcome::Unrecognised},
        {"Failure [INSTALL_FAILED_DEXOPT_X]\n", InstallOutcome::Unrecognised},
        {"INSTALL_FAILED_ALREADY_EXISTS\n", InstallOutcome::Unrecognised},
        {"sync file failed:Z:\\tmp\\temp.apk", InstallOutcome::Unrecognised},
        {"", InstallOutcome::Unrecognised},
    };
    // Detail text can decide the outcome. INVALID_APK becomes SplitDefinedTwice only with the
    // defined-multiple-times detail, while the bare code and the missing-base detail stay
    // Unrecognised. ABORTED becomes UserRejected only when the user rejected permissions, and an
    // abandoned session stays Unrecognised.
    for (const auto& c : kCases) {
        // The reply is printed with a failing case to show which text went wrong.
        EXPECT_EQ(ClassifyInstallReply(c.reply), c.outcome) << c.reply;
    }
}

// When one reply matches several rules, the rule order decides, not the line order. A Success line
// wins over an earlier DEXOPT failure, ALREADY_EXISTS wins over DEXOPT, and the no-space text wins
// over VERSION_DOWNGRADE.
TEST(InstallOutcome, Classify_FirstRuleWins) {
    EXPECT_EQ(ClassifyInstallReply("Failure [INSTALL_FAILED_DEXOPT]\nSuccess\n"),
              InstallOutcome::Succeeded);
    EXPECT_EQ(ClassifyInstallReply("Failure [INSTALL_FAILED_DEXOPT]\n"
                                   "Failure [INSTALL_FAILED_ALREADY_EXISTS]\n"),
              InstallOutcome::AlreadyExists);
    EXPECT_EQ(ClassifyInstallReply("Failure [INSTALL_FAILED_VERSION_DOWNGRADE]\n"
                                   "No space left on device\n"),
              InstallOutcome::NoSpaceLeft);
}

// Succeeded is 1 and the failures run from 1001 to 1022; Unrecognised's number is not pinned here.
TEST(InstallOutcome, Codes_AndNamesAreStable) {
    EXPECT_EQ(static_cast<int>(InstallOutcome::Succeeded), 1);
    EXPECT_EQ(static_cast<int>(InstallOutcome::NoCertificates), 1001);
    EXPECT_EQ(static_cast<int>(InstallOutcome::DexoptFailed), 1005);
    EXPECT_EQ(static_cast<int>(InstallOutcome::VersionDowngrade), 1006);
    EXPECT_EQ(static_cast<int>(InstallOutcome::DeprecatedSdkVersion), 1012);
    EXPECT_STREQ(InstallOutcomeName(InstallOutcome::Succeeded), "succeeded");
    EXPECT_STREQ(InstallOutcomeName(InstallOutcome::AlreadyExists), "already_exists");
    EXPECT_STREQ(InstallOutcomeName(InstallOutcome::Unrecognised), "unrecognised");
    EXPECT_EQ(static_cast<int>(InstallOutcome::MissingSplit), 1013);
    EXPECT_EQ(static_cast<int>(InstallOutcome::BundleNoRoom), 1022);
    std::set<std::string> names;
    // Every value from 1001 to 1022 is cast and named, giving 22 names; Succeeded and Unrecognised
    // make 24. The set drops repeats, so a size of 24 means no two of these share a name.
    for (int code = 1001; code <= 1022; ++code)
        names.insert(InstallOutcomeName(static_cast<InstallOutcome>(code)));
    names.insert(InstallOutcomeName(InstallOutcome::Succeeded));
    names.insert(InstallOutcomeName(InstallOutcome::Unrecognised));
    EXPECT_EQ(names.size(), 24u);  // one distinct name per code
}

}  // namespace
