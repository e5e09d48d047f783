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

// Installs `info`'s file; while the phone refuses with a remedy that is allowed, runs
// it (`trying` hears it first) and installs again, at most once per remedy. Returns
// the last outcome; `last` (when given) gets the remedy the last refusal offers.
int InstallWithRemedies(ApkInfo& info, bool toSdCard, const std::string& serial,
                        const AllowedRemedies& allowed, const PushProgress& progress,
                        const std::function<void(Remedy)>& trying, Remedy* last = nullptr);
