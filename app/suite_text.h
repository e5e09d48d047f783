// What the window reads about the companion suite, "quom手机助手", and what it sends
// to it: the installation record's value, the two commands and the download page.
// No operating system needed.
#pragma once
#include <cstddef>
#include <string>

// The suite's uninstall record (HKEY_LOCAL_MACHINE) and the value naming its folder.
extern const char kSuiteRecordKey[];
extern const char kSuiteAppPathValue[];
// The value is read into a buffer of this many bytes; a longer one is not used.
constexpr std::size_t kSuitePathCapacity = 256;

// Named mutexes: the first exists while the suite runs, the second while it updates itself.
extern const char kSuiteRunningMutex[];
extern const char kSuiteUpdatingMutex[];
// The title of the suite's main window, which takes the commands.
extern const char kSuiteWindowTitle[];

extern const char kShowCommand[];  // "_SHOW_"

// Captions of "BtnQuomAssis" and the sentences about the suite.
extern const char kDownloadSuiteCaption[];  // "下载quom手机助手"
extern const char kOpenSuiteCaption[];      // "打开quom手机助手"
extern const char kSuiteUpdatingText[];
extern const char kAskDownloadText[];
extern const char kAskDownloadCaption[];
extern const char kNoDownloadHostTip[];

// The suite's program from the raw value of "Inno Setup: App Path": its type (1 REG_SZ,
// 2 REG_EXPAND_SZ, which is not expanded) and its `size` stored bytes. "" when the value
// has another type, is longer than kSuitePathCapacity, does not end in a zero byte or
// names no folder: then the suite counts as not installed.
std::string SuiteExeFromRecord(unsigned long type, const char* data, std::size_t size);

// "_SEARCH_APK_" + packageName, or "" when the name is not a valid package name (the
// suite then gets nothing).
std::string SearchApkCommand(const std::string& packageName);

// The download host, "host" or "host:port": the environment's QUOM_DOWNLOAD_HOST when it
// is set and not empty, else the build's default. Not a host (or no setting): "".
std::string DownloadHostSetting(const char* environmentValue, const char* builtInDefault);
// DownloadHostSetting with the real environment and the default chosen when building.
std::string DownloadHost();
// "http://HOST/download.php?v=apkinstaller&sel_type=1".
std::string DownloadPageUrl(const std::string& host);
