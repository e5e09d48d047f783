// The companion suite from the main window: the installation record in the real
// (Wine) registry, a stand-in suite process that records what reaches it, the
// message boxes, and the download page opened through Wine's browser launcher.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "message_box_answerer.h"
#include "suite_text.h"
#include "test_env.h"
#include "test_registry.h"
#include "test_window.h"

namespace {

const char kRecordKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{ZRK_PAXLOR}_is1";
const char kAppPath[] = "Inno Setup: App Path";
const char kBrowserKey[] = "Software\\Wine\\WineBrowser";
const char kPageUrl[] = "http://127.0.0.1:9/download.php?v=apkinstaller&sel_type=1";

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream file(path, std::ios::binary);
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// Waits (a minute at most) until the file holds `count` lines; returns them.
std::vector<std::string> WaitForLines(const std::string& path, size_t count) {
    for (int i = 0; i < 600 && Lines(path).size() < count; ++i) Sleep(100);
    return Lines(path);
}

BOOL CALLBACK FindWindowOfProcess(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<std::pair<DWORD, HWND>*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char title[64] = {};
    GetWindowTextA(window, title, sizeof title);
    if (process != search->first || std::string(title) != "quom手机助手") return TRUE;
    search->second = window;
    return FALSE;
}

// A stand-in suite started by the test ("--serve" or "--update"), ended with the test.
class RunningStandIn {
public:
    RunningStandIn(const std::string& program, const char* mode) {
        std::string line = "\"" + program + "\" " + mode;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        started_ = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &process_) != FALSE;
    }
    ~RunningStandIn() {
        if (!started_) return;
        TerminateProcess(process_.hProcess, 0);
        WaitForSingleObject(process_.hProcess, INFINITE);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    // Waits (a minute at most) until the suite's window is up.
    bool WaitForWindow() const {
        for (int i = 0; started_ && i < 600; ++i) {
            std::pair<DWORD, HWND> search = {process_.dwProcessId, nullptr};
            EnumWindows(FindWindowOfProcess, reinterpret_cast<LPARAM>(&search));
            if (search.second) return true;
            Sleep(100);
        }
        return false;
    }
    // Waits until the named mutex exists.
    bool WaitForMutex(const char* name) const {
        for (int i = 0; started_ && i < 600; ++i) {
            HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name);
            if (mutex) {
                CloseHandle(mutex);
                return true;
            }
            Sleep(100);
        }
        return false;
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION process_ = {};
};

class CompanionSuite : public ::testing::Test {
protected:
    void SetUp() override {
        if (!MayWrite(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion"))
            GTEST_SKIP() << "the installation record needs a writable HKEY_LOCAL_MACHINE";
        savedRecord_ = std::make_unique<SavedKey>(HKEY_LOCAL_MACHINE, kRecordKey);
        savedBrowser_ = std::make_unique<SavedKey>(HKEY_CURRENT_USER, kBrowserKey);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kRecordKey);
        window_ = &SharedWindow();
        window_->dialog->apkInfo->packageName = "com.example.app";
    }
    void TearDown() override {
        _putenv("QUOM_DOWNLOAD_HOST=");
        savedRecord_.reset();
        savedBrowser_.reset();
    }

    // The stand-in installed as the suite in `folder`; returns the suite's program.
    std::string InstallSuite(const std::string& folder) {
        std::string program = folder + "\\quom手机助手.exe";
        CopyFileA(testenv::NativePath(testenv::Var("QUOM_SUITE_STANDIN")).c_str(), program.c_str(),
                  FALSE);
        WriteTextValue(HKEY_LOCAL_MACHINE, kRecordKey, kAppPath, folder);
        return program;
    }

    std::vector<std::string> StandInLog(const std::string& folder) const {
        return Lines(folder + "\\standin.log");
    }

    TestWindow* window_ = nullptr;

private:
    std::unique_ptr<SavedKey> savedRecord_;
    std::unique_ptr<SavedKey> savedBrowser_;
};

}  // namespace

TEST_F(CompanionSuite, Caption_FollowsTheInstallationRecord) {
    const std::string folder = testenv::ScratchDir("suite_caption");
    struct Case {
        const char* what;
        DWORD type;  // REG_NONE: no record
        const char* caption;
        std::string exe;
    };
    const Case cases[] = {
        {"no record", REG_NONE, "下载quom手机助手", ""},
        {"installed", REG_SZ, "打开quom手机助手", folder + "\\quom手机助手.exe"},
        {"value of another type", REG_BINARY, "下载quom手机助手", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kRecordKey);
        if (c.type == REG_SZ) WriteTextValue(HKEY_LOCAL_MACHINE, kRecordKey, kAppPath, folder);
        if (c.type == REG_BINARY) {
            WriteTextValue(HKEY_LOCAL_MACHINE, kRecordKey, "unused", "");
            HKEY key;
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRecordKey, 0, KEY_SET_VALUE, &key);
            RegSetValueExA(key, kAppPath, 0, REG_BINARY,
                           reinterpret_cast<const BYTE*>(folder.c_str()),
                           static_cast<DWORD>(folder.size() + 1));
            RegCloseKey(key);
        }
        size_t from = window_->skin.calls.size();
        window_->dialog->ReadSuitePath();
        EXPECT_EQ(window_->LastText("BtnQuomAssis", from), c.caption);
        EXPECT_EQ(window_->dialog->suiteExePath, c.exe);
    }
}

TEST_F(CompanionSuite, Running_TakesTheShowAndSearchCommands) {
    const std::string folder = testenv::ScratchDir("suite_running");
    RunningStandIn suite(InstallSuite(folder), "--serve");
    ASSERT_TRUE(suite.WaitForWindow());

    window_->Click("BtnQuomAssis");
    window_->Click("StaSearchApk");
    // Names that are not package names, and no name, send nothing.
    for (const char* name : {"com.x;calc", "com.example app", ""}) {
        window_->dialog->apkInfo->packageName = name;
        window_->Click("StaSearchApk");
    }

    // cbData counts the command without its terminating zero.
    std::vector<std::string> expected = {
        "copydata\t0\t6\t" + Hex("_SHOW_"),
        "copydata\t0\t27\t" + Hex("_SEARCH_APK_com.example.app"),
    };
    EXPECT_EQ(StandInLog(folder), expected);
    EXPECT_EQ(window_->LastText("BtnQuomAssis"), "打开quom手机助手");
}

TEST_F(CompanionSuite, Updating_BothEntriesSayItAndSendNothing) {
    const std::string folder = testenv::ScratchDir("suite_updating");
    RunningStandIn updating(InstallSuite(folder), "--update");
    ASSERT_TRUE(updating.WaitForMutex("ZRK_DeviceSuite_OnlineUpdate_Mutex"));

    for (const char* entry : {"BtnQuomAssis", "StaSearchApk"}) {
        SCOPED_TRACE(entry);
        MessageBoxAnswerer box(ProgramName(), IDOK);
        window_->Click(entry);  // returns once the box is answered
        EXPECT_TRUE(box.Answered());
        EXPECT_EQ(box.Text(), "检测到您的quom手机助手正在升级，暂时不能搜索应用。");
    }
    EXPECT_TRUE(StandInLog(folder).empty());
}

TEST_F(CompanionSuite, NotRunning_StartsTheSuiteAtItsPath) {
    // The folder has a blank, and a program waits at the blank: it must not be the one
    // that starts.
    const std::string parent = testenv::ScratchDir("suite_start");
    const std::string folder = parent + "\\suite home";
    CreateDirectoryA(folder.c_str(), nullptr);
    CopyFileA(testenv::NativePath(testenv::Var("QUOM_SUITE_STANDIN")).c_str(),
              (parent + "\\suite.exe").c_str(), FALSE);
    const std::string program = InstallSuite(folder);

    struct Case {
        const char* entry;
        std::string commandLine;
    };
    const Case cases[] = {
        {"BtnQuomAssis", program},  // the path alone, unquoted
        {"StaSearchApk", "_SEARCH_APK_com.example.app"},
    };
    size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        window_->Click(c.entry);
        ++count;
        // Until the suite, or the program at the blank, has recorded its start.
        for (int i = 0; i < 600 && StandInLog(folder).size() < count && StandInLog(parent).empty();
             ++i)
            Sleep(100);
        ASSERT_EQ(StandInLog(parent), std::vector<std::string>{});
        std::vector<std::string> log = StandInLog(folder);
        ASSERT_EQ(log.size(), count);
        EXPECT_EQ(log.back(), "start\t" + program + "\t" + c.commandLine);
    }
}

TEST_F(CompanionSuite, NotInstalled_OpensTheDownloadPage) {
    // Wine's browser launcher runs the recorder named by the test's build.
    WriteTextValue(HKEY_CURRENT_USER, kBrowserKey, "Browsers", testenv::Var("QUOM_URL_RECORDER"));
    const std::string record = testenv::NativePath(testenv::Var("QUOM_URL_RECORD"));
    DeleteFileA(record.c_str());
    _putenv("QUOM_DOWNLOAD_HOST=127.0.0.1:9");

    // The button opens the page at once.
    window_->Click("BtnQuomAssis");
    EXPECT_EQ(window_->LastText("BtnQuomAssis"), "下载quom手机助手");
    EXPECT_EQ(WaitForLines(record, 1), std::vector<std::string>{kPageUrl});

    // The search entry asks first; only OK opens it.
    for (int button : {IDCANCEL, IDOK}) {
        MessageBoxAnswerer box("quomAPK安装器", button);
        window_->Click("StaSearchApk");
        EXPECT_TRUE(box.Answered());
        EXPECT_EQ(box.Text(), "您还没安装quom手机助手，是否下载？");
    }
    EXPECT_EQ(WaitForLines(record, 2), std::vector<std::string>(2, kPageUrl));
}

TEST_F(CompanionSuite, NoDownloadHost_SaysSoInsteadOfOpening) {
    _putenv("QUOM_DOWNLOAD_HOST=");
    if (!DownloadHost().empty()) GTEST_SKIP() << "this build has a download host";
    size_t from = window_->skin.calls.size();
    window_->Click("BtnQuomAssis");
    EXPECT_EQ(window_->LastText("StaRuntTips", from),
              "未设置quom手机助手的下载地址，无法打开下载页面");
}
