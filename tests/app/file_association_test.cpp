// The default-installer setting and the association of ".apk" and the bundle
// extensions (".apks", ".xapk", ".apkm"), in the real (Wine)
// registry, through the main window and its checkbox. Every key a test touches is
// saved first and put back afterwards.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "test_registry.h"
#include "test_window.h"

namespace {

const char kSettingKey[] = "SOFTWARE\\ZRK\\quomAPKInstaller";
const char kSetting[] = "bAPKInstaller";
const char kClassKey[] = "SOFTWARE\\Classes\\quomAPKFile";
const char kExtensionKey[] = "SOFTWARE\\Classes\\.apk";
const char kExplorerKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.apk";
// Every extension the program opens, under the same class.
const char* const kExtensionKeys[] = {kExtensionKey, "SOFTWARE\\Classes\\.apks",
                                      "SOFTWARE\\Classes\\.xapk", "SOFTWARE\\Classes\\.apkm"};
const char* const kExplorerKeys[] = {
    kExplorerKey, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.apks",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.xapk",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.apkm"};
const char kMuiCacheKey[] = "SOFTWARE\\Microsoft\\Windows\\ShellNoRoam\\MUICache";

// The class roots this process may write: the machine-wide one only with the rights.
std::vector<HKEY> WritableRoots() {
    std::vector<HKEY> roots = {HKEY_CURRENT_USER};
    if (MayWrite(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes")) roots.push_back(HKEY_LOCAL_MACHINE);
    return roots;
}

const char* RootName(HKEY root) { return root == HKEY_CURRENT_USER ? "HKCU" : "HKLM"; }

class DefaultInstaller : public ::testing::Test {
protected:
    void SetUp() override {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            saved_.push_back(std::make_unique<SavedKey>(root, kClassKey));
            for (const char* key : kExtensionKeys)
                saved_.push_back(std::make_unique<SavedKey>(root, key));
        }
        for (const char* key : {kSettingKey, kMuiCacheKey})
            saved_.push_back(std::make_unique<SavedKey>(HKEY_CURRENT_USER, key));
        for (const char* key : kExplorerKeys)
            saved_.push_back(std::make_unique<SavedKey>(HKEY_CURRENT_USER, key));
        window_ = &SharedWindow();
    }
    void TearDown() override { saved_.clear(); }

    // The user's click on the checkbox, which the skin has just set to `checked`.
    void ClickCheckbox(int checked) {
        window_->skin.checkedState = checked;
        window_->Click("CheckDefaultInstaller");
    }

    StoredValue Setting() const {
        return ReadStoredValue(HKEY_CURRENT_USER, kSettingKey, kSetting);
    }

    std::string LastCheckedState(size_t from) const {
        auto states = window_->skin.Matching("SetChecked CheckDefaultInstaller ", from);
        return states.empty() ? "none" : states.back().substr(states.back().rfind(' ') + 1);
    }

    // Nothing of the association left under either root.
    void ExpectNoAssociation() const {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            EXPECT_FALSE(KeyExists(root, kClassKey)) << RootName(root);
            for (const char* key : kExtensionKeys)
                EXPECT_FALSE(KeyExists(root, key)) << RootName(root) << " " << key;
        }
        for (const char* key : kExplorerKeys)
            EXPECT_FALSE(ReadStoredValue(HKEY_CURRENT_USER, key, "Progid").found) << key;
    }

    void RemoveAssociationKeys() const {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            DeleteKeyTree(root, kClassKey);
            for (const char* key : kExtensionKeys) DeleteKeyTree(root, key);
        }
        for (const char* key : kExplorerKeys) DeleteKeyTree(HKEY_CURRENT_USER, key);
    }

    TestWindow* window_ = nullptr;

private:
    std::vector<std::unique_ptr<SavedKey>> saved_;
};

void ExpectText(HKEY root, const std::string& key, const char* name, const std::string& text) {
    StoredValue value = ReadStoredValue(root, key, name);
    SCOPED_TRACE(std::string(RootName(root)) + "\\" + key);
    ASSERT_TRUE(value.found);
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(value.data, text);  // the byte count equals the text's: no terminating zero
    // Kept as UTF-16 without a terminator: two bytes per character read back.
    EXPECT_EQ(StoredWideSize(root, key, name),
              2 * static_cast<DWORD>(MultiByteToWideChar(
                      CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0)));
}

}  // namespace

TEST_F(DefaultInstaller, Start_WithoutAStoredDwordStoresOneAndWritesNoAssociation) {
    struct Case {
        const char* what;
        void (*prepare)();
    };
    const Case cases[] = {
        {"first run, no key", [] { DeleteKeyTree(HKEY_CURRENT_USER, kSettingKey); }},
        {"key without the value",
         [] {
             DeleteKeyTree(HKEY_CURRENT_USER, kSettingKey);
             WriteTextValue(HKEY_CURRENT_USER, kSettingKey, "other", "x");
         }},
        {"value of another type",
         [] {
             DeleteKeyTree(HKEY_CURRENT_USER, kSettingKey);
             WriteTextValue(HKEY_CURRENT_USER, kSettingKey, kSetting, "0");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveAssociationKeys();
        c.prepare();
        size_t from = window_->skin.calls.size();
        window_->dialog->ApplyDefaultInstallerSetting();
        StoredValue setting = Setting();
        ASSERT_TRUE(setting.found);
        EXPECT_EQ(setting.type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(setting.data, std::string("\1\0\0\0", 4));
        EXPECT_EQ(LastCheckedState(from), "1");
        ExpectNoAssociation();
    }
}

TEST_F(DefaultInstaller, Check_WritesTheAssociationUnderEveryWritableRoot) {
    WriteDwordValue(HKEY_CURRENT_USER, kSettingKey, kSetting, 0);
    DeleteKeyTree(HKEY_CURRENT_USER, kMuiCacheKey);
    ClickCheckbox(1);

    EXPECT_EQ(Setting().data, std::string("\1\0\0\0", 4));
    const std::string program = ProgramFile();
    const std::string classKey = kClassKey;
    for (HKEY root : WritableRoots()) {
        ExpectText(root, classKey, nullptr, "Android安装程序");
        ExpectText(root, classKey + "\\shell\\open\\command", nullptr, "\"" + program + "\" %1");
        ExpectText(root, classKey + "\\DefaultIcon", nullptr, program + ",0");
        ExpectText(root, classKey + "\\shell\\open", nullptr, "用quomAPK安装器打开");
        for (const char* key : kExtensionKeys) ExpectText(root, key, nullptr, "quomAPKFile");
    }
    for (const char* key : kExplorerKeys)
        ExpectText(HKEY_CURRENT_USER, key, "Progid", "quomAPKFile");
    // The shell's name cache is written only where it exists.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kMuiCacheKey));
}

TEST_F(DefaultInstaller, Check_NamesTheProgramInAnExistingMuiCache) {
    WriteTextValue(HKEY_CURRENT_USER, kMuiCacheKey, "C:\\other.exe", "other");
    ClickCheckbox(1);
    ExpectText(HKEY_CURRENT_USER, kMuiCacheKey, ProgramFile().c_str(), "quomAPK安装器");
    EXPECT_EQ(ReadStoredValue(HKEY_CURRENT_USER, kMuiCacheKey, "C:\\other.exe").data,
              std::string("other", 6));
}

TEST_F(DefaultInstaller, Uncheck_RemovesTheClassTheExtensionAndProgid) {
    ClickCheckbox(1);
    const std::string classKey = kClassKey;
    // Deeper keys below the class go with it.
    for (HKEY root : WritableRoots())
        WriteTextValue(root, classKey + "\\shell\\print\\command", nullptr, "print %1");

    ClickCheckbox(0);
    EXPECT_EQ(Setting().data, std::string("\0\0\0\0", 4));
    ExpectNoAssociation();
}

TEST_F(DefaultInstaller, Uncheck_LeavesWhatOtherProgramsWrote) {
    // ".apk" now opened by another program: its registration stays whole.
    ClickCheckbox(1);
    WriteTextValue(HKEY_CURRENT_USER, kExtensionKey, nullptr, "OtherApp.apk");
    WriteTextValue(HKEY_CURRENT_USER, kExplorerKey, "Progid", "OtherApp.apk");
    ClickCheckbox(0);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClassKey));
    EXPECT_EQ(ReadStoredValue(HKEY_CURRENT_USER, kExtensionKey, nullptr).data,
              std::string("OtherApp.apk", 13));
    EXPECT_EQ(ReadStoredValue(HKEY_CURRENT_USER, kExplorerKey, "Progid").data,
              std::string("OtherApp.apk", 13));

    // ".apk" still ours, with another program's entry beside: only our value goes.
    ClickCheckbox(1);
    const std::string openWith = std::string(kExtensionKey) + "\\OpenWithProgids";
    WriteTextValue(HKEY_CURRENT_USER, openWith, "OtherApp.apk", "");
    ClickCheckbox(0);
    EXPECT_FALSE(ReadStoredValue(HKEY_CURRENT_USER, kExtensionKey, nullptr).found);
    EXPECT_TRUE(ReadStoredValue(HKEY_CURRENT_USER, openWith, "OtherApp.apk").found);
    EXPECT_FALSE(ReadStoredValue(HKEY_CURRENT_USER, kExplorerKey, "Progid").found);
}

TEST_F(DefaultInstaller, StartWithZero_RemovesTheAssociationAgain) {
    ClickCheckbox(1);
    ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, kClassKey));
    WriteDwordValue(HKEY_CURRENT_USER, kSettingKey, kSetting, 0);

    size_t from = window_->skin.calls.size();
    window_->dialog->ApplyDefaultInstallerSetting();
    EXPECT_EQ(Setting().data, std::string("\0\0\0\0", 4));
    EXPECT_EQ(LastCheckedState(from), "0");
    ExpectNoAssociation();
}
