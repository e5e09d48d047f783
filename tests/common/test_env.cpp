#include "test_env.h"

#include <cstdlib>
#include <filesystem>

namespace testenv {

std::string Var(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string NativePath(const std::string& linuxPath) {
#ifdef _WIN32
    if (linuxPath.empty() || linuxPath[0] != '/') return linuxPath;
    std::string path = "Z:" + linuxPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
#else
    return linuxPath;
#endif
}

static std::string Join(const std::string& base, const std::string& relative) {
    return NativePath(base + "/" + relative);
}

std::string SourcePath(const std::string& relative) {
    return Join(Var("QUOM_SOURCE_DIR"), relative);
}

std::string ThirdPartyPath(const std::string& relative) {
    return Join(Var("QUOM_THIRD_PARTY"), relative);
}

std::string BuildPath(const std::string& relative) { return Join(Var("QUOM_BUILD_DIR"), relative); }

std::string RealApkPath() {
    return ThirdPartyPath("io.appium.settings/package/apks/settings_apk-debug.apk");
}

std::string AaptExePath() { return ThirdPartyPath("aaptjs/package/bin/win32/aapt.exe"); }

std::string ScratchDir(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(BuildPath("scratch")) / name;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    return dir.string();
}

}  // namespace testenv
