// window_poke: what a user does to the program's dialogs, for tests that drive the
// real program under Wine (where no user and no shell drag source exist).
//
//     window_poke.exe box CAPTION yes|no|ok   waits for a message box with that
//                                             caption, prints its text, answers it
//     window_poke.exe open PATH|--cancel       fills in the open-file dialog of the
//                                             main window and confirms (or cancels)
//     window_poke.exe drop FILE...             drops the files on the main window
//     window_poke.exe hold FILE                keeps FILE open and unshared (as a
//                                             program using it would) until its
//                                             standard input closes
//
// Arguments and output are UTF-8. Each command waits up to 30 s; exit status 0
// when done, 1 when the window never came.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const wchar_t kMainTitle[] = L"quomAPK\x5B89\x88C5\x5668";  // quomAPK安装器

std::string Utf8(const std::wstring& text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(length > 0 ? length : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], length, nullptr, nullptr);
    out.resize(strlen(out.c_str()));
    return out;
}

std::wstring Text(HWND window) {
    wchar_t buffer[1024] = {};
    GetWindowTextW(window, buffer, 1024);
    return buffer;
}

struct Search {
    const std::wstring* caption;  // null: any dialog owned by `owner`
    HWND owner;
    HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (!IsWindowVisible(window) || wcscmp(className, L"#32770") != 0) return TRUE;
    bool match = search->caption ? Text(window) == *search->caption
                                 : GetWindow(window, GW_OWNER) == search->owner;
    if (!match) return TRUE;
    search->found = window;
    return FALSE;
}

// The program's main window: visible, unowned, with the program's title. (Other
// windows of the program, hidden ones among them, may carry the same title.)
BOOL CALLBACK VisitMain(HWND window, LPARAM param) {
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER) || Text(window) != kMainTitle) {
        return TRUE;
    }
    *reinterpret_cast<HWND*>(param) = window;
    return FALSE;
}

HWND MainWindow() {
    HWND found = nullptr;
    EnumWindows(VisitMain, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND WaitForDialog(const std::wstring* caption, HWND owner) {
    for (int i = 0; i < 300; ++i) {
        Search search = {caption, owner, nullptr};
        EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        Sleep(100);
    }
    return nullptr;
}

// The message text of a message box: its static control that is not the icon.
std::wstring BoxText(HWND box) {
    HWND text = GetDlgItem(box, 0xFFFF);
    return text ? Text(text) : L"";
}

int AnswerBox(const std::wstring& caption, const std::wstring& answer) {
    HWND box = WaitForDialog(&caption, nullptr);
    if (!box) return 1;
    printf("%s\n", Utf8(BoxText(box)).c_str());
    fflush(stdout);
    int id = answer == L"yes" ? IDYES : answer == L"no" ? IDNO : IDOK;
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    return 0;
}

int AnswerOpenDialog(const std::wstring& path) {
    HWND main = MainWindow();
    HWND dialog = main ? WaitForDialog(nullptr, main) : nullptr;
    if (!dialog) return 1;
    if (path == L"--cancel") {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    }
    // The file name field: an edit inside the combo box cmb13, or the edit edt1.
    for (int id : {0x047C, 0x0480}) {
        HWND field = GetDlgItem(dialog, id);
        if (field) SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    }
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 0;
}

// A DROPFILES block written into the program's memory, as the shell's drop does.
int DropFiles(const std::vector<std::wstring>& files) {
    HWND main = MainWindow();
    if (!main) return 1;
    std::vector<char> block(sizeof(DROPFILES));
    for (const std::wstring& file : files) {
        const char* bytes = reinterpret_cast<const char*>(file.c_str());
        block.insert(block.end(), bytes, bytes + (file.size() + 1) * sizeof(wchar_t));
    }
    block.insert(block.end(), sizeof(wchar_t), '\0');
    auto* header = reinterpret_cast<DROPFILES*>(block.data());
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    DWORD processId = 0;
    GetWindowThreadProcessId(main, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    if (!process) return 1;
    void* remote = VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT, PAGE_READWRITE);
    bool written = remote && WriteProcessMemory(process, remote, block.data(), block.size(), nullptr);
    CloseHandle(process);
    if (!written) return 1;
    return PostMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0) ? 0 : 1;
}

// Nobody else may open the file while we hold it: copies onto it fail.
int HoldFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    printf("held\n");
    fflush(stdout);
    char buffer[64];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read) {
    }
    CloseHandle(file);
    return 0;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3) {
        fprintf(stderr, "usage: window_poke box CAPTION yes|no|ok | open PATH|--cancel | drop FILE... | hold FILE\n");
        return 2;
    }
    std::wstring command = argv[1];
    if (command == L"box" && argc >= 4) return AnswerBox(argv[2], argv[3]);
    if (command == L"open") return AnswerOpenDialog(argv[2]);
    if (command == L"drop") return DropFiles(std::vector<std::wstring>(argv + 2, argv + argc));
    if (command == L"hold") return HoldFile(argv[2]);
    return 2;
}
