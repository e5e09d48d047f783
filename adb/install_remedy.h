// What a refused install may try next, and the package manager's options for it.
// No operating system needed.
#pragma once
#include <string>

#include "adb_helper_replies.h"
#include "install_outcome.h"

enum class Remedy {
    kNone,
    kReinstall,       // uninstall (the app's data goes with it), then install
    kDowngrade,       // again with -d
    kTestBuild,       // again with -t, at once: the user chose this file
    kAllowLowTarget,  // again with --bypass-low-target-sdk-block
};

// The phone that answers the low-target block with this code runs Android 14 (SDK 34).
constexpr int kLowTargetBlockSdk = 34;

// The remedy for a refusal, given what was tried (`tried`) and the phone's SDK level
// (0 when unknown). A downgrade refused even with -d can only be uninstalled first.
Remedy RemedyFor(InstallOutcome outcome, const InstallOptions& tried, int phoneSdk);

// `options` with what `remedy` adds.
InstallOptions WithRemedy(InstallOptions options, Remedy remedy);

// "shell:pm uninstall PACKAGE": never -k, which keeps the old signature on the
// phone, so the install that follows would be refused again.
std::string UninstallRequest(const std::string& package);
