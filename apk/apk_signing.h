// How an APK is signed, from its own bytes: v1 signature files under META-INF/, and
// an APK Signing Block (v2 and later schemes) right before the central directory.
// No operating system needed.
#pragma once
#include <string>

class ZipReader;

enum class ApkSigning {
    kUnknown,  // the file could not be read as an archive
    kNone,
    kV1,      // JAR signing only: Android 11 refuses it for apps that target it
    kV2Plus,  // a signing block only
    kBoth,
};

// "none", "v1", "v2+", "v1+v2+"; "" for kUnknown.
const char* SigningName(ApkSigning signing);

// From an open archive: its entry names and the bytes before its central directory.
ApkSigning ReadApkSigning(ZipReader* reader);
// The same for a file; kUnknown when it cannot be opened as an archive.
ApkSigning ReadApkSigningOf(const std::string& path);
