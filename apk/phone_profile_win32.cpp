// ApkInfo learns what the install needs of a phone before the click: one question to
// the server, and for a phone that takes streamed installs the rest side by side.
#include <future>

#include "apk_info.h"
#include "check_replies.h"
#include "install_stream_texts.h"
#include "phone_profile.h"
#include "split_choice.h"
#include "timeline.h"

PhoneProfile ApkInfo::LearnPhone(const std::string& serial) {
    {
        std::lock_guard<std::mutex> kept(profilesMutex_);
        auto found = profiles_.find(serial);
        if (found != profiles_.end()) return found->second;
    }
    PhoneProfile profile;
    {
        std::lock_guard<std::mutex> one(adbMutex_);
        profile = AskPhoneProfile(serial);
    }
    if (profile.learnt) KeepProfile(serial, profile);
    return profile;
}

void ApkInfo::KeepProfile(const std::string& serial, const PhoneProfile& profile) {
    std::lock_guard<std::mutex> kept(profilesMutex_);
    profiles_[serial] = profile;
}

void ApkInfo::KeepProfilesOf(const std::vector<DeviceEntry>& listed) {
    std::lock_guard<std::mutex> kept(profilesMutex_);
    for (auto it = profiles_.begin(); it != profiles_.end();) {
        bool still = false;
        for (const DeviceEntry& device : listed) still = still || device.serial == it->first;
        it = still ? std::next(it) : profiles_.erase(it);
    }
}

PhoneProfile ApkInfo::AskPhoneProfile(const std::string& serial) {
    PhoneProfile profile;
    std::string features;
    TimelineMark("> features");
    const bool answered = adb.Features(serial, &features);
    TimelineMark("< features");
    if (!answered) return profile;
    profile.learnt = true;
    profile.streams = HasFeature(features, kStreamedInstallFeature);

    const auto ask = [this, &serial](std::string request, CommandTime time) {
        return std::async(std::launch::async, [this, serial, request, time] {
            return ShellBeside(serial, request, time);
        });
    };
    // A pushed install offers the maker's option beside the push, as it always has; a
    // streamed one must know the answers before any byte goes.
    const auto offer = [&](const char* option) {
        return profile.streams ? ask(OptionProbeRequest(option), CommandTime::kProbe)
                               : std::future<std::string>();
    };
    auto maker = offer("-quom");
    auto internal = offer(LocationOption(true));
    auto sdCard = offer(LocationOption(false));
    // The hyphenated form first; the joined one only where it gets no answer.
    auto location =
        std::async(std::launch::async, [this, &serial] { return ReadLocation(serial); });
    auto sdk = ask(kSdkLevelRequest, CommandTime::kQuery);
    auto abiList = ask(kAbiListRequest, CommandTime::kQuery);
    // Before Android 5 a phone names one ABI, maybe a second, and no list.
    auto abi = ask(kAbiRequest, CommandTime::kQuery);
    auto abi2 = ask(kAbi2Request, CommandTime::kQuery);
    auto room = ask(kDataFreeRequest, CommandTime::kQuery);
    auto density = ask(kDensityRequest, CommandTime::kQuery);
    if (profile.streams) {
        profile.makerOption = ReadOptionSupport(maker.get(), "-quom");
        profile.internalOption = ReadOptionSupport(internal.get(), LocationOption(true));
        profile.sdCardOption = ReadOptionSupport(sdCard.get(), LocationOption(false));
    }
    const std::pair<LocationForm, int> read = location.get();
    profile.locationForm = read.first;
    profile.location = read.second;
    profile.facts.sdk = ReadSdkLevel(sdk.get());
    const std::string list = abiList.get();
    const bool listed = list.find_first_not_of(" \r\n") != std::string::npos;
    const std::string one = abi.get(), two = abi2.get();
    profile.facts.abis = listed ? ReadPhoneAbis(list, "", "") : ReadPhoneAbis("", one, two);
    std::string joined;  // as the bundle's choice reads them (QueryPhoneTraits)
    for (const std::string& name : profile.facts.abis) joined += (joined.empty() ? "" : ",") + name;
    profile.traits = ReadPhoneTraits(joined, "", density.get());
    profile.facts.freeBytes = ReadDataFreeBytes(room.get());
    return profile;
}

std::pair<LocationForm, int> ApkInfo::ReadLocation(const std::string& serial) {
    int location = -1;
    if (ReadHyphenatedLocation(ShellBeside(serial, kGetLocationHyphenated, CommandTime::kQuery),
                               &location))
        return {LocationForm::kHyphenated, location};
    if (ReadJoinedLocation(ShellBeside(serial, kGetLocationJoined, CommandTime::kQuery), &location))
        return {LocationForm::kJoined, location};
    return {LocationForm::kUnknown, -1};
}

void ApkInfo::RelearnRoom(const std::string& serial) {
    const int64_t free =
        ReadDataFreeBytes(ShellBeside(serial, kDataFreeRequest, CommandTime::kQuery));
    std::lock_guard<std::mutex> kept(profilesMutex_);
    auto found = profiles_.find(serial);
    if (found != profiles_.end()) found->second.facts.freeBytes = free;
}
