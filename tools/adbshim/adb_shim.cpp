// adb.exe for the Wine development set-up: there is no Windows adb.exe to be had
// here, so this one hands its command to the Linux adb (Wine runs Linux programs
// started from Windows ones). For "start-server" it waits until the server
// answers and then acknowledges with "OK\n" on standard output, as adb.exe does.
// On a real Windows machine the real adb.exe takes its place.
#include <winsock2.h>
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int ServerPort() {
    const char* text = getenv("ANDROID_ADB_SERVER_PORT");
    int port = text ? atoi(text) : 0;
    return port > 0 && port < 65536 ? port : 5037;
}

bool ServerAnswers(int port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    closesocket(s);
    return ok;
}

DWORD RunLinuxAdb(const std::string& arguments) {
    const char* adb = getenv("QUOM_LINUX_ADB");
    std::string command = std::string(adb && *adb ? adb : "Z:\\usr\\bin\\adb") + " " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return 1;
    }
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    std::string arguments;
    for (int i = 1; i < argc; ++i) arguments += std::string(i > 1 ? " " : "") + argv[i];
    if (arguments != "start-server") return static_cast<int>(RunLinuxAdb(arguments));

    RunLinuxAdb("start-server");
    int port = ServerPort();
    for (int i = 0; i < 100 && !ServerAnswers(port); ++i) Sleep(100);
    if (!ServerAnswers(port)) return 1;
    fputs("OK\n", stdout);
    fflush(stdout);
    return 0;
}
