// The phone-side commands sent about a package, and how their replies are read.
// No operating system needed.
#pragma once
#include <string>

// installState values.
enum InstallState {
    kStateUnknown = 0,       // no APK path, or the reading failed
    kStateNotInstalled = 1,  // the phone does not report the package
    kStateOlder = 3,         // the phone holds a lower version code
    kStateSame = 5,          // the same version code
    kStateNewer = 7,         // a higher version code
};

// Android's rule for a package name: at least two dot-separated segments of ASCII
// letters, digits and underscores, each beginning with a letter. Text taken from an
// APK goes into a phone's shell command only when it passes this test; anything
// else (quotes, ';', '|', blanks) could run commands on the phone.
bool IsValidPackageName(const std::string& name);

// "shell:dumpsys package NAME | grep versionCode".
std::string InstalledVersionRequest(const std::string& packageName);

// installState from the dumpsys reply (already in the ANSI code page): the first
// "versionCode=" decides; without one, kStateNotInstalled when there is an APK path.
int InstalledStateFromReply(const std::string& reply, const std::string& versionCode,
                            bool hasApkPath);

// The C library's atoi, minus its undefined overflow: blanks, a sign, digits,
// saturated to the int range.
int LeadingInt(const std::string& text);

extern const char kSdkLevelRequest[];  // "shell:getprop ro.build.version.sdk"
// The phone's API level from its reply; 0 when the reply holds no positive number.
int ReadSdkLevel(const std::string& reply);

// The two spellings of the package manager's install-location commands.
enum class LocationForm { kUnknown, kHyphenated, kJoined };

extern const char kGetLocationHyphenated[];  // "shell:pm get-install-location"
extern const char kGetLocationJoined[];      // "shell:pm getInstallLocation"

// True when the hyphenated query answered (its reply begins with a digit).
bool ReadHyphenatedLocation(const std::string& reply, int* location);
// True when the joined query answered at all; a reply without digits reads as 0.
bool ReadJoinedLocation(const std::string& reply, int* location);

// "shell:pm set-install-location N" or "shell:pm setInstallLocation N"; empty for
// kUnknown.
std::string SetLocationRequest(LocationForm form, int location);

// The location an install asks for: 2 for the SD card, 1 for internal storage.
int WantedLocation(bool toSdCard);
