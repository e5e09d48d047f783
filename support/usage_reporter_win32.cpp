/*
 * Sends one usage report, either on the calling thread or on a detached one, from the host
 * setting, the machine id, the phone model and the tool version.
 */
#include "usage_reporter.h"

#include <windows.h>

#include "detached_thread.h"
#include "http_request.h"
#include "machine_id.h"
#include "usage_query.h"

int ReportUsage(const std::string& phoneModel) {
    std::string host = UsageHost();
    if (host.empty()) return kReportNotSent;
    std::string url = BuildUsageUrl(host, MachineIdText(), phoneModel, ToolVersionText());
    HttpRequestContext context;
    // The empty second argument is passed as SendRequest's body.
    return SendRequest(url, "", context);
}

void StartUsageReportThread(const std::string& phoneModel) {
    StartDetachedThread([phoneModel] { ReportUsage(phoneModel); });
}
