// The anonymous machine id sent with a usage count: the first network adapter's
// physical address as "ipconfig /all" prints it, or the tick count when the
// address cannot be found.
#pragma once
#include <cstdint>
#include <string>

// The id from the text of "ipconfig /all": after the first "Physical Address",
// the 18 characters that follow its colon with '-' made 'E' and ' ' made 'F'
// (" 00-1A-2B-3C-4D-5E" gives "F00E1AE2BE3CE4DE5E"). Without that label (a system
// whose ipconfig is not in English), or with too little text after the colon,
// twelve upper-case hexadecimal digits of tickCount.
std::string MachineIdFromIpconfig(const std::string& ipconfigText, std::uint32_t tickCount);

#ifdef _WIN32
// Runs "ipconfig /all" and applies MachineIdFromIpconfig with the current tick count.
std::string MachineIdText();
#endif
