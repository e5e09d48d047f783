#include <windows.h>

#include <cstring>
#include <memory>
#include <vector>

#include "process_runner.h"

namespace {

constexpr DWORD kPollMilliseconds = 10;

// A pipe whose two ends are inheritable; the end this process keeps is then replaced by
// a non-inheritable duplicate, so that the child gets only its own end.
bool CreateInheritablePipe(Win32Handle* read, Win32Handle* write) {
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    security.lpSecurityDescriptor = nullptr;
    security.bInheritHandle = TRUE;
    HANDLE r = nullptr;
    HANDLE w = nullptr;
    if (!CreatePipe(&r, &w, &security, ProcessRunner::kPipeSize)) return false;
    read->Reset(r);
    write->Reset(w);
    return true;
}

bool DuplicateForSelf(const Win32Handle& inheritable, Win32Handle* own) {
    HANDLE self = GetCurrentProcess();
    HANDLE duplicate = nullptr;
    if (!DuplicateHandle(self, inheritable.Get(), self, &duplicate, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        return false;
    }
    own->Reset(duplicate);
    return true;
}

}  // namespace

bool ProcessRunner::CreatePipes() {
    if (!CreateInheritablePipe(&childOutputRead_, &childOutputWrite_)) return false;
    if (!DuplicateForSelf(childOutputRead_, &ownOutput_)) return false;
    childOutputRead_.Reset();
    if (!CreateInheritablePipe(&childInputRead_, &childInputWrite_)) return false;
    if (!DuplicateForSelf(childInputWrite_, &ownInput_)) return false;
    childInputWrite_.Reset();
    return true;
}

bool ProcessRunner::StartChild(const char* commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = childInputRead_.Get();
    startup.hStdOutput = childOutputWrite_.Get();
    startup.hStdError = childOutputWrite_.Get();
    // CreateProcessA may write into the command line, so it gets its own copy.
    std::vector<char> command(commandLine, commandLine + strlen(commandLine) + 1);
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info)) {
        return false;
    }
    process_.Reset(info.hProcess);
    thread_.Reset(info.hThread);
    processId_ = info.dwProcessId;
    threadId_ = info.dwThreadId;
    return true;
}

// Takes what the pipe holds now. Reads never ask for more than is waiting, so they
// never block. False when a read fails.
bool ProcessRunner::DrainOutput() {
    for (;;) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(ownOutput_.Get(), nullptr, 0, nullptr, &waiting, nullptr)) return true;
        if (waiting == 0) return true;
        DWORD got = 0;
        const DWORD want = waiting < kPipeSize ? waiting : kPipeSize;
        if (!ReadFile(ownOutput_.Get(), readBuffer_, want, &got, nullptr) || got == 0) {
            return false;
        }
        output_.append(readBuffer_, got);
    }
}

void ProcessRunner::CloseAll() {
    childInputRead_.Reset();
    childInputWrite_.Reset();
    childOutputRead_.Reset();
    childOutputWrite_.Reset();
    ownInput_.Reset();
    ownOutput_.Reset();
    process_.Reset();
    thread_.Reset();
}

bool ProcessRunner::Run(const char* commandLine, unsigned long limitMs) {
    output_.clear();
    if (!commandLine || !CreatePipes() || !StartChild(commandLine)) {
        CloseAll();
        return false;
    }
    // The child now holds the only writer, and this process no reader of its input.
    childOutputWrite_.Reset();
    childInputRead_.Reset();

    // The pipe is emptied while the child runs: a child that writes more than the pipe
    // holds would otherwise wait on the pipe while we wait on the child.
    bool readOk = true;
    ended_ = false;
    const ULONGLONG deadline = GetTickCount64() + limitMs;
    for (;;) {
        const DWORD waited = WaitForSingleObject(process_.Get(), kPollMilliseconds);
        if (readOk && !DrainOutput()) {
            readOk = false;
            ownOutput_.Reset();  // the child's further writes fail rather than block
        }
        if (waited != WAIT_TIMEOUT) break;
        if (GetTickCount64() >= deadline) {
            TerminateProcess(process_.Get(), 1);
            WaitForSingleObject(process_.Get(), kPollMilliseconds * 100);
            ended_ = true;
            break;
        }
    }
    if (readOk && !DrainOutput()) readOk = false;
    CloseAll();

    const bool reportsError =
        output_.find("error") != std::string::npos || output_.find("Error") != std::string::npos;
    return readOk && !ended_ && !reportsError;
}

std::string CaptureOutput(const char* commandLine, unsigned long limitMs) {
    auto runner = std::make_unique<ProcessRunner>();
    runner->Run(commandLine, limitMs);
    return runner->Ended() ? std::string() : runner->Output();
}
