#include "install_remedy.h"

Remedy RemedyFor(InstallOutcome outcome, const InstallOptions& tried, int phoneSdk) {
    switch (outcome) {
        case InstallOutcome::AlreadyExists:
            return Remedy::kReinstall;
        case InstallOutcome::VersionDowngrade:
            // Android 14 takes -d only for debuggable apps: then only uninstalling helps.
            return tried.downgrade ? Remedy::kReinstall : Remedy::kDowngrade;
        case InstallOutcome::TestOnly:
            return tried.testBuild ? Remedy::kNone : Remedy::kTestBuild;
        case InstallOutcome::DeprecatedSdkVersion:
            if (tried.lowTarget || phoneSdk < kLowTargetBlockSdk) return Remedy::kNone;
            return Remedy::kAllowLowTarget;
        default:
            return Remedy::kNone;
    }
}

InstallOptions WithRemedy(InstallOptions options, Remedy remedy) {
    if (remedy == Remedy::kDowngrade) options.downgrade = true;
    if (remedy == Remedy::kTestBuild) options.testBuild = true;
    if (remedy == Remedy::kAllowLowTarget) options.lowTarget = true;
    return options;
}

std::string UninstallRequest(const std::string& package) { return "shell:pm uninstall " + package; }
