// Which APKs of a bundle a phone needs: the base, the feature splits, the
// configuration splits for its processor (the most preferred ABI the bundle
// has) and its screen density (the nearest bucket), and every language split.
// No operating system needed.
#pragma once
#include <string>
#include <vector>

#include "bundle_layout.h"

struct PhoneTraits {
    std::vector<std::string> abis;  // most preferred first, as "arm64_v8a"; empty: unknown
    int density = 0;                // dots per inch; 0: unknown
};

// Configuration names and ABIs compare lower case, with bundletool's and aapt's '-'
// read as '_' ("arm64-v8a" and "arm64_v8a" are one ABI).
std::string ConfigKey(const std::string& text);

extern const char kAbiListRequest[];  // "shell:getprop ro.product.cpu.abilist"
extern const char kAbiRequest[];      // "shell:getprop ro.product.cpu.abi" (before Android 5)
extern const char kDensityRequest[];  // "shell:getprop ro.sf.lcd_density"

// From the replies to the three requests (abilist wins over abi when it names any).
PhoneTraits ReadPhoneTraits(const std::string& abiListReply, const std::string& abiReply,
                            const std::string& densityReply);

// The splits to send, in bundle order. With unknown traits, every split of that
// kind is kept: the package manager then picks.
std::vector<BundleSplit> ChooseSplits(const std::vector<BundleSplit>& splits,
                                      const PhoneTraits& phone);

// The APKs to send to a phone: the splits it needs (ChooseSplits), or from a bundle
// of standalone APKs the one that fits its processor and screen best. False, with
// nothing chosen, when the phone's processor runs none of them: some module has
// native-code splits and none is for an ABI the phone lists (its ABIs known).
bool ChooseApks(const BundleLayout& layout, const PhoneTraits& phone,
                std::vector<BundleSplit>* apks);
