// The main window's logic against a recording skin: creation steps, tips,
// busy state and click dispatch. Needs a display (run under Xvfb).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_window.h"
#include "test_window.h"

namespace {

void CALLBACK CloseAboutBoxSoon(HWND, UINT, UINT_PTR, DWORD) {
    TestWindow& f = SharedWindow();
    KillTimer(f.dialog->hwnd(), 1);
    HWND about = f.skin.attached["DuiAboutUs"];
    PostMessageA(about, WM_KEYDOWN, VK_ESCAPE, 0);  // dropped: the box stays
    PostMessageA(about, UM_CONTROL_CLICKED, reinterpret_cast<WPARAM>(f.skin.Ref("btn_Close")), 0);
}

}  // namespace

TEST(MainWindow, Creation_BindsControlsInOrderWithInitialStates) {
    TestWindow& f = SharedWindow();
    ASSERT_NE(f.dialog->hwnd(), nullptr);
    std::vector<std::string> expected = {
        "AttachWindow DuiQuomInstallerMain",
        "FindControl Btn_Aboutus",
        "FindControl Btn_MainClose",
        "FindControl StaSearchApk",
        "SetVisible StaSearchApk 0",
        "FindControl StaInstallLoc",
        "FindControl StaSelLoc",
        "FindControl StaAllPermission",
        "FindControl StaDev2Install",
        "FindControl StaSelDev",
        "FindControl BtnRefreshDev",
        "FindControl BtnSelApk",
        "FindControl BtnInstall",
        "SetEnabled BtnInstall 0",
        "FindControl BtnQuomAssis",
        "FindControl CheckDefaultInstaller",
        "FindControl StaRuntTips",
        "FindControl StaTips_Url",
        "FindControl StaName",
        "FindControl StaVersion",
        "FindControl StaSize",
        "FindControl Sta_apkIcon",
        "FindControl Logo_apkIco",
        "SetVisible Logo_apkIco 0",
        "FindControl ListPermission",
        "FindControl PopSelLoc",
        "AttachPopup PopSelLoc DuiQuomInstallerMain",
        "FindControl PopSelDev",
        "AttachPopup PopSelDev DuiQuomInstallerMain",
    };
    ASSERT_GE(f.skin.calls.size(), expected.size());
    std::vector<std::string> head(f.skin.calls.begin(), f.skin.calls.begin() + expected.size());
    EXPECT_EQ(head, expected);

    // No aapt.exe or adb.exe beside this test: both checks tip, with the link, and no search.
    auto tips = f.skin.Matching("SetText StaRuntTips");
    ASSERT_EQ(tips.size(), 2u);
    EXPECT_EQ(tips[0], "SetText StaRuntTips 数据损坏，请到手机助手官网重新下载安装器:");
    EXPECT_TRUE(f.skin.Matching("SetText StaDev2Install").empty());
    EXPECT_EQ(f.skin.Matching("SetVisible StaTips_Url").back(), "SetVisible StaTips_Url -1");
}

TEST(MainWindow, ShowTip_ShowsAndHidesTheLink) {
    TestWindow& f = SharedWindow();
    size_t from = f.skin.calls.size();
    f.dialog->ShowTip("有链接", true);
    f.dialog->ShowTip("无链接", false);
    std::vector<std::string> expected = {
        "SetText StaRuntTips 有链接", "SetVisible StaTips_Url -1",
        "SetText StaRuntTips 无链接", "SetVisible StaTips_Url 0"};
    EXPECT_EQ(std::vector<std::string>(f.skin.calls.begin() + from, f.skin.calls.end()), expected);
}

TEST(MainWindow, SetBusy_WithoutPhonesChangesNoButton) {
    TestWindow& f = SharedWindow();
    size_t from = f.skin.calls.size();
    SendMessageA(f.dialog->hwnd(), UM_SET_BUSY, 1, 0);
    EXPECT_EQ(f.dialog->busy, 1);
    SendMessageA(f.dialog->hwnd(), UM_SET_BUSY, 0, 0);
    EXPECT_EQ(f.dialog->busy, 0);
    EXPECT_EQ(f.skin.calls.size(), from);
}

TEST(MainWindow, EscapeAndEnter_AreDropped) {
    TestWindow& f = SharedWindow();
    for (WPARAM key : {WPARAM(VK_ESCAPE), WPARAM(VK_RETURN)}) {
        MSG msg = {f.dialog->hwnd(), WM_KEYDOWN, key, 0, 0, {0, 0}};
        EXPECT_TRUE(IsDroppedDialogKey(msg));
    }
    // Even the commands the dialog manager would make of them change nothing.
    SendMessageA(f.dialog->hwnd(), WM_COMMAND, IDCANCEL, 0);
    SendMessageA(f.dialog->hwnd(), WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(f.dialog->running());
    EXPECT_TRUE(IsWindow(f.dialog->hwnd()));
}

TEST(MainWindow, Clicks_DispatchByControl) {
    TestWindow& f = SharedWindow();
    HWND hwnd = f.dialog->hwnd();
    auto click = [&](const char* name) {
        SendMessageA(hwnd, UM_CONTROL_CLICKED, reinterpret_cast<WPARAM>(f.skin.Ref(name)), 0);
    };

    size_t from = f.skin.calls.size();
    click("BtnRefreshDev");
    EXPECT_EQ(f.skin.Matching("SetText StaDev2Install", from),
              std::vector<std::string>{"SetText StaDev2Install 查找设备中"});

    from = f.skin.calls.size();
    click("NotAControl");
    SendMessageA(hwnd, UM_CONTROL_CLICKED, 0, 0);
    EXPECT_EQ(f.skin.calls.size(), from);

    // The about box binds its own skin window; its close button ends it.
    from = f.skin.calls.size();
    SetTimer(hwnd, 1, 50, CloseAboutBoxSoon);
    click("Btn_Aboutus");  // returns when the box has closed
    EXPECT_EQ(f.skin.Matching("AttachWindow", from),
              std::vector<std::string>{"AttachWindow DuiAboutUs"});
    EXPECT_EQ(f.skin.Matching("FindControl btn_Close", from).size(), 1u);

    click("Btn_MainClose");
    EXPECT_FALSE(f.dialog->running());
}
