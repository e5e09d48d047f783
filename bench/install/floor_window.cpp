// The floor of "start to shown": the two things the installer cannot avoid
// before it shows an APK. It runs `aapt.exe d badging FILE`, reads all it
// prints, then shows a bare Win32 window and ends after its first paint. The
// moments go to the timeline (QUOM_TIMELINE) as the installer's do.
//
//     floor_window.exe AAPT.EXE FILE.APK
#include <windows.h>

#include <string>

#include "timeline.h"

namespace {

bool RunBadging(const char* aapt, const char* apk) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    start.wShowWindow = SW_HIDE;
    start.hStdOutput = writeEnd;
    start.hStdError = writeEnd;
    std::string line = std::string("\"") + aapt + "\" d badging \"" + apk + "\"";
    PROCESS_INFORMATION child = {};
    BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                  nullptr, nullptr, &start, &child);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return false;
    }
    char buffer[4096];
    DWORD got = 0;
    size_t total = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) total += got;
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    CloseHandle(readEnd);
    return total > 0;
}

LRESULT CALLBACK FloorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        FillRect(paint.hdc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(hwnd, &paint);
        TimelineMark("paint");
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

// A window program like the installer, so that Wine starts both the same way.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    TimelineMark("start");
    if (__argc != 3) return 2;
    if (!RunBadging(__argv[1], __argv[2])) return 1;
    TimelineMark("apk shown");
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = FloorProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QuomFloorWindow";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "QuomFloorWindow", "floor", WS_POPUP, 0, 0, 480, 300, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    if (!window) return 1;
    ShowWindow(window, SW_SHOW);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}
