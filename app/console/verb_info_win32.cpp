// quomapk info: what the window shows about an APK, as text or JSON.
#include <windows.h>

#include <string>
#include <vector>

#include "apk_info.h"
#include "console_status.h"
#include "console_system_win32.h"
#include "console_verbs.h"
#include "file_size.h"
#include "install_outcome.h"
#include "json_text.h"
#include "outcome_tips.h"
#include "split_text.h"
#include "zip_reader.h"

namespace {

const char kSeparator[] = "_QUOM_PERMMISSON_";
const char kNoRiskyPermission[] = "未发现危险权限";

// The entry's uncompressed size, or -1 when the archive or the entry cannot be found.
int64_t EntrySize(const std::string& archivePath, const std::string& entry) {
    ZipReader* reader = nullptr;
    if (OpenArchive(archivePath.c_str(), &reader) != kZipOk) return -1;
    int index = -1;
    ZipEntryInfo info{};
    int64_t size = FindItem(reader, entry.c_str(), &index, &info) == kZipOk
                       ? static_cast<uint32_t>(info.uncompressedSize)
                       : -1;
    CloseArchive(reader);
    return size;
}

// ExtractIcon reports nothing and may leave a part of a file behind: the icon is
// written beside `out`, checked against the entry's size, and only then put in
// its place, so a failure never leaves a broken or stale OUT that looks written.
std::string WriteIcon(ApkInfo& info, const std::string& out) {
    if (info.iconPath.empty()) return "APK中没有图标条目";
    const int64_t expected = EntrySize(info.ReadPath(), info.iconPath);
    if (expected < 0) return "APK中找不到图标条目 " + info.iconPath;
    const std::string part = out + ".part";
    DeleteFileA(part.c_str());
    info.ExtractIcon(part);
    // The reader gives the file the entry's attributes, often read-only: OUT is the
    // user's own file, which a later run must be able to replace.
    SetFileAttributesA(part.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (FileSizeOf(part) != expected) {
        DeleteFileA(part.c_str());
        return "无法写出图标：" + out;
    }
    if (!MoveFileExA(part.c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(part.c_str());
        return "无法写出图标：" + out;
    }
    return "";
}

std::string DisplayName(const ApkInfo& info) {
    return info.label.empty() ? info.packageName : info.label;
}

std::string Text(const ApkInfo& info) {
    std::string text;
    text += "名称：" + DisplayName(info) + "\n";
    text += "包名：" + info.packageName + "\n";
    text += "版本名称：" + info.versionName + "\n";
    text += "版本号：" + info.versionCode + "\n";
    text += "最低系统：" + info.sdkText + "\n";
    text += "大小：" + info.sizeText + "\n";
    text += "图标：" + info.iconPath + "\n";
    text += "危险权限：\n";
    std::vector<std::string> risky = SplitText(info.riskyPermissionText, kSeparator);
    if (risky.empty()) risky.push_back(kNoRiskyPermission);
    for (const std::string& piece : risky) text += "  " + piece + "\n";
    text += "普通权限：\n";
    for (const std::string& piece : SplitText(info.permissionText, kSeparator)) {
        text += "  " + piece + "\n";
    }
    return text;
}

std::vector<std::string> Utf8Pieces(const std::string& ansiText) {
    std::vector<std::string> pieces = SplitText(ansiText, kSeparator);
    for (std::string& piece : pieces) piece = AnsiToUtf8(piece);
    return pieces;
}

const char* KindName(BundleKind kind) {
    switch (kind) {
        case BundleKind::kApks:
            return "apks";
        case BundleKind::kXapk:
            return "xapk";
        case BundleKind::kApkm:
            return "apkm";
        case BundleKind::kNone:
            break;
    }
    return "apk";
}

// Every APK of the bundle (the base first, named "base") and its OBB files, with
// the entry names as the archive spells them (UTF-8 in bundles) and sizes in bytes.
void AddBundle(const BundleLayout& bundle, JsonObject& object) {
    std::vector<JsonObject> splits;
    for (const BundleSplit& split : bundle.splits) {
        JsonObject item;
        item.Add("name", split.split.empty() ? std::string("base") : split.split)
            .Add("entry", split.entry)
            .AddNumber("size", split.size);
        splits.push_back(item);
    }
    std::vector<JsonObject> expansions;
    for (const BundleExpansion& expansion : bundle.expansions) {
        JsonObject item;
        item.Add("entry", expansion.entry)
            .Add("phonePath", "/sdcard/" + expansion.phonePath)
            .AddNumber("size", expansion.size);
        expansions.push_back(item);
    }
    object.Add("splits", splits).Add("obb", expansions);
}

std::string Json(const ApkInfo& info, const std::string& iconOut) {
    const BundleLayout* bundle = info.Bundle();
    JsonObject object;
    object.Add("file", AnsiToUtf8(info.apkPath))
        .Add("kind", KindName(bundle ? bundle->kind : BundleKind::kNone))
        .Add("name", AnsiToUtf8(DisplayName(info)))
        .Add("label", AnsiToUtf8(info.label))
        .Add("package", AnsiToUtf8(info.packageName))
        .Add("versionName", AnsiToUtf8(info.versionName))
        .Add("versionCode", AnsiToUtf8(info.versionCode))
        .Add("sdk", AnsiToUtf8(info.sdkText))
        .AddNumber("min_sdk", static_cast<uint64_t>(info.minSdk))
        .AddNumber("target_sdk", static_cast<uint64_t>(info.targetSdk))
        .Add("native_code", info.nativeCode)
        .Add("signing", SigningName(info.signing))
        .Add("size", AnsiToUtf8(info.sizeText))
        .Add("icon", AnsiToUtf8(info.iconPath))
        .Add("riskyPermissions", Utf8Pieces(info.riskyPermissionText))
        .Add("permissions", Utf8Pieces(info.permissionText));
    if (!iconOut.empty()) object.Add("iconFile", AnsiToUtf8(iconOut));
    if (bundle) AddBundle(*bundle, object);
    return object.Text() + "\n";
}

}  // namespace

int RunInfo(const ConsoleCommand& command, ConsoleOutput& output) {
    const std::string& apk = command.operands[0];
    const std::string aapt =
        command.aaptPath.empty() ? ProgramFolder() + "aapt.exe" : command.aaptPath;
    if (!FileReadable(apk)) {
        output.Err("找不到文件，或无法读取：" + apk + "\n");
        return kStatusFailed;
    }
    if (!FileReadable(aapt)) {
        output.Err("找不到 aapt.exe：" + aapt +
                   "\n请把 aapt.exe 放在 quomapk.exe 旁边，或用 --aapt 指定。\n");
        return kStatusFailed;
    }

    ApkInfo info;
    info.toolPath = aapt;
    info.apkPath = apk;
    info.ReadBadging();
    if (info.bundleProblem != BundleProblem::kNone) {
        output.Err(std::string(InstallOutcomeTip(
                       static_cast<int>(BundleProblemOutcome(info.bundleProblem)))) +
                   "：" + apk + "\n");
        return kStatusFailed;
    }
    // Every APK that aapt can read names its package: without one the reading failed.
    if (info.packageName.empty()) {
        output.Err("无法读取APK信息，文件可能已损坏或不是APK：" + apk + "\n");
        return kStatusFailed;
    }

    std::string iconFailure;
    if (!command.iconOut.empty()) iconFailure = WriteIcon(info, command.iconOut);
    const std::string iconWritten = iconFailure.empty() ? command.iconOut : "";
    if (command.json) {
        output.OutUtf8(Json(info, iconWritten));
    } else {
        output.Out(Text(info));
    }
    if (!iconFailure.empty()) {
        output.Err(iconFailure + "\n");
        return kStatusFailed;
    }
    return kStatusOk;
}
