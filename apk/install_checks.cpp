#include "install_checks.h"

#include "install_outcome.h"
#include "phone_replies.h"
#include "split_choice.h"

namespace {

bool RunsAny(const std::vector<std::string>& phone, const std::vector<std::string>& apk) {
    for (const std::string& wanted : apk) {
        for (const std::string& abi : phone) {
            if (ConfigKey(abi) == ConfigKey(wanted)) return true;
        }
    }
    return false;
}

bool NeedsV2(const ApkFacts& apk) {
    return apk.signing == ApkSigning::kV1 && apk.targetSdk >= kV2RequiredFromSdk;
}

InstallCheck Failed(CheckFailure failure) {
    InstallCheck check;
    check.failure = failure;
    return check;
}

}  // namespace

PhoneQuestions QuestionsFor(const ApkFacts& apk) {
    PhoneQuestions questions;
    // The phone refuses an unsigned APK whatever it is: nothing to ask.
    if (apk.signing == ApkSigning::kNone) return questions;
    questions.sdk = apk.minSdk > 1 || NeedsV2(apk);
    questions.abis = !apk.nativeCode.empty();
    questions.room = apk.neededBytes > 0;
    return questions;
}

InstallCheck DecideInstallCheck(const ApkFacts& apk, const PhoneFacts& phone) {
    if (apk.signing == ApkSigning::kNone) return Failed(CheckFailure::kUnsigned);
    if (phone.sdk > 0 && apk.minSdk > phone.sdk) {
        InstallCheck check = Failed(CheckFailure::kOlderSdk);
        check.apkSdk = apk.minSdk;
        check.phoneSdk = phone.sdk;
        return check;
    }
    if (!apk.nativeCode.empty() && !phone.abis.empty() && !RunsAny(phone.abis, apk.nativeCode)) {
        InstallCheck check = Failed(CheckFailure::kNoMatchingAbi);
        check.apkAbis = apk.nativeCode;
        check.phoneAbis = phone.abis;
        return check;
    }
    if (NeedsV2(apk) && phone.sdk >= kV2RequiredFromSdk) {
        InstallCheck check = Failed(CheckFailure::kV1Only);
        check.apkSdk = apk.targetSdk;
        check.phoneSdk = phone.sdk;
        return check;
    }
    if (apk.neededBytes > 0 && phone.freeBytes >= 0 &&
        static_cast<uint64_t>(phone.freeBytes) < apk.neededBytes) {
        InstallCheck check = Failed(CheckFailure::kNoRoom);
        check.neededBytes = apk.neededBytes;
        check.freeBytes = static_cast<uint64_t>(phone.freeBytes);
        return check;
    }
    return InstallCheck();
}

InstallOutcome CheckOutcome(CheckFailure failure) {
    switch (failure) {
        case CheckFailure::kUnsigned:
            return InstallOutcome::Unsigned;
        case CheckFailure::kOlderSdk:
            return InstallOutcome::OlderSdk;
        case CheckFailure::kNoMatchingAbi:
            return InstallOutcome::NoMatchingAbis;
        case CheckFailure::kV1Only:
            return InstallOutcome::SignedV1Only;
        case CheckFailure::kNoRoom:
            return InstallOutcome::InsufficientStorage;
        case CheckFailure::kNone:
            break;
    }
    return InstallOutcome::Unrecognised;
}

InstallCheck CheckFromReply(const std::string& reply) {
    const char kRequired[] = "Requires newer sdk version #";
    const char kCurrent[] = "(current version is #";
    if (ClassifyInstallReply(reply) != InstallOutcome::OlderSdk) return InstallCheck();
    const size_t required = reply.find(kRequired);
    if (required == std::string::npos) return InstallCheck();
    const size_t current = reply.find(kCurrent, required);
    if (current == std::string::npos) return InstallCheck();
    InstallCheck check;
    check.apkSdk = LeadingInt(reply.substr(required + sizeof kRequired - 1, 6));
    check.phoneSdk = LeadingInt(reply.substr(current + sizeof kCurrent - 1, 6));
    if (check.apkSdk <= 0 || check.phoneSdk <= 0) return InstallCheck();
    check.failure = CheckFailure::kOlderSdk;
    check.sent = true;
    return check;
}
