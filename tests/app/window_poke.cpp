// window_poke: what a user does to the program's dialogs, for tests that drive the
// real program under Wine (where no user and no shell drag source exist).
//
//     window_poke.exe PROGRAM COMMAND ...
//
// PROGRAM is the full path of the program under test: only its windows count (other
// tests may run copies of the same program elsewhere in the same Wine server).
//
//     window_poke.exe box CAPTION yes|no|ok   waits for a message box with that
//                                             caption, prints its text, answers it
//                     (or --peek: leaves it open); CAPTION * takes any
//     window_poke.exe handover                 posts the main window what a later
//                                             copy sends with its APK (UM_OPEN_APK)
//     window_poke.exe open PATH|--cancel       fills in the open-file dialog of the
//                                             main window and confirms (or cancels)
//     window_poke.exe drop FILE...             drops the files on the main window
//     window_poke.exe hold FILE                keeps FILE open and unshared (as a
//                                             program using it would) until its
//                                             standard input closes
//     window_poke.exe writable FILE            whether another program could open
//                                             FILE for writing now: prints "yes" or
//                                             "no"
//     window_poke.exe answers MS               whether the main window handles a
//                                             message within MS milliseconds
//                                             (prints the time it took)
//     window_poke.exe fill CAPTION ID TEXT...  empties the fields of the dialog with
//                                             that caption, types each TEXT into the
//                                             field ID and
//                                             presses its default button; when the
//                                             dialog stays open, prints its texts
//                                             and leaves it (exit status 3)
//     window_poke.exe cancel CAPTION           closes that dialog as Escape does
//     window_poke.exe start FILE...            starts the program once per file, one
//                                             after the other without waiting, as
//                                             Explorer opens several selected files
//     window_poke.exe list                     lists the top-level windows
//
// Arguments and output are UTF-8. Each command waits up to 30 s; exit status 0
// when done, 1 when the window never came.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

namespace {

const wchar_t kMainTitle[] = L"quomAPK\x5B89\x88C5\x5668";  // quomAPK安装器
const UINT kOpenApkMessage = 1124;                          // UM_OPEN_APK

std::wstring g_program;  // the program under test, as its process reports its image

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

DWORD ProcessOf(HWND window) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    return id;
}

bool SameProcess(HWND a, HWND b) { return ProcessOf(a) == ProcessOf(b); }

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = towlower(c);
    return text;
}

// Whether the window belongs to a process running the program under test.
bool OfProgram(HWND window) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ProcessOf(window));
    if (!process) return false;
    wchar_t image[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    bool ok = QueryFullProcessImageNameW(process, 0, image, &size);
    CloseHandle(process);
    return ok && Lower(image) == Lower(g_program);
}

struct Search {
    const std::wstring* caption;  // null: any other dialog of the process of `owner`
    HWND owner;
    HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (!IsWindowVisible(window) || wcscmp(className, L"#32770") != 0 || !OfProgram(window)) {
        return TRUE;
    }
    bool match = search->caption ? *search->caption == L"*" || Text(window) == *search->caption
                                 : window != search->owner && SameProcess(window, search->owner);
    if (!match) return TRUE;
    search->found = window;
    return FALSE;
}

// The program's main window: visible, unowned, with the program's title. (Other
// windows of the program, hidden ones among them, may carry the same title.)
BOOL CALLBACK VisitMain(HWND window, LPARAM param) {
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER) || Text(window) != kMainTitle ||
        !OfProgram(window)) {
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

// Returns once the dialog has gone, so the caller's next click meets an enabled window.
int WaitUntilGone(HWND dialog) {
    for (int i = 0; i < 300 && IsWindow(dialog); ++i) Sleep(100);
    return IsWindow(dialog) ? 1 : 0;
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
    if (answer == L"--peek") return 0;
    int id = answer == L"yes" ? IDYES : answer == L"no" ? IDNO : IDOK;
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    return WaitUntilGone(box);
}

int AnswerOpenDialog(const std::wstring& path) {
    HWND main = MainWindow();
    HWND dialog = main ? WaitForDialog(nullptr, main) : nullptr;
    if (!dialog) return 1;
    if (path == L"--cancel") {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return WaitUntilGone(dialog);
    }
    // The file name field: an edit inside the combo box cmb13, or the edit edt1.
    for (int id : {0x047C, 0x0480}) {
        HWND field = GetDlgItem(dialog, id);
        if (field) SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    }
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return WaitUntilGone(dialog);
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
    bool written =
        remote && WriteProcessMemory(process, remote, block.data(), block.size(), nullptr);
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
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) &&
           read) {
    }
    CloseHandle(file);
    return 0;
}

// As an editor or a download would open it, sharing everything.
int SayWhetherWritable(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    printf(file == INVALID_HANDLE_VALUE ? "no\n" : "yes\n");
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return 0;
}

BOOL CALLBACK PrintStatic(HWND control, LPARAM) {
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    if (_wcsicmp(className, L"Static") == 0 && !Text(control).empty())
        printf("%s\n", Utf8(Text(control)).c_str());
    return TRUE;
}

BOOL CALLBACK ClearEdit(HWND control, LPARAM) {
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    if (_wcsicmp(className, L"Edit") == 0)
        SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    return TRUE;
}

// Every field starts empty, as a user who fills in the form anew leaves it.
int FillDialog(const std::wstring& caption, const std::vector<std::wstring>& fields) {
    HWND dialog = WaitForDialog(&caption, nullptr);
    if (!dialog) return 1;
    EnumChildWindows(dialog, ClearEdit, 0);
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        HWND field = GetDlgItem(dialog, _wtoi(fields[i].c_str()));
        if (!field) return 1;
        SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fields[i + 1].c_str()));
    }
    // Sent, not posted: once it returns the dialog has decided, and a dialog that ended
    // is hidden at once (EndDialog), however long it takes to go away.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    if (!IsWindow(dialog) || !IsWindowVisible(dialog)) return 0;
    EnumChildWindows(dialog, PrintStatic, 0);
    return 3;
}

int CancelDialog(const std::wstring& caption) {
    HWND dialog = WaitForDialog(&caption, nullptr);
    if (!dialog) return 1;
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return WaitUntilGone(dialog);
}

// The association's command line, "<program>" FILE, for each file in turn.
int StartCopies(const std::vector<std::wstring>& files) {
    for (const std::wstring& file : files) {
        std::wstring line = L"\"" + g_program + L"\" " + file;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started = {};
        if (!CreateProcessW(g_program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &started)) {
            return 1;
        }
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
    return 0;
}

BOOL CALLBACK ListOne(HWND window, LPARAM) {
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    printf("%p %s [%s] visible=%d owner=%p pid=%lu ours=%d\n", (void*)window,
           Utf8(className).c_str(), Utf8(Text(window)).c_str(), IsWindowVisible(window),
           (void*)GetWindow(window, GW_OWNER), ProcessOf(window), OfProgram(window));
    return TRUE;
}

// A window whose thread waits on something else handles no message meanwhile.
int Answers(int milliseconds) {
    HWND main = MainWindow();
    if (!main) return 1;
    DWORD_PTR ignored = 0;
    const DWORD start = GetTickCount();
    const bool answered = SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL,
                                              static_cast<UINT>(milliseconds), &ignored) != 0;
    printf("%lu\n", static_cast<unsigned long>(GetTickCount() - start));
    return answered ? 0 : 1;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3) {
        fprintf(stderr,
                "usage: window_poke PROGRAM box CAPTION yes|no|ok | open PATH|--cancel"
                " | drop FILE... | hold FILE | list\n");
        return 2;
    }
    g_program = argv[1];
    std::wstring command = argv[2];
    if (command == L"list") return EnumWindows(ListOne, 0) ? 0 : 1;
    if (command == L"box" && argc >= 5) return AnswerBox(argv[3], argv[4]);
    if (command == L"open" && argc >= 4) return AnswerOpenDialog(argv[3]);
    if (command == L"drop") return DropFiles(std::vector<std::wstring>(argv + 3, argv + argc));
    if (command == L"hold" && argc >= 4) return HoldFile(argv[3]);
    if (command == L"writable" && argc >= 4) return SayWhetherWritable(argv[3]);
    if (command == L"start") return StartCopies(std::vector<std::wstring>(argv + 3, argv + argc));
    if (command == L"fill" && argc >= 4)
        return FillDialog(argv[3], std::vector<std::wstring>(argv + 4, argv + argc));
    if (command == L"cancel" && argc >= 4) return CancelDialog(argv[3]);
    if (command == L"answers" && argc >= 4) return Answers(_wtoi(argv[3]));
    if (command == L"handover") {
        HWND main = MainWindow();
        return main && PostMessageW(main, kOpenApkMessage, 0, 0) ? 0 : 1;
    }
    return 2;
}
