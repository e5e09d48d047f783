// What a usage count says and where it goes: the endpoint host setting, the
// report URL and the version text. No operating system needed.
#pragma once
#include <cstdint>
#include <string>

// The endpoint as "host" or "host:port": the environment's QUOM_USAGE_HOST when it
// is set and not empty, else the build's default. A value that is not a host (or
// host:port) gives "", and so does no setting at all: then no report is sent.
std::string UsageHostSetting(const char* environmentValue, const char* builtInDefault);

// UsageHostSetting with the real environment and the default chosen when building.
std::string UsageHost();

// "http://HOST/count.php?module=installapk&id=ID&phone=PHONE&toolversion=VERSION",
// with the three values percent-encoded (a phone model carries blanks and the
// phone's line end).
std::string BuildUsageUrl(const std::string& host, const std::string& id,
                          const std::string& phone, const std::string& toolVersion);

// "%d.%d.%d.%d" from the four 16-bit parts of a file version, most significant first.
std::string FormatFileVersion(std::uint32_t versionMs, std::uint32_t versionLs);
