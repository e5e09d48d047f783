#include "install_remedy.h"

#include <gtest/gtest.h>

#include "adb_helper_replies.h"
#include "install_session_texts.h"

TEST(InstallRemedy, EachRefusalOffersItsRemedyFromThePhonesOwnWords) {
    const InstallOptions none;
    InstallOptions withD;
    withD.downgrade = true;
    struct Case {
        const char* reply;
        InstallOptions tried;
        int phoneSdk;
        Remedy remedy;
    };
    const Case cases[] = {
        {"Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE: Package com.x signatures do not match "
         "previously installed version; ignoring!]",
         none, 30, Remedy::kReinstall},
        {"Failure [INSTALL_PARSE_FAILED_INCONSISTENT_CERTIFICATES]", none, 16, Remedy::kReinstall},
        {"Failure [INSTALL_FAILED_ALREADY_EXISTS]", none, 19, Remedy::kReinstall},
        {"Failure [INSTALL_FAILED_VERSION_DOWNGRADE]", none, 28, Remedy::kDowngrade},
        // Android 14 refuses -d for an app that is not debuggable: only uninstalling helps.
        {"Failure [INSTALL_FAILED_VERSION_DOWNGRADE: Downgrade detected: Update version code 3 "
         "is older than current 5]",
         withD, 34, Remedy::kReinstall},
        {"Failure [INSTALL_FAILED_TEST_ONLY: installPackageLI]", none, 30, Remedy::kTestBuild},
        {"Failure [INSTALL_FAILED_DEPRECATED_SDK_VERSION: App package must target at least SDK "
         "version 23, but found 22]",
         none, 34, Remedy::kAllowLowTarget},
        // Below Android 14 the option does not exist.
        {"Failure [INSTALL_FAILED_DEPRECATED_SDK_VERSION]", none, 33, Remedy::kNone},
        {"Failure [INSTALL_FAILED_OLDER_SDK]", none, 21, Remedy::kNone},
        {"Success", none, 34, Remedy::kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemedyFor(ClassifyInstallReply(c.reply), c.tried, c.phoneSdk), c.remedy)
            << c.reply;
    }
    // Each remedy that retries changes what is tried, so it is offered once.
    for (Remedy retry : {Remedy::kDowngrade, Remedy::kTestBuild, Remedy::kAllowLowTarget}) {
        const InstallOptions after = WithRemedy(none, retry);
        const InstallOutcome refusal =
            retry == Remedy::kDowngrade   ? InstallOutcome::VersionDowngrade
            : retry == Remedy::kTestBuild ? InstallOutcome::TestOnly
                                          : InstallOutcome::DeprecatedSdkVersion;
        EXPECT_NE(RemedyFor(refusal, after, 34), retry);
    }
}

TEST(InstallRemedy, OptionsGoIntoEveryInstallCommandAndUninstallKeepsNothing) {
    InstallOptions options;
    options.downgrade = options.testBuild = options.lowTarget = true;
    EXPECT_EQ(InstallRequest(InstallStep::kWithMakerOption, "/data/local/tmp/1.apk", true, options),
              "shell:pm install -r -d -t --bypass-low-target-sdk-block -quom -f "
              "/data/local/tmp/1.apk");
    EXPECT_EQ(InstallRequest(InstallStep::kAnyLocation, "/data/local/tmp/1.apk", true),
              "shell:pm install -r /data/local/tmp/1.apk");
    InstallOptions downgrade;
    downgrade.downgrade = true;
    EXPECT_EQ(SessionCreateRequest(100, true, true, downgrade),
              "shell:pm install-create -r -d -f -S 100");
    EXPECT_EQ(UninstallRequest("com.example.app"), "shell:pm uninstall com.example.app");
}
