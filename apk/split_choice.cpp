#include "split_choice.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "ascii_text.h"

const char kAbiListRequest[] = "shell:getprop ro.product.cpu.abilist";
const char kAbiRequest[] = "shell:getprop ro.product.cpu.abi";
const char kDensityRequest[] = "shell:getprop ro.sf.lcd_density";

std::string ConfigKey(const std::string& text) {
    std::string key = AsciiLower(text);
    for (char& c : key) {
        if (c == '-') c = '_';
    }
    return key;
}

namespace {

const char* const kAbis[] = {"armeabi", "armeabi_v7a", "arm64_v8a", "x86",
                             "x86_64",  "mips",        "mips64"};

struct DensityBucket {
    const char* name;
    int dpi;
};
const DensityBucket kDensities[] = {{"ldpi", 120},  {"mdpi", 160},   {"tvdpi", 213},  {"hdpi", 240},
                                    {"xhdpi", 320}, {"xxhdpi", 480}, {"xxxhdpi", 640}};

std::string Trimmed(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return "";
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

enum class ConfigKind { kNone, kAbi, kDensity, kOther };

struct Config {
    std::string owner;  // "" for the base's, else the feature's name
    ConfigKind kind = ConfigKind::kNone;
    std::string abi;
    int dpi = 0;
};

// "config.xxhdpi" -> base, density 480; "feature.config.arm64_v8a" -> feature, ABI;
// a version suffix as aapt writes it ("xxhdpi_v4") is ignored.
Config ConfigOf(const std::string& split) {
    Config config;
    const size_t at = split.rfind("config.");
    if (at == std::string::npos || (at > 0 && split[at - 1] != '.')) return config;
    config.owner = at == 0 ? "" : split.substr(0, at - 1);
    std::string qualifier = ConfigKey(split.substr(at + 7));
    const size_t version = qualifier.rfind("_v");
    if (version != std::string::npos && version + 2 < qualifier.size() &&
        qualifier.find_first_not_of("0123456789", version + 2) == std::string::npos)
        qualifier.resize(version);
    config.kind = ConfigKind::kOther;
    for (const char* abi : kAbis) {
        if (qualifier == abi) {
            config.kind = ConfigKind::kAbi;
            config.abi = abi;
        }
    }
    for (const DensityBucket& bucket : kDensities) {
        if (qualifier == bucket.name) {
            config.kind = ConfigKind::kDensity;
            config.dpi = bucket.dpi;
        }
    }
    return config;
}

// Lower is better; -1 when the phone cannot use it at all.
int AbiRank(const std::string& abi, const PhoneTraits& phone) {
    for (size_t i = 0; i < phone.abis.size(); ++i) {
        if (phone.abis[i] == abi) return static_cast<int>(i);
    }
    return -1;
}

// Lower is better: the distance, a higher bucket winning a tie (scaling down looks better).
int DensityRank(int dpi, const PhoneTraits& phone) {
    return std::abs(dpi - phone.density) * 2 + (dpi < phone.density ? 1 : 0);
}

// Whether every module with ABI splits has one the phone uses.
bool EveryModuleHasItsAbi(const std::vector<BundleSplit>& splits, const PhoneTraits& phone) {
    if (phone.abis.empty()) return true;
    std::map<std::string, bool> fits;  // per owner that has ABI splits
    for (const BundleSplit& split : splits) {
        const Config config = ConfigOf(split.split);
        if (config.kind != ConfigKind::kAbi) continue;
        fits[config.owner] = fits[config.owner] || AbiRank(config.abi, phone) >= 0;
    }
    for (const auto& owner : fits) {
        if (!owner.second) return false;
    }
    return true;
}

// bundletool names standalones by their targeting: "standalones/standalone-arm64_v8a_hdpi.apk",
// "standalone-hdpi.apk", "standalone-x86.apk".
Config StandaloneConfig(const std::string& entry) {
    std::string rest = ConfigKey(entry.substr(entry.find_last_of('/') + 1));
    if (EndsWith(rest, ".apk")) rest.resize(rest.size() - 4);
    // "standalone-" became "standalone_" in ConfigKey.
    if (StartsWith(rest, "standalone_")) rest = rest.substr(11);
    Config config;
    // The longest ABI name first: "x86_64" before "x86", "armeabi_v7a" before "armeabi".
    size_t longest = 0;
    for (const char* abi : kAbis) {
        const size_t n = strlen(abi);
        if (n > longest && rest.compare(0, n, abi) == 0 && (rest.size() == n || rest[n] == '_')) {
            config.abi = abi;
            longest = n;
        }
    }
    if (longest > 0) rest = rest.size() > longest ? rest.substr(longest + 1) : std::string();
    for (const DensityBucket& bucket : kDensities) {
        if (rest.compare(0, strlen(bucket.name), bucket.name) == 0 &&
            (rest.size() == strlen(bucket.name) || rest[strlen(bucket.name)] == '_'))
            config.dpi = bucket.dpi;
    }
    return config;
}

// The standalone for this phone: an ABI it runs, the most preferred, then the
// nearest density. False when every standalone is for a processor it lacks.
bool ChooseStandalone(const std::vector<BundleSplit>& standalones, const PhoneTraits& phone,
                      std::vector<BundleSplit>* apks) {
    const BundleSplit* best = nullptr;
    int bestAbi = 0, bestDensity = 0;
    for (const BundleSplit& standalone : standalones) {
        const Config config = StandaloneConfig(standalone.entry);
        int abiRank = 0;
        if (!config.abi.empty() && !phone.abis.empty()) abiRank = AbiRank(config.abi, phone);
        if (abiRank < 0) continue;
        const int densityRank =
            config.dpi > 0 && phone.density > 0 ? DensityRank(config.dpi, phone) : 0;
        if (!best || abiRank < bestAbi || (abiRank == bestAbi && densityRank < bestDensity)) {
            best = &standalone;
            bestAbi = abiRank;
            bestDensity = densityRank;
        }
    }
    if (!best) return false;
    apks->push_back(*best);
    return true;
}

}  // namespace

PhoneTraits ReadPhoneTraits(const std::string& abiListReply, const std::string& abiReply,
                            const std::string& densityReply) {
    PhoneTraits phone;
    std::string list = Trimmed(abiListReply);
    if (list.empty()) list = Trimmed(abiReply);
    size_t start = 0;
    while (start <= list.size() && !list.empty()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string abi = ConfigKey(Trimmed(list.substr(start, comma - start)));
        if (!abi.empty() && abi.find_first_of(" \t") == std::string::npos)
            phone.abis.push_back(abi);
        start = comma + 1;
    }
    const std::string density = Trimmed(densityReply);
    if (!density.empty() && density.size() < 6 &&
        density.find_first_not_of("0123456789") == std::string::npos)
        phone.density = atoi(density.c_str());
    return phone;
}

std::vector<BundleSplit> ChooseSplits(const std::vector<BundleSplit>& splits,
                                      const PhoneTraits& phone) {
    // The best rank per owner and kind, then every split that has it.
    std::map<std::string, int> bestAbi, bestDensity;
    for (const BundleSplit& split : splits) {
        const Config config = ConfigOf(split.split);
        if (config.kind == ConfigKind::kAbi && !phone.abis.empty()) {
            const int rank = AbiRank(config.abi, phone);
            if (rank < 0) continue;
            auto found = bestAbi.find(config.owner);
            if (found == bestAbi.end() || rank < found->second) bestAbi[config.owner] = rank;
        }
        if (config.kind == ConfigKind::kDensity && phone.density > 0) {
            const int rank = DensityRank(config.dpi, phone);
            auto found = bestDensity.find(config.owner);
            if (found == bestDensity.end() || rank < found->second)
                bestDensity[config.owner] = rank;
        }
    }
    std::vector<BundleSplit> chosen;
    for (const BundleSplit& split : splits) {
        const Config config = ConfigOf(split.split);
        if (config.kind == ConfigKind::kAbi && !phone.abis.empty()) {
            auto best = bestAbi.find(config.owner);
            if (best == bestAbi.end() || AbiRank(config.abi, phone) != best->second) continue;
        }
        if (config.kind == ConfigKind::kDensity && phone.density > 0 &&
            DensityRank(config.dpi, phone) != bestDensity[config.owner])
            continue;
        chosen.push_back(split);
    }
    return chosen;
}

bool ChooseApks(const BundleLayout& layout, const PhoneTraits& phone,
                std::vector<BundleSplit>* apks) {
    apks->clear();
    if (layout.standalones) return ChooseStandalone(layout.splits, phone, apks);
    if (!EveryModuleHasItsAbi(layout.splits, phone)) return false;
    *apks = ChooseSplits(layout.splits, phone);
    return true;
}
