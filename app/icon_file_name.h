// Where the APK's icon is written: the temporary folder plus a file name made of
// the package name and the version name. Both come from the APK, so the name is
// cleaned before it meets the file system. No operating system needed.
#pragma once
#include <string>

// tempFolder (ending in "\") + the cleaned packageName + versionName + ".png".
// Cleaning keeps the icon inside tempFolder and the name an ordinary file name:
// characters that Windows forbids in a file name (< > : " / \ | ? * and control
// characters) and every dot of a ".." run become "_"; a reserved device name
// (CON, NUL, COM1, ...) gets a "_" in front; the name is cut to a length that
// leaves room for the folder. Double-byte characters of the ANSI code page (GBK)
// are kept whole, so a trail byte that happens to equal "\" stays part of its
// character; a lead byte without a valid trail byte becomes "_".
std::string IconFileName(const std::string& tempFolder, const std::string& packageName,
                         const std::string& versionName);
