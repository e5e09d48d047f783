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

AllowedRemedies AllowedBy(Remedy remedy) {
    AllowedRemedies allowed;
    allowed.reinstall = remedy == Remedy::kReinstall;
    allowed.downgrade = remedy == Remedy::kDowngrade;
    allowed.lowTarget = remedy == Remedy::kAllowLowTarget;
    return allowed;
}

namespace {

// Runs `remedy` before the next try: false when the phone would not uninstall.
bool Apply(ApkInfo& info, const std::string& serial, Remedy remedy, InstallOptions* options) {
    if (remedy == Remedy::kReinstall) return info.UninstallFromPhone(serial);
    *options = WithRemedy(*options, remedy);
    info.SetInstallOptions(*options);
    return true;
}

}  // namespace

int InstallWithRemedies(ApkInfo& info, bool toSdCard, const std::string& serial,
                        const PushProgress& progress, const RemedyRun& run, Remedy* offered) {
    InstallOptions options;
    info.SetInstallOptions(options);
    bool reinstalled = run.first == Remedy::kReinstall;
    if (run.first != Remedy::kNone) {
        if (run.trying) run.trying(run.first);
        Apply(info, serial, run.first, &options);
    }
    int outcome = info.InstallWithLocation(toSdCard, serial, progress, run.decided);
    Remedy remedy = Remedy::kNone;
    // Each remedy changes what is tried, and uninstalling runs once: the loop ends.
    for (;;) {
        const InstallOutcome refusal = static_cast<InstallOutcome>(outcome);
        // Only the low-target block needs the phone's level: no question otherwise.
        const int sdk = refusal == InstallOutcome::DeprecatedSdkVersion ? info.PhoneSdk(serial) : 0;
        remedy = RemedyFor(refusal, options, sdk);
        if (!Allows(run.allowed, remedy) || (remedy == Remedy::kReinstall && reinstalled)) break;
        if (run.trying) run.trying(remedy);
        reinstalled = reinstalled || remedy == Remedy::kReinstall;
        if (!Apply(info, serial, remedy, &options)) break;
        outcome = info.InstallWithLocation(toSdCard, serial, progress, run.decided);
    }
    info.SetInstallOptions(InstallOptions());
    if (offered) *offered = remedy;
    return outcome;
}
