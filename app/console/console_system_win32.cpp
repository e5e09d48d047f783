#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs

#include "console_system_win32.h"

namespace {

// Frees what CommandLineToArgvW returned.
struct ArgvOwner {
    LPWSTR* argv;
    ~ArgvOwner() {
        if (argv) LocalFree(argv);
    }
};

bool ToAnsi(const wchar_t* wide, std::string* ansi) {
    BOOL lost = FALSE;
    int length =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0, nullptr, &lost);
    if (length <= 0 || lost) return false;
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, &text[0], length, nullptr, &lost);
    text.resize(static_cast<size_t>(length) - 1);  // the terminating zero
    *ansi = text;
    return !lost;
}

}  // namespace

bool ReadArguments(std::vector<std::string>* args, int* bad) {
    args->clear();
    int count = 0;
    ArgvOwner owner{CommandLineToArgvW(GetCommandLineW(), &count)};
    if (!owner.argv) return true;
    for (int i = 1; i < count; ++i) {
        std::string arg;
        if (!ToAnsi(owner.argv[i], &arg)) {
            *bad = i;
            return false;
        }
        args->push_back(arg);
    }
    return true;
}

bool FileReadable(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}
