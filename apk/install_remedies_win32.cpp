#include "install_remedies.h"

bool Allows(const AllowedRemedies& allowed, Remedy remedy) {
    switch (remedy) {
        case Remedy::kNone:
            return false;
        case Remedy::kReinstall:
            return allowed.reinstall;
        case Remedy::kDowngrade:
            return allowed.downgrade;
        case Remedy::kTestBuild:
            return true;
        case Remedy::kAllowLowTarget:
            return allowed.lowTarget;
    }
    return false;
}

int InstallWithRemedies(ApkInfo& info, bool toSdCard, const std::string& serial,
                        const AllowedRemedies& allowed, const PushProgress& progress,
                        const std::function<void(Remedy)>& trying, Remedy* last) {
    InstallOptions options;
    info.SetInstallOptions(options);
    int outcome = info.InstallWithLocation(toSdCard, serial, progress);
    bool reinstalled = false;
    Remedy remedy = Remedy::kNone;
    // Each remedy changes what is tried, so the loop ends: at most four tries.
    for (;;) {
        const InstallOutcome refusal = static_cast<InstallOutcome>(outcome);
        // Only the low-target block needs the phone's level: no question otherwise.
        const int sdk = refusal == InstallOutcome::DeprecatedSdkVersion ? info.PhoneSdk(serial) : 0;
        remedy = RemedyFor(refusal, options, sdk);
        if (!Allows(allowed, remedy) || (remedy == Remedy::kReinstall && reinstalled)) break;
        if (trying) trying(remedy);
        if (remedy == Remedy::kReinstall) {
            reinstalled = true;
            if (!info.UninstallFromPhone(serial)) break;
        } else {
            options = WithRemedy(options, remedy);
            info.SetInstallOptions(options);
        }
        outcome = info.InstallWithLocation(toSdCard, serial, progress);
    }
    info.SetInstallOptions(InstallOptions());
    if (last) *last = remedy;
    return outcome;
}
