#include "suite_text.h"

#include <cstdlib>
#include <cstring>

#include "http_url.h"
#include "phone_replies.h"

#ifndef QUOM_DOWNLOAD_DEFAULT_HOST
#define QUOM_DOWNLOAD_DEFAULT_HOST ""
#endif

const char kSuiteRecordKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{ZRK_PAXLOR}_is1";
const char kSuiteAppPathValue[] = "Inno Setup: App Path";
const char kSuiteRunningMutex[] = "ZRK_DeviceSuite_Mutex";
const char kSuiteUpdatingMutex[] = "ZRK_DeviceSuite_OnlineUpdate_Mutex";
const char kSuiteWindowTitle[] = "quom手机助手";
const char kShowCommand[] = "_SHOW_";

const char kDownloadSuiteCaption[] = "下载quom手机助手";
const char kOpenSuiteCaption[] = "打开quom手机助手";
const char kSuiteUpdatingText[] = "检测到您的quom手机助手正在升级，暂时不能搜索应用。";
const char kAskDownloadText[] = "您还没安装quom手机助手，是否下载？";
const char kAskDownloadCaption[] = "quomAPK安装器";
const char kNoDownloadHostTip[] = "未设置quom手机助手的下载地址，无法打开下载页面";

namespace {

constexpr unsigned long kRegSz = 1;
constexpr unsigned long kRegExpandSz = 2;
const char kSuiteExeName[] = "\\quom手机助手.exe";
const char kSearchApkPrefix[] = "_SEARCH_APK_";

}  // namespace

std::string SuiteExeFromRecord(unsigned long type, const char* data, std::size_t size) {
    if (type != kRegSz && type != kRegExpandSz) return "";
    if (data == nullptr || size == 0 || size > kSuitePathCapacity) return "";
    if (data[size - 1] != '\0') return "";
    // An empty folder would make a path on the current drive's root: not an installation.
    std::string folder(data, strnlen(data, size));
    if (folder.empty()) return "";
    return folder + kSuiteExeName;
}

std::string SearchApkCommand(const std::string& packageName) {
    if (!IsValidPackageName(packageName)) return "";
    return kSearchApkPrefix + packageName;
}

std::string DownloadHostSetting(const char* environmentValue, const char* builtInDefault) {
    std::string host = environmentValue && *environmentValue ? environmentValue : builtInDefault;
    return IsHostAndPort(host) ? host : "";
}

std::string DownloadHost() {
    return DownloadHostSetting(std::getenv("QUOM_DOWNLOAD_HOST"), QUOM_DOWNLOAD_DEFAULT_HOST);
}

std::string DownloadPageUrl(const std::string& host) {
    return "http://" + host + "/download.php?v=apkinstaller&sel_type=1";
}
