// Shows a skin window filled with realistic content and waits, so that a screenshot
// can be taken of it (tests/skin/screenshot.sh).
//   skin_showcase.exe main|popup|about READY_FILE [SECONDS]
// READY_FILE is written once the window has been painted; "popup" then opens the
// phone popup below its field.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "skin.h"
#include "skin_gdiplus_win32.h"
#include "skin_host_win32.h"

namespace {

// A stand-in application icon, drawn the way the program prepares a real one.
HBITMAP MakeIcon() {
    using namespace Gdiplus;
    Bitmap icon(56, 56, PixelFormat32bppARGB);
    {
        Graphics g(&icon);
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        g.SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
        g.Clear(Color(255, 255, 255, 255));
        LinearGradientBrush back(Point(0, 0), Point(56, 56), Color(255, 255, 146, 76),
                                 Color(255, 236, 84, 58));
        GraphicsPath path;
        path.AddArc(0, 0, 24, 24, 180, 90);
        path.AddArc(32, 0, 24, 24, 270, 90);
        path.AddArc(32, 32, 24, 24, 0, 90);
        path.AddArc(0, 32, 24, 24, 90, 90);
        path.CloseFigure();
        g.FillPath(&back, &path);
        FontFamily family(L"WenQuanYi Micro Hei");
        Font font(&family, 28, FontStyleRegular, UnitPixel);
        SolidBrush white(Color(255, 255, 255, 255));
        StringFormat centre;
        centre.SetAlignment(StringAlignmentCenter);
        centre.SetLineAlignment(StringAlignmentCenter);
        g.DrawString(L"读", -1, &font, RectF(0, 0, 56, 56), &centre, &white);
    }
    HBITMAP bitmap = nullptr;
    icon.GetHBITMAP(Color(255, 255, 255, 255), &bitmap);
    return bitmap;
}

void AddPermissions(SkinSurface& s, SkinRef root, SkinRef list, const char* templateName,
                    const char* const* texts, int n) {
    s.SetItemTemplate(list, s.FindControl(kSkinAnyKind, templateName, root, kSkinTrue));
    for (int i = n - 1; i >= 0; --i) {
        const int at = s.InsertItem(list, s.GetItemCount(list), "", kSkinTrue);
        s.SetText(s.GetChild(s.GetListItem(list, at), 0), texts[i]);
    }
    s.EndUpdate(list);
}

void FillMain(SkinSurface& s, SkinRef root) {
    auto find = [&](const char* name) {
        return s.FindControl(kSkinAnyKind, name, root, kSkinTrue);
    };
    s.SetText(find("StaName"), "微信读书：海量正版电子书与有声书阅读神器");
    s.SetText(find("StaVersion"), "8.3.1");
    s.SetText(find("StaSize"), "86.42 MB");
    HBITMAP icon = MakeIcon();
    s.SetImage(find("Logo_apkIco"), icon);
    DeleteObject(icon);
    s.SetVisible(find("Logo_apkIco"), kSkinTrue, -1, 0);
    const char* const risky[] = {"录音", "读取短信"};
    const char* const plain[] = {"振动", "查看网络状态", "访问网络"};
    SkinRef list = find("ListPermission");
    AddPermissions(s, root, list, "UifPermissionRisk", risky, 2);
    AddPermissions(s, root, list, "UifPermission", plain, 3);
    s.SetText(find("StaDev2Install"), "Xiaomi 13 Pro");
    s.SetText(find("StaRuntTips"), "软件已就绪，点击\"安装\"按钮进行安装");
    s.SetEnabled(find("BtnInstall"), kSkinTrue, -1);
    s.SetText(find("BtnInstall"), "安装");
    s.SetChecked(find("CheckDefaultInstaller"), 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: skin_showcase main|about READY_FILE [SECONDS]\n");
        return 2;
    }
    const bool about = std::strcmp(argv[1], "about") == 0;
    const bool popup = std::strcmp(argv[1], "popup") == 0;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 30;
    SkinHandle skin = OpenSkinA("quomApkInstaller.dui", "quomApkInstaller.skn", 0, 0, 0);
    if (!skin) return 1;
    {
        HostWindow host(0, 0);
        SkinRef root =
            skin->AttachWindow(about ? "DuiAboutUs" : "DuiQuomInstallerMain", host.hwnd());
        if (!root) return 1;
        if (!about) FillMain(*skin, root);
        skin->Refresh(root);
        HostWindow::Pump();
        if (FILE* ready = std::fopen(argv[2], "w")) std::fclose(ready);
        if (popup) {
            SkinRef menu = skin->FindControl(kSkinAnyKind, "PopSelDev", root, kSkinTrue);
            skin->AddMenuItem(menu, 0, "", "Xiaomi 13 Pro", 0, 0, kSkinFalse, kSkinFalse);
            skin->AddMenuItem(menu, 1, "", "HUAWEI Mate 60", 0, 0, kSkinFalse, kSkinFalse);
            SkinPoint at = skin->GetPosition(
                skin->FindControl(kSkinAnyKind, "StaDev2Install", root, kSkinTrue));
            POINT pt = {at.x - 3, at.y + 3};
            ClientToScreen(host.hwnd(), &pt);
            skin->PopupAt(menu, 1, pt.x, pt.y, host.hwnd());
        }
        const DWORD end = GetTickCount() + seconds * 1000;
        while (GetTickCount() < end && IsWindow(host.hwnd())) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            HostWindow::Pump();
        }
    }
    CloseSkin(skin);
    return 0;
}
