// The package manager's session commands that install several APKs of one
// application together, and how their replies are read. No operating system needed.
#pragma once
#include <cstdint>
#include <string>

#include "adb_helper_replies.h"

// "shell:pm install-create -r [OPTIONS] -f|-s -S TOTAL", or without the location option.
std::string SessionCreateRequest(uint64_t totalBytes, bool internal, bool withLocation,
                                 const InstallOptions& options = InstallOptions());

// The id in "Success: created install session [1234]"; false when there is none.
bool ReadSessionId(const std::string& reply, std::string* id);

// True when the package manager refused the location option (current phones have no
// "-s"): the session is then created without one.
bool RefusesLocationOption(const std::string& reply, bool internal);

// "shell:pm install-write -S SIZE ID NAME PATH; rm -f PATH": the session keeps a copy
// of what it was given, so the pushed file goes in the same command. A phone command
// costs a process start (pm: a whole Java runtime); rm beside it costs next to nothing.
std::string SessionWriteRequest(uint64_t size, const std::string& id, const std::string& name,
                                const std::string& phonePath);
std::string SessionCommitRequest(const std::string& id);   // "shell:pm install-commit ID"
std::string SessionAbandonRequest(const std::string& id);  // "shell:pm install-abandon ID"

// "/data/local/tmp/<tick>_<n>.apk": where the n-th APK of a session is pushed.
std::string SessionApkPath(uint32_t tickCount, unsigned n);
