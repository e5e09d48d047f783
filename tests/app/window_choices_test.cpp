// The window's choices against a recording skin, where the real program cannot be
// brought: an install click with no current phone, the phone popup while the
// phone list is locked, the install-location items. Needs a display (Xvfb).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_window.h"
#include "test_window.h"

namespace {

std::vector<std::string> Since(const TestWindow& f, size_t from) {
    return std::vector<std::string>(f.skin.calls.begin() + from, f.skin.calls.end());
}

TEST(InstallClick, WithoutPhone_TipsWithLinkAndStartsNothing) {
    TestWindow& f = SharedWindow();
    f.dialog->apkFile = "Z:\\nowhere\\some.apk";
    size_t from = f.skin.calls.size();
    f.Click("BtnInstall");
    PumpMessages();
    std::vector<std::string> expected = {
        "SetText StaRuntTips 没找到设备，请连接手机并下载安装手机驱动:",
        "SetVisible StaTips_Url -1"};
    EXPECT_EQ(Since(f, from), expected);
    EXPECT_EQ(f.dialog->busy, 0);
    f.dialog->apkFile.clear();
}

TEST(PhonePopup, ListLocked_DoesNotOpen) {
    TestWindow& f = SharedWindow();
    ASSERT_TRUE(f.dialog->apkInfo->TryTakeLock());
    size_t from = f.skin.calls.size();
    f.Click("StaSelDev");
    f.dialog->apkInfo->ReleaseLock();
    EXPECT_TRUE(f.skin.Matching("PopupAt", from).empty());

    from = f.skin.calls.size();
    f.Click("StaDev2Install");  // free again: opens below the phone line
    EXPECT_EQ(f.skin.Matching("PopupAt", from).size(), 1u);
    // No phone listed: only the entry that connects one on the network.
    const auto items = f.skin.Matching("AddMenuItem", from);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NE(items[0].find(" 1003 "), std::string::npos);
}

TEST(LocationPopup, Items_SetLocationAndText) {
    TestWindow& f = SharedWindow();
    size_t from = f.skin.calls.size();
    SendMessageA(f.dialog->hwnd(), UM_MENU_ITEM, 1002, 0);
    EXPECT_EQ(f.dialog->installToSdCard, 1);
    SendMessageA(f.dialog->hwnd(), UM_MENU_ITEM, 1001, 0);
    EXPECT_EQ(f.dialog->installToSdCard, 0);
    std::vector<std::string> expected = {"SetText StaInstallLoc SD卡",
                                         "SetText StaInstallLoc 手机"};
    EXPECT_EQ(Since(f, from), expected);

    // Both clickable texts open the location popup, just below the location line
    // (the recording skin puts every control's corner at client point 10,20).
    POINT corner = {10, 20};
    ClientToScreen(f.dialog->hwnd(), &corner);
    std::string at =
        "PopupAt PopSelLoc 1 " + std::to_string(corner.x - 3) + "," + std::to_string(corner.y + 3);
    from = f.skin.calls.size();
    f.Click("StaInstallLoc");
    f.Click("StaSelLoc");
    EXPECT_EQ(f.skin.Matching("PopupAt", from), (std::vector<std::string>{at, at}));
}

}  // namespace

TEST(JobThread, BackToBackJobs_EachRunsTheKindItWasStartedWith) {
    TestWindow& f = SharedWindow();
    _putenv("ANDROID_ADB_SERVER_PORT=1");  // no server, and none can be started here
    const size_t from = f.skin.calls.size();
    f.dialog->StartJob(JOB_FIND_PHONE);
    f.dialog->StartJob(JOB_INSTALL);
    // The search ends on "无匹配设备"; the install (no phone chosen) on the idle state.
    auto searches = [&] { return f.skin.Matching("SetText StaDev2Install 无匹配设备", from); };
    const DWORD deadline = GetTickCount() + 20000;
    while (searches().empty() && GetTickCount() < deadline) {
        PumpMessages();
        Sleep(10);
    }
    for (int i = 0; i < 50; ++i) {  // let a second search, if any, show itself
        PumpMessages();
        Sleep(10);
    }
    EXPECT_EQ(searches().size(), 1u) << "exactly one phone search ran";
    EXPECT_EQ(f.dialog->busy, 0);
}
