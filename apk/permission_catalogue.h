// The built-in catalogue of Android permissions: names to short Chinese descriptions
// (narrow text in the ANSI code page), and the risky subset the window warns about.
#pragma once
#include <map>
#include <string>

using PermissionTable = std::map<std::string, std::string>;

// Empties the table, then fills it with every permission the catalogue describes
// (the risky ones included).
void FillGeneralPermissions(PermissionTable& table);

// Empties the table, then fills it with the permissions shown as risky.
void FillRiskyPermissions(PermissionTable& table);
