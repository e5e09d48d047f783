#include "install_outcome.h"

namespace {

struct Rule {
    const char* code;  // inside "Failure [...]", or nullptr for a plain text
    const char* text;  // a plain text searched as is
    InstallOutcome outcome;
};

// Order matters: the first hit decides.
const Rule kRules[] = {
    {nullptr, "Success", InstallOutcome::Succeeded},
    {"INSTALL_PARSE_FAILED_NO_CERTIFICATES", nullptr, InstallOutcome::NoCertificates},
    {"INSTALL_FAILED_ALREADY_EXISTS", nullptr, InstallOutcome::AlreadyExists},
    {nullptr, "No space left on device", InstallOutcome::NoSpaceLeft},
    {"INSTALL_FAILED_INSUFFICIENT_STORAGE", nullptr, InstallOutcome::InsufficientStorage},
    {"INSTALL_FAILED_DEXOPT", nullptr, InstallOutcome::DexoptFailed},
    // Installed already with other certificates: the same remedy as AlreadyExists.
    {"INSTALL_FAILED_UPDATE_INCOMPATIBLE", nullptr, InstallOutcome::AlreadyExists},
    // Android 4 and older, in their words for the same refusal.
    {"INSTALL_PARSE_FAILED_INCONSISTENT_CERTIFICATES", nullptr, InstallOutcome::AlreadyExists},
    {nullptr, "signatures do not match", InstallOutcome::AlreadyExists},
    {"INSTALL_FAILED_VERSION_DOWNGRADE", nullptr, InstallOutcome::VersionDowngrade},
    {"INSTALL_FAILED_OLDER_SDK", nullptr, InstallOutcome::OlderSdk},
    {"INSTALL_FAILED_NO_MATCHING_ABIS", nullptr, InstallOutcome::NoMatchingAbis},
    {"INSTALL_FAILED_USER_RESTRICTED", nullptr, InstallOutcome::UserRestricted},
    // Oppo and Vivo, when the user refuses the prompt on the phone or lets it time out.
    {nullptr, "INSTALL_FAILED_ABORTED: User rejected permissions", InstallOutcome::UserRejected},
    {"INSTALL_FAILED_VERIFICATION_FAILURE", nullptr, InstallOutcome::VerificationFailure},
    {"INSTALL_FAILED_TEST_ONLY", nullptr, InstallOutcome::TestOnly},
    {"INSTALL_FAILED_DEPRECATED_SDK_VERSION", nullptr, InstallOutcome::DeprecatedSdkVersion},
    {"INSTALL_FAILED_MISSING_SPLIT", nullptr, InstallOutcome::MissingSplit},
    // "Failure [INSTALL_FAILED_INVALID_APK: Split config.xxhdpi was defined multiple times]"
    {nullptr, " was defined multiple times", InstallOutcome::SplitDefinedTwice},
    // Package managers before Android 5, old and newer wording.
    {nullptr, "unknown command 'install-create'", InstallOutcome::SessionsUnsupported},
    {nullptr, "Unknown command: install-create", InstallOutcome::SessionsUnsupported},
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// "Failure [CODE]" or "Failure [CODE: detail]"; a longer code that merely starts
// with CODE does not count.
bool HasFailure(const std::string& reply, const char* code) {
    std::string head = std::string("Failure [") + code;
    return Contains(reply, head + "]") || Contains(reply, head + ":");
}

}  // namespace

InstallOutcome ClassifyInstallReply(const std::string& reply) {
    for (const Rule& rule : kRules) {
        bool hit = rule.code ? HasFailure(reply, rule.code) : Contains(reply, rule.text);
        if (hit) return rule.outcome;
    }
    return InstallOutcome::Unrecognised;
}

const char* InstallOutcomeName(InstallOutcome outcome) {
    switch (outcome) {
        case InstallOutcome::Unrecognised:
            return "unrecognised";
        case InstallOutcome::Succeeded:
            return "succeeded";
        case InstallOutcome::NoCertificates:
            return "no_certificates";
        case InstallOutcome::AlreadyExists:
            return "already_exists";
        case InstallOutcome::NoSpaceLeft:
            return "no_space_left";
        case InstallOutcome::InsufficientStorage:
            return "insufficient_storage";
        case InstallOutcome::DexoptFailed:
            return "dexopt_failed";
        case InstallOutcome::VersionDowngrade:
            return "version_downgrade";
        case InstallOutcome::OlderSdk:
            return "older_sdk";
        case InstallOutcome::NoMatchingAbis:
            return "no_matching_abis";
        case InstallOutcome::UserRestricted:
            return "user_restricted";
        case InstallOutcome::VerificationFailure:
            return "verification_failure";
        case InstallOutcome::TestOnly:
            return "test_only";
        case InstallOutcome::DeprecatedSdkVersion:
            return "deprecated_sdk_version";
        case InstallOutcome::MissingSplit:
            return "missing_split";
        case InstallOutcome::SplitDefinedTwice:
            return "split_defined_twice";
        case InstallOutcome::SessionsUnsupported:
            return "sessions_unsupported";
        case InstallOutcome::ExpansionsFailed:
            return "expansions_failed";
        case InstallOutcome::BundleEncrypted:
            return "bundle_encrypted";
        case InstallOutcome::BundleWithoutBase:
            return "bundle_without_base";
        case InstallOutcome::BundleMixed:
            return "bundle_mixed";
        case InstallOutcome::BundleUnsafeName:
            return "bundle_unsafe_name";
        case InstallOutcome::BundleUnreadable:
            return "bundle_unreadable";
        case InstallOutcome::BundleNoRoom:
            return "bundle_no_room";
        case InstallOutcome::BundleManifestMismatch:
            return "bundle_manifest_mismatch";
        case InstallOutcome::BundleOversized:
            return "bundle_oversized";
        case InstallOutcome::UserRejected:
            return "user_rejected";
        case InstallOutcome::Unsigned:
            return "unsigned";
        case InstallOutcome::SignedV1Only:
            return "signed_v1_only";
    }
    return "unrecognised";
}
