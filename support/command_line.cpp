#include "command_line.h"

#include <cstddef>

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

// True when line begins with name (ASCII letters without case, as file names
// compare) and the name ends there: at the end of the line or at a blank.
bool BeginsWithName(const std::wstring& line, const std::wstring& name) {
    if (name.empty() || line.size() < name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (FoldAscii(line[i]) != FoldAscii(name[i])) return false;
    }
    return line.size() == name.size() || IsBlank(line[name.size()]);
}

// Where the program's name ends in line.
size_t NameEnd(const std::wstring& line, const std::wstring& programFile) {
    if (!line.empty() && line[0] == L'"') {
        size_t close = line.find(L'"', 1);
        return close == std::wstring::npos ? line.size() : close + 1;
    }
    if (BeginsWithName(line, programFile)) return programFile.size();
    size_t i = 0;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    return i;
}

}  // namespace

std::string QuotedCommand(const std::string& program, const std::string& arguments) {
    std::string line = "\"" + program + "\"";
    if (!arguments.empty()) line += " " + arguments;
    return line;
}

std::wstring CommandLineTail(const std::wstring& line, const std::wstring& programFile) {
    size_t i = NameEnd(line, programFile);
    while (i < line.size() && IsBlank(line[i])) ++i;
    return line.substr(i);
}
