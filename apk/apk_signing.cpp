#include "apk_signing.h"

#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "ascii_text.h"
#include "zip_archive.h"
#include "zip_reader.h"

namespace {

// The block ends in its size and this magic, just before the central directory, and
// begins with the same size: the package manager finds it so.
const char kBlockMagic[] = "APK Sig Block 42";
constexpr uint32_t kMagicLength = sizeof kBlockMagic - 1;
constexpr uint32_t kFooterLength = 8 + kMagicLength;
const char kMetaInf[] = "meta-inf/";

uint64_t Le64(const uint8_t* bytes) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

bool HasSigningBlock(ZipReader* reader) {
    uint8_t footer[kFooterLength];
    if (ReadBeforeCentralDirectory(reader, kFooterLength, footer, kFooterLength) != kZipOk ||
        std::memcmp(footer + 8, kBlockMagic, kMagicLength) != 0)
        return false;
    // The size counts the block without its leading size field.
    const uint64_t size = Le64(footer);
    uint8_t header[8];
    return size >= kFooterLength && size < (uint64_t{1} << 40) &&
           ReadBeforeCentralDirectory(reader, size + 8, header, sizeof header) == kZipOk &&
           Le64(header) == size;
}

// The name without META-INF/ and without its extension, when it is a file right under
// META-INF/ ending in `extension`; "" otherwise.
std::string SignatureStem(const std::string& lowerName, const char* extension) {
    const std::string tail = extension;
    if (!StartsWith(lowerName, kMetaInf) || !EndsWith(lowerName, tail)) return "";
    const std::string stem = lowerName.substr(
        sizeof kMetaInf - 1, lowerName.size() - tail.size() - (sizeof kMetaInf - 1));
    return stem.find('/') == std::string::npos ? stem : "";
}

// A signature file (.SF) with its signature block (.RSA, .DSA or .EC) of the same name,
// as the package manager pairs them.
bool HasJarSignature(ZipReader* reader) {
    // The names only, read with the directory in one go: describing each entry reads
    // its local header too, some milliseconds for an APK of a few hundred entries.
    std::vector<std::string> names;
    if (!reader->ListNames(&names)) return false;
    std::set<std::string> signatureFiles, blocks;
    for (const std::string& entryName : names) {
        const std::string name = AsciiLower(entryName);
        const std::string sf = SignatureStem(name, ".sf");
        if (!sf.empty()) signatureFiles.insert(sf);
        for (const char* extension : {".rsa", ".dsa", ".ec"}) {
            const std::string stem = SignatureStem(name, extension);
            if (!stem.empty()) blocks.insert(stem);
        }
    }
    for (const std::string& stem : signatureFiles) {
        if (blocks.count(stem)) return true;
    }
    return false;
}

}  // namespace

const char* SigningName(ApkSigning signing) {
    switch (signing) {
        case ApkSigning::kNone:
            return "none";
        case ApkSigning::kV1:
            return "v1";
        case ApkSigning::kV2Plus:
            return "v2+";
        case ApkSigning::kBoth:
            return "v1+v2+";
        case ApkSigning::kUnknown:
            break;
    }
    return "";
}

ApkSigning ReadApkSigning(ZipReader* reader) {
    if (!reader) return ApkSigning::kUnknown;
    const bool v1 = HasJarSignature(reader);
    const bool block = HasSigningBlock(reader);
    if (v1 && block) return ApkSigning::kBoth;
    if (v1) return ApkSigning::kV1;
    return block ? ApkSigning::kV2Plus : ApkSigning::kNone;
}

ApkSigning ReadApkSigningOf(const std::string& path) {
    ZipReader* reader = nullptr;
    if (OpenArchive(path.c_str(), &reader) != kZipOk) return ApkSigning::kUnknown;
    const ApkSigning signing = ReadApkSigning(reader);
    CloseArchive(reader);
    return signing;
}
