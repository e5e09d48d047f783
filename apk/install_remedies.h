// An install that goes on by itself where the phone's refusal has a remedy the user
// allowed: uninstall first, -d, --bypass-low-target-sdk-block; and -t for a test
// build, which choosing the file allows.
#pragma once
#include <functional>
#include <string>

#include "apk_info.h"
#include "install_remedy.h"

struct AllowedRemedies {
    bool reinstall = false;  // the app's data on the phone goes with it
    bool downgrade = false;
    bool lowTarget = false;
};

// Whether `remedy` may run without asking again.
bool Allows(const AllowedRemedies& allowed, Remedy remedy);
// The remedies one click on `remedy` allows.
AllowedRemedies AllowedBy(Remedy remedy);

struct RemedyRun {
    AllowedRemedies allowed;
    Remedy first = Remedy::kNone;              // runs before the first try: the user chose it
    std::function<void(Remedy)> trying;        // hears each remedy before it runs
    std::function<void(int outcome)> decided;  // each try's outcome, as soon as it is known
};

// Installs `info`'s file; while the phone refuses with a remedy that is allowed, runs
// it and installs again, at most once per remedy. Returns the last outcome; `offered`
// (when given) gets the remedy the last refusal offers (kNone after a success).
int InstallWithRemedies(ApkInfo& info, bool toSdCard, const std::string& serial,
                        const PushProgress& progress, const RemedyRun& run,
                        Remedy* offered = nullptr);
