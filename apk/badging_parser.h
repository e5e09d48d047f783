// Picks an application's identity out of the text that `aapt d badging` prints
// (already converted to the ANSI code page). No operating system needed.
#pragma once
#include <string>

#include "permission_catalogue.h"

// Follows every description in the two permission texts, the last one included.
inline constexpr char kPermissionSeparator[] = "_QUOM_PERMMISSON_";

// Printed by aapt when the file is no package it can read.
bool IsDumpFailure(const std::string& out);

// The text after the first occurrence of marker, up to the next apostrophe (or the
// end of out); empty when the marker is missing. Case-sensitive, taken unchanged.
std::string BadgingValue(const std::string& out, const char* marker);

// "Android 2.2" for "8" and so on; any other level is returned as given.
std::string SdkTextForLevel(const std::string& level);

// Descriptions of the requested permissions that the catalogue knows, in request
// order, each followed by the separator: risky ones to riskyText, the others to
// ordinaryText. Both texts are rebuilt from empty.
void SortPermissions(const std::string& out, const PermissionTable& risky,
                     const PermissionTable& general, std::string* ordinaryText,
                     std::string* riskyText);

struct BadgingFields {
    std::string label;
    std::string packageName;
    std::string versionCode;
    std::string versionName;
    std::string sdkText;
    std::string iconPath;
};

// Every field of one report by the markers above; the caller checks IsDumpFailure first.
BadgingFields ParseBadging(const std::string& out);
