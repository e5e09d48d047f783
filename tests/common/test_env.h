// Where tests find the source tree, the build tree and the pinned downloads,
// whether they run natively or as Windows programs under Wine.
#pragma once
#include <string>

namespace testenv {

// Value of an environment variable, or "" when unset.
std::string Var(const char* name);

// A Linux path as the running program must spell it: unchanged natively,
// "Z:\..." under Wine (Wine maps the Linux root to drive Z).
std::string NativePath(const std::string& linuxPath);

// Paths below the source tree, the pinned downloads and the build tree.
std::string SourcePath(const std::string& relative);
std::string ThirdPartyPath(const std::string& relative);
std::string BuildPath(const std::string& relative);

// The real APK of the handbook (io.appium.settings 8.0.10).
std::string RealApkPath();
// The real Windows aapt.exe.
std::string AaptExePath();

// A fresh, empty scratch folder for one test (native spelling, no trailing separator).
std::string ScratchDir(const std::string& name);

}  // namespace testenv
