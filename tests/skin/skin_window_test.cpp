// The skin on real windows under Wine on an X server: opening the files, finding
// controls, each operation as the trace and the screen show it, real mouse clicks,
// popups and a long list.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "skin.h"
#include "skin_host_win32.h"
#include "skin_paint_win32.h"
#include "skin_screen_win32.h"
#include "test_env.h"

namespace {

// Colours of the shipped skin (quomApkInstaller.skn).
constexpr std::uint32_t kAccent = 0x2F7BF5;
constexpr std::uint32_t kAccentMuted = 0xB7CDF3;

// Every control the main window must expose. The attach test checks that each one is found and has
// a Rect line in the trace.
const char* const kMainControls[] = {
    "Btn_Aboutus",
    "Btn_MainClose",
    "StaSearchApk",
    "StaInstallLoc",
    "StaSelLoc",
    "StaAllPermission",
    "StaDev2Install",
    "StaSelDev",
    "BtnRefreshDev",
    "BtnSelApk",
    "BtnInstall",
    "BtnQuomAssis",
    "CheckDefaultInstaller",
    "StaRuntTips",
    "StaTips_Url",
    "StaName",
    "StaVersion",
    "StaSize",
    "Sta_apkIcon",
    "Logo_apkIco",
    "ListPermission",
    "PopSelLoc",
    "PopSelDev",
    "UifPermissionRisk",
    "UifPermission",
};

// A rectangle in client pixels, as parsed from a trace Rect line; all zeros when nothing was
// parsed.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

// The skin is opened once per suite with tracing on, and one host window serves every test. SetUp
// attaches the main window again for each test, and a fresh attach drops the references from the
// previous one (see the stale-reference test). A SkinRef must therefore not be kept from one test
// to the next.
class SkinWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tracePath_ = new std::string(testenv::ScratchDir("skin_window") + "\\trace.txt");
        // The variable is set only around OpenSkinA and cleared straight after, so the suite's
        // skin traces while skins opened later, as in the SkinOpen test, are opened without it.
        SetEnvironmentVariableA("QUOM_SKIN_TRACE", tracePath_->c_str());
        skin_ = OpenSkinA("quomApkInstaller.dui", "quomApkInstaller.skn", 0, 0, 0);
        SetEnvironmentVariableA("QUOM_SKIN_TRACE", nullptr);
        // One window for all tests (Wine takes seconds to destroy a window without a
        // window manager); each test attaches the skin afresh.
        host_ = new HostWindow(0, 0);
    }
    // The host window is destroyed before the skin it is attached to is closed.
    static void TearDownTestSuite() {
        delete host_;
        CloseSkin(skin_);
        delete tracePath_;
    }

    void SetUp() override {
        ASSERT_NE(skin_, nullptr);
        // Re-attaching resizes the host to the main window's size and gives a new root for this
        // test.
        root_ = skin_->AttachWindow("DuiQuomInstallerMain", host_->hwnd());
        ASSERT_NE(root_, nullptr);
        // The pointer is parked away from the window and the queue is pumped before received() is
        // cleared. Hover messages and notifications left from earlier tests or from the attach
        // therefore cannot show up as this test's notifications.
        screen::MoveTo(700, 500);  // away from the window: nothing hovered
        HostWindow::Pump();
        host_->received().clear();
    }

    SkinRef Find(const char* name) {
        // Any kind, searched at every depth below this test's root.
        return skin_->FindControl(kSkinAnyKind, name, root_, kSkinTrue);
    }

    static std::string Trace() {
        std::ifstream in(*tracePath_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The trailing newline keeps a line that is still being written from matching.
    static bool Traced(const std::string& line) {
        return Trace().find(line + "\n") != std::string::npos;
    }
    // The last rectangle traced for a control, in client pixels.
    static Box RectOf(const std::string& name) {
        std::istringstream lines(Trace());
        std::string line;
        Box box;
        const std::string prefix = name + "\tRect\t";
        while (std::getline(lines, line)) {
            // rfind from position 0 only matches at the start, so this is a starts-with test.
            if (line.rfind(prefix, 0) != 0) continue;
            std::sscanf(line.c_str() + prefix.size(), "%d,%d,%d,%d", &box.x, &box.y, &box.w,
                        &box.h);
        }
        return box;
    }
    // Clicks the centre of a control, then the about button as a marker, and returns
    // what arrived before the marker's notification (so "nothing" needs no waiting).
    std::vector<Notification> ClickOn(const char* name) {
        // Clicks post the control's reference as wParam, so the about button's reference
        // identifies the marker's notification. Clicks arrive in order, so once the marker is in,
        // anything from the target has arrived too.
        const WPARAM marker = reinterpret_cast<WPARAM>(Find("Btn_Aboutus"));
        host_->received().clear();
        for (const char* target : {name, "Btn_Aboutus"}) {
            Find(target);
            const Box b = RectOf(target);
            screen::Click(b.x + b.w / 2, b.y + b.h / 2);
        }
        auto& got = host_->received();
        // Pumps until the last notification is the marker's. The pointer is then parked away so no
        // hover remains, and the marker is dropped from the returned list.
        screen::PumpUntil([&] { return !got.empty() && got.back().wParam == marker; });
        screen::MoveTo(700, 500);
        EXPECT_FALSE(got.empty()) << "the marker click never arrived";
        if (!got.empty()) got.pop_back();
        return got;
    }
    // Redraws, then looks at the control on the screen until `seen` holds.
    bool ShowsOnScreen(const char* name,
                       const std::function<bool(const screen::Shot&, const Box&)>& seen) {
        // Find comes before RectOf here, as at every use of RectOf in this file. Refresh repaints
        // the whole window, and the box is shot afresh on each poll until the check holds or
        // PumpUntil gives up.
        Find(name);
        const Box b = RectOf(name);
        skin_->Refresh(root_);
        return screen::PumpUntil([&] { return seen(screen::Shot(b.x, b.y, b.w, b.h), b); });
    }

    int PartialRepaintDiffers(const std::function<void()>& change);

    static SkinHandle skin_;
    static std::string* tracePath_;
    static HostWindow* host_;
    SkinRef root_ = nullptr;
};

SkinHandle SkinWindowTest::skin_ = nullptr;
std::string* SkinWindowTest::tracePath_ = nullptr;
HostWindow* SkinWindowTest::host_ = nullptr;

// Every pixel gets the same colour with the top byte left 0. The caller owns the returned bitmap
// and must delete it.
HBITMAP SolidBitmap(int w, int h, std::uint32_t rgb) {
    void* bits = nullptr;
    HBITMAP bitmap = skin::CreateTopDownDib(nullptr, w, h, &bits);
    auto* p = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < w * h; ++i) p[i] = rgb;  // alpha 0, as plain GDI bitmaps have
    return bitmap;
}

}  // namespace

// The current directory is moved to the scratch directory, so the relative names can only be found
// beside the program. A missing layout or style file, a layout whose window block never closes,
// and null names all give null. The old directory is restored at the end.
TEST(SkinOpen, RelativeNamesResolveBesideTheProgram_MissingOrBrokenFilesGiveNull) {
    const std::string scratch = testenv::ScratchDir("skin_open");
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    SetCurrentDirectoryA(scratch.c_str());  // not beside the program
    SkinHandle skin = OpenSkinA("quomApkInstaller.dui", "quomApkInstaller.skn", 0, 0, 0);
    EXPECT_NE(skin, nullptr);
    CloseSkin(skin);
    EXPECT_EQ(OpenSkinA("missing.dui", "quomApkInstaller.skn", 0, 0, 0), nullptr);
    EXPECT_EQ(OpenSkinA("quomApkInstaller.dui", "missing.skn", 0, 0, 0), nullptr);
    const std::string broken = scratch + "\\broken.dui";
    std::ofstream(broken) << "window W {\n    size 10 10\n";
    EXPECT_EQ(OpenSkinA(broken.c_str(), "quomApkInstaller.skn", 0, 0, 0), nullptr);
    EXPECT_EQ(OpenSkinA(nullptr, nullptr, 0, 0, 0), nullptr);
    SetCurrentDirectoryA(cwd);
}

// Attaching sizes the client area to 480x300, and the main window's Rect is traced at the origin.
TEST_F(SkinWindowTest, Attach_SizesTheWindowAndFindsEveryNamedControl) {
    RECT client;
    GetClientRect(host_->hwnd(), &client);
    EXPECT_EQ(client.right, 480);
    EXPECT_EQ(client.bottom, 300);
    EXPECT_TRUE(Traced("DuiQuomInstallerMain\tRect\t0,0,480,300"));
    for (const char* name : kMainControls) {
        EXPECT_NE(Find(name), nullptr) << name;
        EXPECT_NE(Trace().find(std::string(name) + "\tRect\t"), std::string::npos) << name;
    }
    const Box install = RectOf("BtnInstall");
    EXPECT_GT(install.w, 100);
    EXPECT_GE(install.h, 36) << "a large install button";

    EXPECT_EQ(Find("NoSuchControl"), nullptr);
    // A kind of 1 does not match BtnInstall, and a null root finds nothing.
    EXPECT_EQ(skin_->FindControl(1, "BtnInstall", root_, kSkinTrue), nullptr);
    EXPECT_EQ(skin_->FindControl(kSkinAnyKind, "BtnInstall", nullptr, kSkinTrue), nullptr);
    // Without searching below, only the root's own children are found.
    EXPECT_NE(skin_->FindControl(kSkinAnyKind, "BtnInstall", root_, kSkinFalse), nullptr);
    EXPECT_EQ(skin_->FindControl(kSkinAnyKind, "StaDev2Install", root_, kSkinFalse), nullptr);
    EXPECT_EQ(skin_->AttachWindow("NoSuchWindow", host_->hwnd()), nullptr);

    // A second window, attached to its own host, has its own controls: its close button is found
    // under its root, and the main window's install button is not.
    HostWindow aboutHost(500, 0);
    SkinRef about = skin_->AttachWindow("DuiAboutUs", aboutHost.hwnd());
    ASSERT_NE(about, nullptr);
    SkinRef close = skin_->FindControl(kSkinAnyKind, "btn_Close", about, kSkinTrue);
    EXPECT_NE(close, nullptr);
    EXPECT_EQ(skin_->FindControl(kSkinAnyKind, "BtnInstall", about, kSkinTrue), nullptr);
}

TEST_F(SkinWindowTest, Texts_CrossFromTheAnsiCodePage) {
    // SetText takes bytes in the program's ANSI code page. The trace shows the same text as UTF-8.
    skin_->SetText(Find("StaName"), "微信读书");  // GBK bytes in this program
    EXPECT_TRUE(Traced(u8"StaName\tSetText\t微信读书"));
    skin_->SetText(Find("StaVersion"), "8.0.10");
    EXPECT_TRUE(Traced("StaVersion\tSetText\t8.0.10"));
    EXPECT_TRUE(ShowsOnScreen("StaName", [](const screen::Shot& s, const Box& b) {
        // Passes when more than 20 pixels of the shot are within 40 of the dark text colour.
        return s.Count(0, 0, b.w, b.h, 0x1F2933, 40) > 20;  // dark text drawn
    }));
}

TEST_F(SkinWindowTest, Enabled_GreysTheButtonAndTraces) {
    SkinRef install = Find("BtnInstall");
    auto centreIs = [](std::uint32_t rgb) {
        return [rgb](const screen::Shot& s, const Box&) {
            // All 100 pixels of the 10x10 patch at (4,4) must be within 3 of the colour.
            return s.Count(4, 4, 10, 10, rgb, 3) == 100;
        };
    };
    // The install button starts disabled, as the skin defines it.
    EXPECT_TRUE(ShowsOnScreen("BtnInstall", centreIs(kAccentMuted))) << "disabled from the skin";
    skin_->SetEnabled(install, kSkinTrue, -1);
    EXPECT_TRUE(Traced("BtnInstall\tSetEnabled\t1"));
    EXPECT_TRUE(ShowsOnScreen("BtnInstall", centreIs(kAccent)));
    skin_->SetEnabled(install, kSkinFalse, -1);
    EXPECT_TRUE(Traced("BtnInstall\tSetEnabled\t0"));
    EXPECT_TRUE(ShowsOnScreen("BtnInstall", centreIs(kAccentMuted)));
}

TEST_F(SkinWindowTest, Hover_ColoursTheControlUnderThePointer) {
    const std::uint32_t white = 0xFFFFFF, accentSoft = 0xEAF2FE;
    auto backIs = [](std::uint32_t rgb) {
        return
            [rgb](const screen::Shot& s, const Box&) { return s.Count(4, 4, 6, 6, rgb, 2) == 36; };
    };
    EXPECT_TRUE(ShowsOnScreen("BtnSelApk", backIs(white)));
    const Box b = RectOf("BtnSelApk");
    // A real pointer move over the button's centre; hover comes from the window's own mouse
    // messages.
    screen::MoveTo(b.x + b.w / 2, b.y + b.h / 2);
    EXPECT_TRUE(ShowsOnScreen("BtnSelApk", backIs(accentSoft)));
    screen::MoveTo(700, 500);
    EXPECT_TRUE(ShowsOnScreen("BtnSelApk", backIs(white))) << "the pointer left the window";
}

TEST_F(SkinWindowTest, Visible_ShowsAndHidesTheLink) {
    auto linkPixels = [](bool want) {
        return [want](const screen::Shot& s, const Box& b) {
            // The link counts as drawn when more than five pixels are within 60 of the accent
            // colour.
            return (s.Count(0, 0, b.w, b.h, kAccent, 60) > 5) == want;
        };
    };
    EXPECT_TRUE(ShowsOnScreen("StaTips_Url", linkPixels(false))) << "hidden from the skin";
    skin_->SetVisible(Find("StaTips_Url"), kSkinTrue, -1, 0);
    EXPECT_TRUE(Traced("StaTips_Url\tSetVisible\t1"));
    EXPECT_TRUE(ShowsOnScreen("StaTips_Url", linkPixels(true)));
    skin_->SetVisible(Find("StaTips_Url"), kSkinFalse, -1, 0);
    EXPECT_TRUE(Traced("StaTips_Url\tSetVisible\t0"));
    EXPECT_TRUE(ShowsOnScreen("StaTips_Url", linkPixels(false)));
}

TEST_F(SkinWindowTest, Checked_ReadsBackAndShowsTheMark) {
    SkinRef box = Find("CheckDefaultInstaller");
    auto filled = [](bool want) {
        return [want](const screen::Shot& s, const Box& b) {
            // The mark is looked for in the leftmost 20 columns over the box's full height; more
            // than 40 accent pixels means it is filled.
            return (s.Count(0, 0, 20, b.h, kAccent, 3) > 40) == want;
        };
    };
    skin_->SetChecked(box, 1);
    EXPECT_EQ(skin_->GetChecked(box), 1);
    EXPECT_TRUE(Traced("CheckDefaultInstaller\tSetChecked\t1"));
    EXPECT_TRUE(ShowsOnScreen("CheckDefaultInstaller", filled(true)));
    skin_->SetChecked(box, 0);
    EXPECT_EQ(skin_->GetChecked(box), 0);
    EXPECT_TRUE(ShowsOnScreen("CheckDefaultInstaller", filled(false)));
}

TEST_F(SkinWindowTest, Image_KeepsItsOwnCopyOfTheBitmap) {
    SkinRef logo = Find("Logo_apkIco");
    HBITMAP red = SolidBitmap(56, 56, 0xE01010);
    skin_->SetImage(logo, red);
    // The bitmap is deleted right after SetImage, yet it is still shown below, so the skin keeps
    // its own pixels. The source bitmap's zero top byte does not make it invisible.
    DeleteObject(red);  // the picture must not need it any more
    skin_->SetVisible(logo, kSkinTrue, -1, 0);
    EXPECT_TRUE(Traced("Logo_apkIco\tSetImage\t56x56"));
    EXPECT_TRUE(ShowsOnScreen("Logo_apkIco", [](const screen::Shot& s, const Box& b) {
        // Every pixel of the box, inset 4 pixels on each side, must be within 2 of the bitmap's
        // colour.
        return s.Count(4, 4, b.w - 8, b.h - 8, 0xE01010, 2) == (b.w - 8) * (b.h - 8);
    }));
    skin_->SetImage(logo, nullptr);
    EXPECT_TRUE(Traced("Logo_apkIco\tSetImage\tnone"));
}

// A change repaints only what it covers: the window must then look exactly as after a
// repaint of the whole, with nothing of the old text, image or state left behind.
// Returns how many pixels the change itself altered.
int SkinWindowTest::PartialRepaintDiffers(const std::function<void()>& change) {
    RECT client;
    GetClientRect(host_->hwnd(), &client);
    POINT corner = {0, 0};
    ClientToScreen(host_->hwnd(), &corner);
    // Shots cover the whole client area at its screen position, so client coordinates index them.
    auto shoot = [&] { return screen::Shot(corner.x, corner.y, client.right, client.bottom); };
    auto differing = [&](const screen::Shot& a, const screen::Shot& b) {
        int count = 0;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x) count += a.At(x, y) != b.At(x, y);
        return count;
    };
    // A full repaint first gives a known starting picture.
    skin_->Refresh(root_);
    const screen::Shot before = shoot();
    change();
    // Pumping lets the pointer's messages and the change's invalidations arrive before
    // UpdateWindow paints.
    HostWindow::Pump();           // the pointer's messages
    UpdateWindow(host_->hwnd());  // paints what the change invalidated, and only that
    const screen::Shot partial = shoot();
    // A second full repaint must match the partial one pixel for pixel; any difference is
    // something a partial paint left behind or missed.
    skin_->Refresh(root_);
    EXPECT_EQ(differing(partial, shoot()), 0);
    return differing(before, partial);
}

TEST_F(SkinWindowTest, PartialRepaints_LeaveTheWindowAsAWholeRepaintWould) {
    SkinRef tip = Find("StaRuntTips"), link = Find("StaTips_Url"), install = Find("BtnInstall");
    SkinRef logo = Find("Logo_apkIco");
    HBITMAP red = SolidBitmap(56, 56, 0xE01010);
    // The first batch grows the text, shows the link and the picture. The second shrinks the text,
    // hides both and disables the install button, so what they uncover must be repainted. Each
    // batch must alter more than 100 pixels, so that a change that did nothing cannot pass.
    EXPECT_GT(PartialRepaintDiffers([&] {
                  skin_->SetText(tip, "A long line that fills the tip row, WWWWWWWWWWWWWWWWWWWWWW");
                  skin_->SetVisible(link, kSkinTrue, -1, 0);
                  skin_->SetImage(logo, red);
                  skin_->SetVisible(logo, kSkinTrue, -1, 0);
              }),
              100);
    EXPECT_GT(PartialRepaintDiffers([&] {
                  skin_->SetText(tip, "short");
                  skin_->SetVisible(link, kSkinFalse, -1, 0);
                  skin_->SetEnabled(install, kSkinFalse, -1);
                  skin_->SetImage(logo, nullptr);
              }),
              100);
    // Puts the install button back to enabled after the second batch disabled it.
    skin_->SetEnabled(install, kSkinTrue, -1);
    // The pointer: a control hovered, then another one.
    Find("BtnSelApk");
    Find("BtnQuomAssis");
    const Box b = RectOf("BtnSelApk"), next = RectOf("BtnQuomAssis");
    EXPECT_GT(PartialRepaintDiffers([&] { screen::MoveTo(b.x + b.w / 2, b.y + b.h / 2); }), 100);
    // The pointer moves from the first button to near the top of the second, so one loses its
    // hover and the other gains it in a single change.
    EXPECT_GT(PartialRepaintDiffers([&] { screen::MoveTo(next.x + next.w / 2, next.y + 4); }), 100);
    screen::MoveTo(700, 500);

    // Clears the tip text the batches set. The skin keeps its own copy of the picture, so the
    // bitmap can be deleted.
    skin_->SetText(tip, "");
    DeleteObject(red);
}

TEST_F(SkinWindowTest, Position_IsTheBottomLeftCornerWherePopupsOpen) {
    for (const char* name : {"StaDev2Install", "StaInstallLoc"}) {
        Find(name);
        const Box b = RectOf(name);
        // GetPosition gives the left edge and the bottom edge: a control at y 100 that is 24 high
        // gives y 124.
        const SkinPoint p = skin_->GetPosition(Find(name));
        EXPECT_EQ(p.x, b.x) << name;
        EXPECT_EQ(p.y, b.y + b.h) << name;
    }
}

TEST_F(SkinWindowTest, NullAndStaleReferences_AreIgnored) {
    // Null references are ignored, and the getters give 0.
    skin_->SetText(nullptr, "x");
    skin_->SetEnabled(nullptr, kSkinTrue, -1);
    EXPECT_EQ(skin_->GetChecked(nullptr), 0);
    EXPECT_EQ(skin_->GetItemCount(nullptr), 0);
    EXPECT_EQ(skin_->GetPosition(nullptr).x, 0);
    SkinRef list = Find("ListPermission");
    skin_->InsertItem(list, 0, "a", kSkinTrue);
    SkinRef item = skin_->GetListItem(list, 0);
    SkinRef line = skin_->GetChild(item, 0);
    ASSERT_NE(line, nullptr);
    skin_->ClearItems(list);
    // Measured after ClearItems, so any line traced for the stale reference would grow the file.
    const size_t before = Trace().size();
    skin_->SetText(line, "stale");
    EXPECT_EQ(skin_->GetChild(item, 0), nullptr);
    EXPECT_EQ(Trace().size(), before) << "nothing happened to a removed item";

    // A window that is gone takes its controls with it.
    auto other = std::make_unique<HostWindow>(500, 0);
    SkinRef otherRoot = skin_->AttachWindow("DuiAboutUs", other->hwnd());
    SkinRef close = skin_->FindControl(kSkinAnyKind, "btn_Close", otherRoot, kSkinTrue);
    ASSERT_NE(close, nullptr);
    // Destroying the host makes its close button's reference inert, and the search under its old
    // root finds nothing.
    other.reset();
    skin_->SetEnabled(close, kSkinFalse, -1);
    EXPECT_EQ(skin_->FindControl(kSkinAnyKind, "btn_Close", otherRoot, kSkinTrue), nullptr);
    // So does a window attached afresh.
    SkinRef install = Find("BtnInstall");
    // Re-attaching the main window replaces root_'s tree. The old root finds nothing, and the old
    // install reference is ignored. The next SetUp attaches again.
    skin_->AttachWindow("DuiQuomInstallerMain", host_->hwnd());
    EXPECT_EQ(skin_->FindControl(kSkinAnyKind, "BtnInstall", root_, kSkinTrue), nullptr);
    skin_->SetEnabled(install, kSkinTrue, -1);
}

TEST_F(SkinWindowTest, Clicks_PostTheFoundReference_DisabledSendsNothing) {
    // Sta_apkIcon is included although it overlaps its picture area; the click still posts its own
    // reference.
    for (const char* name : {"Btn_MainClose", "StaSelDev", "StaAllPermission", "Sta_apkIcon"}) {
        const std::vector<Notification> got = ClickOn(name);
        ASSERT_EQ(got.size(), 1u) << name;
        EXPECT_EQ(got[0].message, UM_CONTROL_CLICKED);
        EXPECT_EQ(got[0].wParam, reinterpret_cast<WPARAM>(Find(name))) << name;
    }
    // BtnInstall starts disabled from the skin, so nothing arrives before the marker.
    EXPECT_TRUE(ClickOn("BtnInstall").empty()) << "disabled";
    skin_->SetEnabled(Find("BtnInstall"), kSkinTrue, -1);
    EXPECT_EQ(ClickOn("BtnInstall").size(), 1u);
    EXPECT_TRUE(ClickOn("StaVersion").empty()) << "a plain text";

    SkinRef box = Find("CheckDefaultInstaller");
    // The box is set first, so the click must turn it off. GetChecked already reads 0 once the
    // notification has arrived.
    skin_->SetChecked(box, 1);
    const std::vector<Notification> got = ClickOn("CheckDefaultInstaller");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, reinterpret_cast<WPARAM>(box));
    EXPECT_EQ(skin_->GetChecked(box), 0) << "the click toggles the box before it is reported";
}

TEST_F(SkinWindowTest, TitleLine_DragsTheWindow) {
    RECT before, after;
    GetWindowRect(host_->hwnd(), &before);
    // Pressed on the title line away from its buttons. A second thread moves the pointer in five
    // 50 ms steps of (10,8), ending 50 right and 40 down, then releases.
    screen::MoveTo(120, 20);  // on the title line, off its buttons
    INPUT down = {};
    down.type = INPUT_MOUSE;
    down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &down, sizeof(down));
    std::thread mover([] {
        for (int step = 1; step <= 5; ++step) {
            Sleep(50);
            screen::MoveTo(120 + step * 10, 20 + step * 8);
        }
        Sleep(50);
        INPUT up = {};
        up.type = INPUT_MOUSE;
        up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(1, &up, sizeof(up));
    });
    // The move runs its own loop inside the press; pump until the window has followed.
    const bool moved = screen::PumpUntil([&] {
        GetWindowRect(host_->hwnd(), &after);
        return after.left == before.left + 50 && after.top == before.top + 40;
    });
    mover.join();
    HostWindow::Pump();
    EXPECT_TRUE(moved) << "window at " << after.left << "," << after.top;
    EXPECT_TRUE(host_->received().empty()) << "a drag is no click";
    // Puts the window back where it was for the tests that follow.
    SetWindowPos(host_->hwnd(), nullptr, before.left, before.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

namespace {

// Clicks an item of the popup that is about to open, once the skin has traced where
// it is; a popup that never shows is closed with Escape so the test cannot hang.
std::thread ChooseWhenOpen(std::function<std::string()> trace, std::string popup, int id) {
    return std::thread([trace, popup, id] {
        const std::string prefix = popup + "\tItemRect\t" + std::to_string(id) + ":";
        for (int i = 0; i < 500; ++i) {
            const std::string text = trace();
            const size_t at = text.rfind(prefix);
            if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
                int x, y, w, h;
                std::sscanf(text.c_str() + at + prefix.size(), "%d,%d,%d,%d", &x, &y, &w, &h);
                screen::Click(x + w / 2, y + h / 2);
                return;
            }
            Sleep(10);
        }
        keybd_event(VK_ESCAPE, 0, 0, 0);
        keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
    });
}

}  // namespace

TEST_F(SkinWindowTest, Popup_ChosenItemPostsItsId) {
    SkinRef loc = Find("PopSelLoc");
    // Attaching the popup to the main window is traced with that window's name.
    skin_->AttachPopup(loc, root_);
    EXPECT_TRUE(Traced("PopSelLoc\tAttachPopup\tDuiQuomInstallerMain"));
    EXPECT_EQ(skin_->GetMenuItemCount(loc), 2) << "two items from the skin";
    const SkinPoint at = skin_->GetPosition(Find("StaInstallLoc"));
    // The chooser runs on its own thread because PopupAt waits while the popup is open.
    std::thread chooser = ChooseWhenOpen(&SkinWindowTest::Trace, "PopSelLoc", 1002);
    // Opened 3 pixels left of and 3 below StaInstallLoc's bottom-left corner; the chosen item's
    // id, 1002, comes back as wParam of UM_MENU_ITEM.
    skin_->PopupAt(loc, 1, at.x - 3, at.y + 3, host_->hwnd());
    chooser.join();
    ASSERT_TRUE(screen::PumpUntil([&] { return !host_->received().empty(); }));
    EXPECT_EQ(host_->received()[0].message, UM_MENU_ITEM);
    EXPECT_EQ(host_->received()[0].wParam, 1002u);
    EXPECT_TRUE(
        Traced("PopSelLoc\tPopupAt\t" + std::to_string(at.x - 3) + "," + std::to_string(at.y + 3)));

    // The phone popup: filled by the program, item ids are phone positions from 0.
    SkinRef dev = Find("PopSelDev");
    skin_->AddMenuItem(dev, 0, "", "Pixel 7", 0, 0, kSkinFalse, kSkinFalse);
    skin_->AddMenuItem(dev, 1, "", "小米 13", 0, 0, kSkinFalse, kSkinFalse);
    EXPECT_EQ(skin_->GetMenuItemCount(dev), 2);
    // AddMenuItem is traced as the item's id, a space, then its text in UTF-8.
    EXPECT_TRUE(Traced(u8"PopSelDev\tAddMenuItem\t1 小米 13"));
    for (int id : {0, 1}) {
        host_->received().clear();
        chooser = ChooseWhenOpen(&SkinWindowTest::Trace, "PopSelDev", id);
        skin_->PopupAt(dev, 1, 100, 200, host_->hwnd());
        chooser.join();
        ASSERT_TRUE(screen::PumpUntil([&] { return !host_->received().empty(); }));
        EXPECT_EQ(host_->received()[0].message, UM_MENU_ITEM);
        EXPECT_EQ(host_->received()[0].wParam, static_cast<WPARAM>(id));
    }
    while (skin_->GetMenuItemCount(dev) >= 1) {
        // Removes from the end by position until the popup is empty, so the last removal traced is
        // position 0.
        skin_->RemoveMenuItem(dev, skin_->GetMenuItemCount(dev) - 1, -1);
    }
    EXPECT_TRUE(Traced("PopSelDev\tRemoveMenuItem\t0"));
    host_->received().clear();
    // With no items PopupAt returns at once, so no chooser thread is needed and nothing is posted.
    skin_->PopupAt(dev, 1, 100, 200, host_->hwnd());  // empty: nothing opens, nothing waits
    HostWindow::Pump();
    EXPECT_TRUE(host_->received().empty());
}

TEST_F(SkinWindowTest, Popup_ClosedWithoutAChoiceSendsNothing) {
    SkinRef loc = Find("PopSelLoc");
    std::thread closer([] {
        Sleep(300);
        // Clicked after 300 ms, well outside the popup, which closes it without a choice.
        screen::Click(900, 700);  // outside the popup
    });
    skin_->PopupAt(loc, 1, 300, 200, host_->hwnd());
    closer.join();
    // Twenty short pump-and-sleep rounds give any late notification time to arrive before checking
    // that none came.
    for (int i = 0; i < 20; ++i) HostWindow::Pump(), Sleep(5);
    EXPECT_TRUE(host_->received().empty());
}

TEST_F(SkinWindowTest, List_Of50ItemsScrollsUnderTheWheel) {
    SkinRef list = Find("ListPermission");
    skin_->SetItemTemplate(list, Find("UifPermission"));
    EXPECT_TRUE(Traced("ListPermission\tSetItemTemplate\tUifPermission"));
    for (int i = 0; i < 50; ++i) {
        const std::string text = "权限 " + std::to_string(i);
        // Each item is appended at the current count, so its index equals i; its text goes to
        // child 0 of the copied template.
        const int at = skin_->InsertItem(list, skin_->GetItemCount(list), "", kSkinTrue);
        EXPECT_EQ(at, i);
        skin_->SetText(skin_->GetChild(skin_->GetListItem(list, at), 0), text.c_str());
    }
    skin_->EndUpdate(list);
    EXPECT_EQ(skin_->GetItemCount(list), 50);
    EXPECT_TRUE(Traced(u8"ListPermission[49].0\tSetText\t权限 49"));
    EXPECT_TRUE(Traced("ListPermission\tEndUpdate\t50"));

    const Box b = RectOf("ListPermission");
    SkinRef last = skin_->GetChild(skin_->GetListItem(list, 49), 0);
    // GetPosition gives the bottom edge, so before scrolling the last line ends below the list's
    // bottom edge.
    EXPECT_GT(skin_->GetPosition(last).y, b.y + b.h) << "below the visible part";
    auto lastShown = [&] { return skin_->GetPosition(last).y <= b.y + b.h; };
    screen::MoveTo(b.x + b.w / 2, b.y + b.h / 2);
    ASSERT_TRUE(screen::PumpUntil([&] {
        // Turns the wheel one notch at a time over the list and pumps between notches until the
        // last line's bottom is inside the list.
        if (!lastShown()) screen::Wheel(-120);
        return lastShown();
    }));
    // Equality shows the scroll stops exactly when the last line's bottom meets the list's bottom
    // edge.
    EXPECT_EQ(skin_->GetPosition(last).y, b.y + b.h) << "the last item ends the list";
    screen::MoveTo(700, 500);
    // On the screen the thumb now sits at the bottom of the track.
    EXPECT_TRUE(ShowsOnScreen("ListPermission", [](const screen::Shot& s, const Box& box) {
        // Checks a 6-pixel-wide strip 8 pixels in from the right edge: more than 20 thumb-coloured
        // pixels near the bottom of the track and none near the top.
        return s.Count(box.w - 8, box.h - 12, 6, 8, 0xC3CBD6, 6) > 20 &&
               s.Count(box.w - 8, 4, 6, 8, 0xC3CBD6, 6) == 0;
    }));
    skin_->ClearItems(list);
    EXPECT_EQ(skin_->GetItemCount(list), 0);
    EXPECT_TRUE(Traced("ListPermission\tClearItems\t"));
}

TEST_F(SkinWindowTest, List_RiskyItemsAreMarkedInRed) {
    SkinRef list = Find("ListPermission");
    // Each row names the template to copy and its text. The template is switched before each
    // insert, so every item copies whichever template was current.
    const struct {
        const char* itemTemplate;
        const char* text;
    } rows[] = {{"UifPermissionRisk", "读取短信"},
                {"UifPermissionRisk", "录音"},
                {"UifPermission", "访问网络"}};
    for (const auto& row : rows) {
        skin_->SetItemTemplate(list, Find(row.itemTemplate));
        const int at = skin_->InsertItem(list, skin_->GetItemCount(list), "", kSkinTrue);
        skin_->SetText(skin_->GetChild(skin_->GetListItem(list, at), 0), row.text);
    }
    skin_->EndUpdate(list);
    EXPECT_TRUE(Traced(u8"ListPermission[1].0\tSetText\t录音"));
    // Rows are stacked from the list's top, so row n starts at n · rowHeight.
    const int rowHeight = 26;  // the templates' height in the shipped skin
    EXPECT_TRUE(ShowsOnScreen("ListPermission", [&](const screen::Shot& s, const Box&) {
        auto redMarks = [&](int row) {
            // Counts red pixels within 12 of the colour in a 22-pixel-wide column starting at x 6
            // across one row. The two rows from the risk template must have more than 20, and the
            // plain row must have none.
            return s.Count(6, row * rowHeight, 22, rowHeight, 0xE5484D, 12);
        };
        return redMarks(0) > 20 && redMarks(1) > 20 && redMarks(2) == 0;
    }));
}
