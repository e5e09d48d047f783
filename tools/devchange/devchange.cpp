// devchange: sends the program's main window a device-change notification, as
// Windows does when a USB device comes or goes. There is no USB under Wine, so
// tests and benchmarks announce a phone with this.
//
//     devchange.exe arrival|removal|nodes [PROGRAM]
//
// The window is the visible main window titled "quomAPK安装器"; with PROGRAM (the
// program's full path) only a window of a process running that file counts, since
// other copies may run in the same Wine server. Arrival and removal carry an
// Android USB interface record. The message is sent, not posted (Windows sends it
// too): devchange returns once the window has handled it, and prints its answer.
#include <windows.h>

#include <dbt.h>

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>

namespace {

const GUID kAndroidUsbClass = {
    0xF72FE0D4, 0xCBCB, 0x407D, {0x88, 0x14, 0x9E, 0xD6, 0x73, 0xD0, 0xDD, 0x6B}};
const wchar_t kTitle[] = L"quomAPK\x5B89\x88C5\x5668";  // quomAPK安装器

bool EventCode(const char* name, WPARAM* event) {
    if (strcmp(name, "arrival") == 0)
        *event = DBT_DEVICEARRIVAL;
    else if (strcmp(name, "removal") == 0)
        *event = DBT_DEVICEREMOVECOMPLETE;
    else if (strcmp(name, "nodes") == 0)
        *event = DBT_DEVNODES_CHANGED;
    else
        return false;
    return true;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = towlower(c);
    return text;
}

std::wstring ImageOf(HWND window) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process) return L"";
    wchar_t image[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    bool ok = QueryFullProcessImageNameW(process, 0, image, &size);
    CloseHandle(process);
    return ok ? Lower(image) : L"";
}

struct Search {
    std::wstring program;  // lower case; empty: any program
    HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER) || wcscmp(text, kTitle) != 0) {
        return TRUE;
    }
    if (!search->program.empty() && ImageOf(window) != search->program) return TRUE;
    search->found = window;
    return FALSE;
}

std::wstring Wide(const char* text) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(length > 0 ? length : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], length);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

}  // namespace

int main(int argc, char** argv) {
    WPARAM event = 0;
    if (argc < 2 || !EventCode(argv[1], &event)) {
        fprintf(stderr, "usage: devchange arrival|removal|nodes [program path]\n");
        return 2;
    }
    Search search = {argc > 2 ? Lower(Wide(argv[2])) : L"", nullptr};
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    if (!search.found) {
        fprintf(stderr, "devchange: no main window of the program\n");
        return 1;
    }
    DEV_BROADCAST_DEVICEINTERFACE_W record = {};
    record.dbcc_size = sizeof record;
    record.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    record.dbcc_classguid = kAndroidUsbClass;
    LPARAM data = event == DBT_DEVNODES_CHANGED ? 0 : reinterpret_cast<LPARAM>(&record);
    LRESULT answer = SendMessageW(search.found, WM_DEVICECHANGE, event, data);
    printf("%ld\n", static_cast<long>(answer));
    return 0;
}
