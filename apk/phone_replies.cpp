#include "phone_replies.h"

#include <climits>

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Accumulates decimal digits from `at`, saturating at INT_MAX; returns the value.
long long Digits(const std::string& text, std::size_t at) {
    long long value = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        if (value <= INT_MAX) value = value * 10 + (text[at] - '0');
    }
    return value;
}

int Clamp(long long value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

bool IsValidPackageName(const std::string& name) {
    int segments = 0;
    bool atSegmentStart = true;
    for (char c : name) {
        if (atSegmentStart) {
            if (!IsAsciiLetter(c)) return false;
            atSegmentStart = false;
            ++segments;
        } else if (c == '.') {
            atSegmentStart = true;
        } else if (!IsAsciiLetter(c) && !IsDigit(c) && c != '_') {
            return false;
        }
    }
    return segments >= 2 && !atSegmentStart;
}

std::string InstalledVersionRequest(const std::string& packageName) {
    return "shell:dumpsys package " + packageName + " | grep versionCode";
}

int LeadingInt(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long long value = Digits(text, at);
    return Clamp(negative ? -value : value);
}

int InstalledStateFromReply(const std::string& reply, const std::string& versionCode,
                            bool hasApkPath) {
    static const char kKey[] = "versionCode=";
    std::size_t at = reply.find(kKey);
    if (at == std::string::npos) return hasApkPath ? kStateNotInstalled : kStateUnknown;
    int installed = Clamp(Digits(reply, at + sizeof kKey - 1));
    int mine = LeadingInt(versionCode);
    if (installed < mine) return kStateOlder;
    if (installed == mine) return kStateSame;
    return kStateNewer;
}

const char kGetLocationHyphenated[] = "shell:pm get-install-location";
const char kGetLocationJoined[] = "shell:pm getInstallLocation";

bool ReadHyphenatedLocation(const std::string& reply, int* location) {
    if (reply.empty() || !IsDigit(reply[0])) return false;
    *location = LeadingInt(reply);
    return true;
}

bool ReadJoinedLocation(const std::string& reply, int* location) {
    if (reply.empty()) return false;
    *location = LeadingInt(reply);
    return true;
}

std::string SetLocationRequest(LocationForm form, int location) {
    switch (form) {
        case LocationForm::kHyphenated:
            return "shell:pm set-install-location " + std::to_string(location);
        case LocationForm::kJoined:
            return "shell:pm setInstallLocation " + std::to_string(location);
        case LocationForm::kUnknown:
            break;
    }
    return "";
}

int WantedLocation(bool toSdCard) { return toSdCard ? 2 : 1; }

const char kSdkLevelRequest[] = "shell:getprop ro.build.version.sdk";

int ReadSdkLevel(const std::string& reply) {
    const int level = LeadingInt(reply);
    return level > 0 ? level : 0;
}
