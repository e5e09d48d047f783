// What an install reply means: the package manager's text, classified.
// No operating system needed.
#pragma once
#include <string>

// The codes are shown to the user through fixed sentences and stay stable.
enum class InstallOutcome : int {
    Unrecognised = 0,
    Succeeded = 1,
    NoCertificates = 1001,
    AlreadyExists = 1002,
    NoSpaceLeft = 1003,
    InsufficientStorage = 1004,
    DexoptFailed = 1005,
    VersionDowngrade = 1006,
    OlderSdk = 1007,
    NoMatchingAbis = 1008,
    UserRestricted = 1009,
    VerificationFailure = 1010,
    TestOnly = 1011,
    DeprecatedSdkVersion = 1012,
    // Bundles of split APKs.
    MissingSplit = 1013,            // the phone misses a split the application requires
    SplitDefinedTwice = 1014,       // two APKs of the session declare the same split
    SessionsUnsupported = 1015,     // a phone before Android 5 has no install sessions
    ExpansionsFailed = 1016,        // installed, but its OBB files did not all arrive
    BundleEncrypted = 1017,         // nothing installed: an encrypted .apkm
    BundleWithoutBase = 1018,       // nothing installed: no base APK
    BundleMixed = 1019,             // nothing installed: APKs of other packages or versions
    BundleUnsafeName = 1020,        // nothing installed: an entry name climbs out of its folder
    BundleUnreadable = 1021,        // nothing installed: the bundle cannot be read
    BundleNoRoom = 1022,            // nothing installed: no room on this computer to take it out
    BundleManifestMismatch = 1023,  // nothing installed: manifest.json names another package
    // 1024 to 1027 are left out: where only the low byte of an exit status survives,
    // they would read as quomapk's own statuses 0 to 3.
    BundleOversized = 1028,  // nothing installed: an entry would inflate like a zip bomb
    UserRejected = 1029,     // the install prompt on the phone was refused or timed out
    // Found before sending (apk/install_checks.h); the phone would refuse them.
    Unsigned = 1030,      // nothing sent: the APK carries no signature at all
    SignedV1Only = 1031,  // nothing sent: targets Android 11+ with a v1 signature only
};

// The first matching text wins: "Success" before any failure, then the failure
// codes in a fixed order. "Failure [CODE]" also matches the current phones'
// "Failure [CODE: detail]". An empty reply, or a failed push, is Unrecognised.
InstallOutcome ClassifyInstallReply(const std::string& reply);

// A short stable name per code for logs and reports ("succeeded", "already_exists", ...).
const char* InstallOutcomeName(InstallOutcome outcome);
