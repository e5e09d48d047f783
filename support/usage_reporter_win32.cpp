#include "usage_reporter.h"

#include <windows.h>

#include <memory>

#include "http_request.h"
#include "machine_id.h"
#include "usage_query.h"

namespace {

DWORD WINAPI ReportThread(LPVOID argument) {
    std::unique_ptr<std::string> phoneModel(static_cast<std::string*>(argument));
    ReportUsage(*phoneModel);
    return 0;
}

}  // namespace

int ReportUsage(const std::string& phoneModel) {
    std::string host = UsageHost();
    if (host.empty()) return kReportNotSent;
    std::string url = BuildUsageUrl(host, MachineIdText(), phoneModel, ToolVersionText());
    HttpRequestContext context;
    return SendRequest(url, "", context);
}

void StartUsageReportThread(const std::string& phoneModel) {
    auto* argument = new std::string(phoneModel);
    HANDLE thread = CreateThread(nullptr, 0, ReportThread, argument, CREATE_SUSPENDED, nullptr);
    if (!thread) {
        delete argument;
        return;
    }
    ResumeThread(thread);
    CloseHandle(thread);
}
