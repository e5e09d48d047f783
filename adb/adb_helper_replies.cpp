/*
 * Holds the text logic behind the device operations. It splits the server's device list into
 * serial/state pairs, ranks what those states say about the phone, and builds the package-manager
 * requests in their fallback order. InstallRequest and NextInstallStep work as a pair: the reply
 * to one step decides whether the next, less specific command is tried. The rest builds temporary
 * paths, shell quoting, the server's start command and per-kind time limits.
 */
#include "adb_helper_replies.h"

#include <cstdio>

#include "command_line.h"

namespace {

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

bool RefusesOption(const std::string& reply, const std::string& option) {
    // Both forms of the refusal are matched, with and without a colon after "Unknown option".
    return Contains(reply, ("Unknown option: " + option).c_str()) ||
           Contains(reply, ("Unknown option " + option).c_str());
}

const char* LocationOption(bool internal) { return internal ? "-f" : "-s"; }

std::vector<DeviceState> ParseDeviceStates(const std::string& reply) {
    std::vector<DeviceState> states;
    size_t start = 0;
    while (start < reply.size()) {
        size_t end = reply.find('\n', start);
        if (end == std::string::npos) end = reply.size();
        std::string line = reply.substr(start, end - start);
        start = end + 1;
        // A CRLF line end leaves a carriage return that would otherwise become part of the state.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t tab = line.find('\t');
        // Lines without a tab, or starting with one, have no serial and are skipped.
        // "emulator-5554\tdevice" gives serial "emulator-5554" and state "device".
        if (tab == std::string::npos || tab == 0) continue;
        states.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return states;
}

std::vector<DeviceEntry> ParseDeviceList(const std::string& reply) {
    std::vector<DeviceEntry> online, offline;
    for (const DeviceState& device : ParseDeviceStates(reply)) {
        // Only "device" and "offline" are kept; any other state is left out of this list.
        if (device.state == "device") online.push_back({device.serial});
        if (device.state == "offline") offline.push_back({device.serial});
    }
    online.insert(online.end(), offline.begin(), offline.end());
    return online;
}

PhoneTrouble TroubleOf(const std::vector<DeviceState>& states) {
    bool unauthorized = false, forbidden = false, offline = false;
    for (const DeviceState& device : states) {
        const std::string& state = device.state;
        // A single ready phone outweighs every other entry's trouble.
        if (state == "device") return PhoneTrouble::kNone;
        if (state == "unauthorized" || state == "authorizing") unauthorized = true;
        // Compares only the first 14 characters, so any state starting with "no permissions"
        // counts, whatever follows.
        if (state.compare(0, 14, "no permissions") == 0) forbidden = true;
        // Any other state (offline, connecting, recovery, …) is a phone that is
        // there but does not answer as it should.
        offline = true;
    }
    // Every non-ready state also set offline above, so the order of these tests decides:
    // unauthorized, then no permissions, then offline. An empty list reaches kNoPhone.
    if (unauthorized) return PhoneTrouble::kUnauthorized;
    if (forbidden) return PhoneTrouble::kNoPermissions;
    if (offline) return PhoneTrouble::kOffline;
    return PhoneTrouble::kNoPhone;
}

std::string TemporaryApkPath(uint32_t tickCount, bool internal) {
    // The tick count is printed as signed, so 3000000000 gives -1294967296 in the name.
    char path[64];
    snprintf(path, sizeof path, internal ? "/data/local/tmp/%d.apk" : "/sdcard/tmp/%d.apk",
             static_cast<int32_t>(tickCount));
    return path;
}

std::string InstallOptions::Text() const {
    std::string text;
    if (downgrade) text += " -d";
    if (testBuild) text += " -t";
    if (lowTarget) text += " --bypass-low-target-sdk-block";
    return text;
}

std::string InstallRequest(InstallStep step, const std::string& path, bool internal,
                           const InstallOptions& options) {
    const std::string location = LocationOption(internal);
    // Every step starts with -r and the chosen options. With downgrade set, kWithLocation for
    // internal memory gives "shell:pm install -r -d -f PATH".
    const std::string head = "shell:pm install -r" + options.Text() + " ";
    switch (step) {
        case InstallStep::kWithMakerOption:
            return head + "-quom " + location + " " + path;
        case InstallStep::kWithLocation:
            return head + location + " " + path;
        case InstallStep::kAnyLocation:
            return head + path;
        case InstallStep::kDone:
            break;
    }
    // kDone has no request and yields an empty text.
    return "";
}

InstallStep NextInstallStep(InstallStep step, const std::string& reply, bool internal) {
    switch (step) {
        case InstallStep::kWithMakerOption:
            if (RefusesOption(reply, "-q")) return InstallStep::kWithLocation;
            // A phone that knows the maker's option but not the location one.
            if (RefusesOption(reply, LocationOption(internal))) return InstallStep::kAnyLocation;
            // Any other Failure retries without a location option, except INSUFFICIENT_STORAGE,
            // which ends the sequence.
            if (!Contains(reply, "INSTALL_FAILED_INSUFFICIENT_STORAGE") &&
                Contains(reply, "Failure")) {
                return InstallStep::kAnyLocation;
            }
            return InstallStep::kDone;
        case InstallStep::kWithLocation:
            if (RefusesOption(reply, LocationOption(internal))) return InstallStep::kAnyLocation;
            return InstallStep::kDone;
        case InstallStep::kAnyLocation:
        case InstallStep::kDone:
            break;
    }
    // kAnyLocation is the last fallback, so the sequence is done after it.
    return InstallStep::kDone;
}

InstallStep StepAfterEarlyTry(const std::string& reply, bool internal) {
    // Only an option refusal carries the sequence past the first step; any other reply, a Failure
    // included, restarts it from kWithMakerOption.
    if (RefusesOption(reply, "-q") || RefusesOption(reply, LocationOption(internal)))
        return NextInstallStep(InstallStep::kWithMakerOption, reply, internal);
    return InstallStep::kWithMakerOption;
}

std::string StartServerCommand(const std::string& programFolder) {
    return QuotedCommand(programFolder + "adb.exe", "start-server");
}

std::string RemoveRequest(const std::string& path) { return "shell:rm " + path; }

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

int ShellTimeLimits::SecondsOf(CommandTime time) const {
    switch (time) {
        case CommandTime::kInstall:
            return installSeconds;
        case CommandTime::kSessionWrite:
            return writeSeconds;
        case CommandTime::kUninstall:
            return uninstallSeconds;
        case CommandTime::kProbe:
            return probeSeconds;
        case CommandTime::kCleanup:
            return cleanupSeconds;
        case CommandTime::kQuery:
            break;
    }
    // kQuery shares this fallback with any value the switch does not list.
    return otherSeconds;
}
