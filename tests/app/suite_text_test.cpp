// The companion suite's texts: the folder from its installation record, the
// commands sent to it and the download page. Both builds.
#include "suite_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr unsigned long kRegSz = 1;
constexpr unsigned long kRegExpandSz = 2;
constexpr unsigned long kRegBinary = 3;
constexpr unsigned long kRegDword = 4;

std::string Exe(unsigned long type, const std::string& stored) {
    return SuiteExeFromRecord(type, stored.data(), stored.size());
}

}  // namespace

TEST(SuiteRecord, ExePath_FromTheStoredValue) {
    const std::string folder = "C:\\Program Files\\quom";
    EXPECT_EQ(Exe(kRegSz, folder + '\0'), folder + "\\quom手机助手.exe");
    // An expandable value is taken as it is stored.
    EXPECT_EQ(Exe(kRegExpandSz, std::string("%ProgramFiles%\\quom") + '\0'),
              "%ProgramFiles%\\quom\\quom手机助手.exe");
    // Text after an embedded zero is not part of the folder.
    EXPECT_EQ(Exe(kRegSz, std::string("C:\\a\0junk\0", 10)), "C:\\a\\quom手机助手.exe");
    // The whole buffer may be used, terminating zero included.
    std::string longest(kSuitePathCapacity - 1, 'x');
    EXPECT_EQ(Exe(kRegSz, longest + '\0'), longest + "\\quom手机助手.exe");
}

TEST(SuiteRecord, ExePath_EmptyForUnusableValues) {
    struct Case {
        const char* what;
        unsigned long type;
        std::string stored;
    };
    const Case cases[] = {
        {"binary", kRegBinary, std::string("C:\\quom") + '\0'},
        {"dword", kRegDword, std::string("\1\0\0\0", 4)},
        {"no terminating zero", kRegSz, "C:\\quom"},
        {"longer than the buffer", kRegSz, std::string(kSuitePathCapacity, 'x') + '\0'},
        {"empty text", kRegSz, std::string(1, '\0')},
        {"no bytes", kRegSz, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Exe(c.type, c.stored), "") << c.what;
    EXPECT_EQ(SuiteExeFromRecord(kRegSz, nullptr, 4), "");
}

TEST(SuiteCommand, Texts_AndTheirLengths) {
    EXPECT_EQ(std::strlen(kShowCommand), 6u);
    std::string search = SearchApkCommand("com.example.app");
    EXPECT_EQ(search, "_SEARCH_APK_com.example.app");
    EXPECT_EQ(search.size(), 27u);
}

TEST(SuiteCommand, SearchApk_NothingForNamesThatAreNoPackage) {
    for (const char* name : {"", "com", "com.example app", "com.x;calc", "1com.example",
                             "com..example", "com.example\r\n_SHOW_"}) {
        EXPECT_EQ(SearchApkCommand(name), "") << name;
    }
}

TEST(DownloadPage, HostSetting_EnvironmentFirstThenBuildDefault) {
    EXPECT_EQ(DownloadHostSetting("127.0.0.1:8080", "dl.example.com"), "127.0.0.1:8080");
    EXPECT_EQ(DownloadHostSetting("", "dl.example.com"), "dl.example.com");
    EXPECT_EQ(DownloadHostSetting(nullptr, "dl.example.com"), "dl.example.com");
    EXPECT_EQ(DownloadHostSetting(nullptr, ""), "");
    // Not a host: no page rather than some other address.
    EXPECT_EQ(DownloadHostSetting("http://dl.example.com/", ""), "");
    EXPECT_EQ(DownloadHostSetting("dl.example.com/x?y", ""), "");
}

TEST(DownloadPage, Url_PathAndQuery) {
    EXPECT_EQ(DownloadPageUrl("dl.example.com"),
              "http://dl.example.com/download.php?v=apkinstaller&sel_type=1");
}
