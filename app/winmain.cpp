// The application object: opens the skin and runs the main window modally.
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>

#include "main_window.h"
#include "running_mark.h"
#include "scratch_folder.h"
#include "timeline.h"

class CquomApkInstallerApp {
public:
    int InitInstance() {
        // The program's file calls take ANSI paths of at most 259 characters: from a
        // folder deeper than that it could find neither its skin nor its tools.
        if (ProgramFile().empty()) {
            MessageBoxA(nullptr, ProgramPlaceProblem(), "quomAPK安装器", MB_OK | MB_ICONERROR);
            return 1;
        }
        // aapt.exe first: the window waits for its answer, and the skin, the window and
        // its catalogue of permissions are made meanwhile.
        EarlyBadging early = CquomApkInstallerDlg::StartEarlyReading();
        if (!skin_) {
            char dui[MAX_PATH], skn[MAX_PATH];
            snprintf(dui, sizeof dui, "%squomApkInstaller.dui", "");
            snprintf(skn, sizeof skn, "%squomApkInstaller.skn", "");
            skin_ = OpenSkinA(dui, skn, 0, 0, 0);
            TimelineMark("skin open");
        }
        if (!skin_) {
            // Without the skin there is nothing to draw: say which files are missing.
            std::string text = "无法加载界面文件，请重新下载安装器:\n" + ProgramFolder() +
                               "quomApkInstaller.dui\n" + ProgramFolder() + "quomApkInstaller.skn";
            MessageBoxA(nullptr, text.c_str(), "quomAPK安装器", MB_OK | MB_ICONERROR);
            return 1;
        }
        // Never deleted: ApkInfo lives to the end of the process, and workers
        // that still run when the window closes may use it.
        CquomApkInstallerDlg* dialog = new CquomApkInstallerDlg(skin_, std::move(early));
        dialog->RunModal(nullptr);
        return 0;
    }

private:
    SkinHandle skin_ = nullptr;
};

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    TimelineMark("start");
    MarkProgramRunning();  // the setup program will not replace our files meanwhile
    CquomApkInstallerApp app;
    int code = app.InitInstance();
    // Workers are not waited for: they end with the process. The window's objects are
    // never destroyed, so the folders they held are removed here.
    SweepScratchFolders(true);
    ExitProcess(static_cast<UINT>(code));
}
