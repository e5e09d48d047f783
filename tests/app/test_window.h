// One main window per test program, driven through a recording skin. The first
// window of a process is the program's first copy (a second one would hand over and
// end the process), so every test of the program shares it.
#pragma once
#include <string>

#include "main_window.h"
#include "recording_surface.h"

struct TestWindow {
    RecordingSurface skin;
    CquomApkInstallerDlg* dialog = nullptr;

    // A click on the named control, as the skin reports it.
    void Click(const std::string& name);
    // The last text set on the named control since call `from`, or "" when none.
    std::string LastText(const std::string& name, size_t from = 0) const;
};

TestWindow& SharedWindow();

// Handles the messages waiting for this thread.
void PumpMessages();
