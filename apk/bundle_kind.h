// Whether a file is an APK or a bundle of split APKs, and which kind of bundle.
#pragma once
#include <string>

#include "bundle_layout.h"

// By the archive's content; where that says nothing (a file that is no archive, such
// as an encrypted .apkm), by the extension of the file's long name. The name handed
// in may be a short (8.3) one, whose extension does not tell.
BundleKind BundleKindOfFile(const std::string& path);
