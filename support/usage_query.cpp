/*
 * Builds the usage report's pieces from plain values: the endpoint setting, the report URL and the
 * version text, none of which touch the operating system.
 */
#include "usage_query.h"

#include <cstdio>
#include <cstdlib>

#include "http_url.h"

#ifndef QUOM_USAGE_DEFAULT_HOST
// With an empty built-in default, a report goes out only when the environment names a host.
#define QUOM_USAGE_DEFAULT_HOST ""
#endif

std::string UsageHostSetting(const char* environmentValue, const char* builtInDefault) {
    std::string host =
        environmentValue && *environmentValue ? environmentValue : builtInDefault;
    // An invalid value gives "" rather than falling back to the default.
    return IsHostAndPort(host) ? host : "";
}

std::string UsageHost() {
    return UsageHostSetting(std::getenv("QUOM_USAGE_HOST"), QUOM_USAGE_DEFAULT_HOST);
}

std::string BuildUsageUrl(const std::string& host, const std::string& id,
                          const std::string& phone, const std::string& toolVersion) {
    // Only the three values are percent-encoded; the host goes in as IsHostAndPort accepted it.
    return "http://" + host + "/count.php?module=installapk&id=" + PercentEncode(id) +
           "&phone=" + PercentEncode(phone) + "&toolversion=" + PercentEncode(toolVersion);
}

std::string FormatFileVersion(std::uint32_t versionMs, std::uint32_t versionLs) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(versionMs >> 16),
                  static_cast<int>(versionMs & 0xFFFF), static_cast<int>(versionLs >> 16),
                  static_cast<int>(versionLs & 0xFFFF));
    return text;
}
