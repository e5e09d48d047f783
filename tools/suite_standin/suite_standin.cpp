// A stand-in for the companion suite "quom手机助手", for tests of the installer.
// Every copy appends what happened to "standin.log" beside its own program file:
//   start<TAB>program file<TAB>whole command line
//   copydata<TAB>dwData<TAB>cbData<TAB>the cbData bytes in hex
//
//   suite_standin --serve    holds "ZRK_DeviceSuite_Mutex" and shows a window titled
//                            "quom手机助手" that records every WM_COPYDATA, until closed
//   suite_standin --update   holds "ZRK_DeviceSuite_OnlineUpdate_Mutex" until ended
//   anything else            (how the installer starts the suite) records its start, ends
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kRunningMutex[] = "ZRK_DeviceSuite_Mutex";
const char kUpdatingMutex[] = "ZRK_DeviceSuite_OnlineUpdate_Mutex";
const char kWindowTitle[] = "quom手机助手";

std::string ProgramFile() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

void Log(const std::string& line) {
    std::string path = ProgramFile();
    path = path.substr(0, path.rfind('\\') + 1) + "standin.log";
    FILE* log = std::fopen(path.c_str(), "ab");
    if (!log) return;
    std::fwrite(line.data(), 1, line.size(), log);
    std::fputc('\n', log);
    std::fclose(log);
}

std::string Hex(const void* data, DWORD size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (DWORD i = 0; i < size && bytes; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

LRESULT CALLBACK SuiteProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        Log("copydata\t" + std::to_string(data->dwData) + "\t" + std::to_string(data->cbData) +
            "\t" + Hex(data->lpData, data->cbData));
        return TRUE;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

int Serve() {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kRunningMutex);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = SuiteProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QuomSuiteStandin";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, kWindowTitle, WS_OVERLAPPEDWINDOW,
                                  0, 0, 200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) return 1;
    ShowWindow(window, SW_SHOWNORMAL);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    CloseHandle(mutex);
    return 0;
}

int HoldUpdateMutex() {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kUpdatingMutex);
    Sleep(INFINITE);
    CloseHandle(mutex);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--serve") == 0) return Serve();
    if (argc == 2 && std::strcmp(argv[1], "--update") == 0) return HoldUpdateMutex();
    Log("start\t" + ProgramFile() + "\t" + GetCommandLineA());
    return 0;
}
