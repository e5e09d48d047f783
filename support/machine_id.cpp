/*
 * Builds a machine id by scanning ipconfig's text for the first physical address label and copying
 * the characters after its colon with two substitutions. Every path that cannot find enough text
 * falls back to the tick count.
 */
#include "machine_id.h"

#include <cstdio>

namespace {

constexpr char kAddressLabel[] = "Physical Address";
constexpr std::size_t kIdLength = 18;
// The colon is followed by a blank, the 17 characters of the address and the line end.
constexpr std::size_t kLeastTextAfterColon = 20;

std::string TickId(std::uint32_t tickCount) {
    char id[16];
    // Zero-padded to twelve digits, so a tick count of 255 gives "0000000000FF"; sixteen bytes
    // hold that and the terminator.
    std::snprintf(id, sizeof id, "%012X", static_cast<unsigned>(tickCount));
    return id;
}

}  // namespace

std::string MachineIdFromIpconfig(const std::string& ipconfigText, std::uint32_t tickCount) {
    std::size_t label = ipconfigText.find(kAddressLabel);
    if (label == std::string::npos) return TickId(tickCount);
    std::size_t colon = ipconfigText.find(':', label);
    // The text must run more than twenty characters past the colon, so the 18-character substr
    // below is never cut short.
    if (colon == std::string::npos || ipconfigText.size() <= colon + kLeastTextAfterColon) {
        return TickId(tickCount);
    }
    std::string id = ipconfigText.substr(colon + 1, kIdLength);
    for (char& c : id) {
        if (c == '-') c = 'E';
    }
    for (char& c : id) {
        if (c == ' ') c = 'F';
    }
    return id;
}
