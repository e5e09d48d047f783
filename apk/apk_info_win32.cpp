#include <windows.h>

#include "apk_info.h"
#include "badging_parser.h"
#include "bundle_kind.h"
#include "command_line.h"
#include "process_runner.h"
#include "size_text.h"
#include "text_codec.h"
#include "timeline.h"
#include "zip_reader.h"

ApkInfo::ApkInfo() {
    LoadAllPermissions();
    LoadRiskyPermissions();
    lock.Reset(CreateEventA(nullptr, FALSE, TRUE, nullptr));
}

void ApkInfo::LoadAllPermissions() { FillGeneralPermissions(allPermissions); }

void ApkInfo::LoadRiskyPermissions() { FillRiskyPermissions(riskyPermissions); }

std::string BadgingCommand(const std::string& tool, const std::string& apk) {
    if (apk.empty() || tool.empty()) return "";
    return QuotedCommand(tool, "d badging \"" + apk + "\"");
}

std::string ApkInfo::BuildBadgingCommand() const { return BadgingCommand(toolPath, ReadPath()); }

EarlyBadging StartEarlyBadging(const std::string& tool, const std::string& apk) {
    EarlyBadging early;
    early.command = BadgingCommand(tool, apk);
    if (early.command.empty()) return early;
    const std::string command = early.command;
    early.output =
        std::async(std::launch::async, [command] { return CaptureOutput(command.c_str()); });
    return early;
}

std::string ApkInfo::Utf8ToAnsi(const char* bytes, size_t length) const {
    return ConvertUtf8ToAnsi(bytes, length);
}

void ApkInfo::ClearReading() {
    label.clear();
    packageName.clear();
    iconPath.clear();
    versionName.clear();
    versionCode.clear();
    sdkText.clear();
    sizeText.clear();
    sizeBytes = 0;
    permissionText.clear();
    riskyPermissionText.clear();
    requestedPermissions.clear();
    minSdk = 0;
    targetSdk = 0;
    nativeCode.clear();
    signing = ApkSigning::kUnknown;
    installState = kStateUnknown;
}

void ApkInfo::ReadBadging() {
    bundleProblem = BundleProblem::kNone;
    bundle_ = BundleLayout();
    basePath_.clear();
    readScratch_.Clear();
    if (BundleKindOfFile(apkPath) != BundleKind::kNone && !ReadBundleBase()) {
        ClearReading();
        return;
    }
    const std::string command = BuildBadgingCommand();
    TimelineMark("badging asked");
    std::string out;
    if (early_.output.valid() && command == early_.command) {
        out = early_.output.get();  // once: a later reading runs the tool afresh
    } else {
        out = CaptureOutput(command.c_str());
    }
    if (!out.empty()) out = Utf8ToAnsi(out.data(), out.size());
    if (IsDumpFailure(out)) {
        ClearReading();
        return;
    }
    BadgingFields fields = ParseBadging(out);
    label = fields.label;
    packageName = fields.packageName;
    versionCode = fields.versionCode;
    versionName = fields.versionName;
    sdkText = fields.sdkText;
    minSdk = fields.minSdk;
    targetSdk = fields.targetSdk;
    nativeCode = fields.nativeCode;
    signing = ReadApkSigningOf(ReadPath());
    requestedPermissions =
        ClassifyPermissions(RequestedPermissionNames(out), riskyPermissions, allPermissions);
    JoinPermissionTexts(requestedPermissions, kPermissionSeparator, &permissionText,
                        &riskyPermissionText);
    ReadSizeText();
    iconPath = fields.iconPath;
    TimelineMark("installed state asked");
    QueryInstalledState();
}

void ApkInfo::ReadSizeText() {
    if (!basePath_.empty()) {
        // What will be installed on the chosen phone (every split when none is chosen).
        sizeBytes = BundleInstallSize(bundle_, CurrentSerial());
        sizeText = FormatSizeText(sizeBytes > 0xFFFFFFFFu ? 0xFFFFFFFFu
                                                          : static_cast<uint32_t>(sizeBytes));
        return;
    }
    Win32Handle file(CreateFileA(apkPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.Get(), &size)) {
        sizeText.clear();
        sizeBytes = 0;
        return;
    }
    sizeBytes = static_cast<uint64_t>(size.QuadPart);
    // The window's text counts the low 32 bits, as the size it always showed.
    sizeText = FormatSizeText(static_cast<uint32_t>(sizeBytes));
}

void ApkInfo::ExtractIcon(const std::string& destinationPath) {
    ZipReader* archive = nullptr;
    if (OpenArchive(ReadPath().c_str(), &archive) != 0) return;
    int index = -1;
    ZipEntryInfo info{};
    if (FindItem(archive, iconPath.c_str(), &index, &info) == 0) {
        // The entry's attributes may have made an earlier copy read-only; the same
        // package and version name must be able to write it again.
        SetFileAttributesA(destinationPath.c_str(), FILE_ATTRIBUTE_NORMAL);
        UnzipItemToFile(archive, index, destinationPath.c_str(), kIconOutputLimit);
    }
    CloseArchive(archive);
}
