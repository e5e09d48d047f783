#include "install_session_texts.h"

#include <cstdio>

#include "adb_helper_replies.h"

std::string SessionCreateRequest(uint64_t totalBytes, bool internal, bool withLocation,
                                 const InstallOptions& options) {
    std::string request = "shell:pm install-create -r" + options.Text() + " ";
    if (withLocation) request += std::string(LocationOption(internal)) + " ";
    return request + "-S " + std::to_string(totalBytes);
}

bool ReadSessionId(const std::string& reply, std::string* id) {
    const std::string marker = "Success: created install session [";
    const size_t at = reply.find(marker);
    if (at == std::string::npos) return false;
    const size_t start = at + marker.size();
    const size_t end = reply.find(']', start);
    if (end == std::string::npos || end == start || end - start > 10) return false;
    const std::string digits = reply.substr(start, end - start);
    // The id goes back into shell commands: digits only.
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    *id = digits;
    return true;
}

bool RefusesLocationOption(const std::string& reply, bool internal) {
    return RefusesOption(reply, LocationOption(internal));
}

std::string SessionWriteRequest(uint64_t size, const std::string& id, const std::string& name,
                                const std::string& phonePath) {
    return "shell:pm install-write -S " + std::to_string(size) + " " + id + " " + name + " " +
           phonePath + "; rm -f " + phonePath;
}

std::string SessionCommitRequest(const std::string& id) { return "shell:pm install-commit " + id; }

std::string SessionAbandonRequest(const std::string& id) {
    return "shell:pm install-abandon " + id;
}

std::string SessionApkPath(uint32_t tickCount, unsigned n) {
    char path[64];
    snprintf(path, sizeof path, "/data/local/tmp/%u_%u.apk", tickCount, n);
    return path;
}
