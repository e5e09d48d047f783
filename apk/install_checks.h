// The checks made before any byte of an install goes to the phone: from what the
// program already read of the APK and what it asks the phone, whether the phone would
// refuse it anyway. No operating system needed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "apk_signing.h"

enum class InstallOutcome : int;

struct ApkFacts {
    int minSdk = 0;                       // 0: not known (no reading, or a preview's codename)
    int targetSdk = 0;                    // 0: not known
    std::vector<std::string> nativeCode;  // the ABIs aapt lists; empty: no native code
    ApkSigning signing = ApkSigning::kUnknown;
    uint64_t neededBytes = 0;  // room the install takes on /data; 0: not checked
};

struct PhoneFacts {
    int sdk = 0;                    // 0: not known
    std::vector<std::string> abis;  // most preferred first; empty: not known
    int64_t freeBytes = -1;         // free on /data; -1: not known
};

// What the checks need to learn from the phone for this APK, and nothing more.
struct PhoneQuestions {
    bool sdk = false;
    bool abis = false;
    bool room = false;
};
PhoneQuestions QuestionsFor(const ApkFacts& apk);

// Android 11 (API 30) refuses apps that target it and carry only a v1 signature.
constexpr int kV2RequiredFromSdk = 30;

enum class CheckFailure { kNone, kUnsigned, kOlderSdk, kNoMatchingAbi, kV1Only, kNoRoom };

// A check's verdict with the numbers the user is told.
struct InstallCheck {
    CheckFailure failure = CheckFailure::kNone;
    bool sent = false;  // learnt from the phone's refusal after the push, not before
    int apkSdk = 0;     // kOlderSdk: the APK's minimum; kV1Only: its target
    int phoneSdk = 0;
    uint64_t neededBytes = 0;
    uint64_t freeBytes = 0;
    std::vector<std::string> apkAbis;
    std::vector<std::string> phoneAbis;
};

// The first check that fails, in the order a user can act on: the file itself, the
// phone's system, its processor, the signature scheme, then its room. A fact not known
// passes its check.
InstallCheck DecideInstallCheck(const ApkFacts& apk, const PhoneFacts& phone);

// The install outcome a failed check reports; Unrecognised for kNone.
InstallOutcome CheckOutcome(CheckFailure failure);

// The numbers of the package manager's INSTALL_FAILED_OLDER_SDK reply ("Requires newer
// sdk version #26 (current version is #22)"), trusted over what the phone said before;
// kNone when the reply does not carry them.
InstallCheck CheckFromReply(const std::string& reply);
