// The anonymous usage count: one POST to the usage-count endpoint with the machine
// id, the current phone's model and this program's version, on a thread of its own.
#pragma once
#include <string>

// The program's own file version from its version resource ("1.0.1.1"), or "" when
// the resource is missing or unreadable.
std::string ToolVersionText();

// ReportUsage's result when no endpoint host is configured and nothing was sent.
constexpr int kReportNotSent = -1;

// One report, start to end, on the calling thread: kReportNotSent without an
// endpoint host, else the result of SendRequest. The report thread drops it.
int ReportUsage(const std::string& phoneModel);

// Starts ReportUsage on a new thread that nobody waits for; failures stay silent.
// phoneModel is the current phone's model (apkInfo.CurrentModel()), empty when none.
void StartUsageReportThread(const std::string& phoneModel);
