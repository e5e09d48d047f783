#include "icon_file_name.h"

#include <cctype>

namespace {

// Room for the name within a 260-character path, whatever the temporary folder.
constexpr size_t kMaxNameBytes = 120;

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

bool IsForbidden(unsigned char c) {
    if (c < 0x20 || c == 0x7F) return true;
    switch (c) {
        case '<':
        case '>':
        case ':':
        case '"':
        case '/':
        case '\\':
        case '|':
        case '?':
        case '*':
            return true;
        default:
            return false;
    }
}

// Forbidden characters out, double-byte characters whole, cut at kMaxNameBytes.
std::string ReplaceForbidden(const std::string& raw) {
    std::string name;
    for (size_t i = 0; i < raw.size() && name.size() < kMaxNameBytes; ++i) {
        unsigned char c = static_cast<unsigned char>(raw[i]);
        if (IsLeadByte(c)) {
            bool paired = i + 1 < raw.size() && IsTrailByte(static_cast<unsigned char>(raw[i + 1]));
            if (paired && name.size() + 2 <= kMaxNameBytes) {
                name.append(raw, i, 2);
                ++i;
            } else if (!paired) {
                name += '_';
            } else {
                break;  // the whole character does not fit
            }
            continue;
        }
        name += IsForbidden(c) || c >= 0x80 ? '_' : static_cast<char>(c);
    }
    return name;
}

// Dots next to another dot become "_": no "..", which path layers take as the parent.
void BreakDotRuns(std::string& name) {
    std::string out = name;
    for (size_t i = 0; i < name.size(); ++i) {
        bool dotBefore = i > 0 && name[i - 1] == '.';
        bool dotAfter = i + 1 < name.size() && name[i + 1] == '.';
        if (name[i] == '.' && (dotBefore || dotAfter)) out[i] = '_';
    }
    name = out;
}

std::string Upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return out;
}

// "CON.png" opens the console, not a file: device names are reserved before any dot.
bool IsReservedDeviceName(const std::string& name) {
    std::string stem = Upper(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    static const char* const kReserved[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* reserved : kReserved) {
        if (stem == reserved) return true;
    }
    bool numbered =
        stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0);
    return numbered && stem[3] >= '0' && stem[3] <= '9';
}

}  // namespace

std::string IconFileName(const std::string& tempFolder, const std::string& packageName,
                         const std::string& versionName) {
    std::string name = ReplaceForbidden(packageName + versionName);
    BreakDotRuns(name);
    if (!name.empty() && name.back() == '.') name.back() = '_';  // no ".." before "png"
    if (IsReservedDeviceName(name)) name = "_" + name;
    return tempFolder + name + ".png";
}
