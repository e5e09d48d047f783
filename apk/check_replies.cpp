#include "check_replies.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sstream>

#include "ascii_text.h"

const char kDataFreeRequest[] = "shell:df /data";
const char kAbi2Request[] = "shell:getprop ro.product.cpu.abi2";

namespace {

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool AllDigits(const std::string& text) {
    return !text.empty() && text.size() < 19 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// "110816572" (1K blocks) -> bytes.
int64_t Blocks(const std::string& text) {
    return AllDigits(text) ? std::strtoll(text.c_str(), nullptr, 10) * 1024 : -1;
}

// toolbox's printsize: "719.5M", "1.9G", "512.0K" (units of 1024), or plain bytes.
int64_t ToolboxSize(const std::string& text) {
    static const char kUnits[] = "KMGT";
    std::string number = text;
    int64_t unit = 1;
    const char* suffix = text.empty() ? nullptr : std::strchr(kUnits, text.back());
    if (suffix && *suffix) {
        unit = int64_t{1} << (10 * (suffix - kUnits + 1));
        number.pop_back();
    }
    const size_t dot = number.find('.');
    const std::string whole = number.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "0" : number.substr(dot + 1);
    if (!AllDigits(whole) || !AllDigits(fraction) || fraction.size() > 3) return -1;
    return static_cast<int64_t>(std::strtod(number.c_str(), nullptr) * static_cast<double>(unit));
}

// The first row after the header; a long device name may stand alone on its line, its
// numbers on the next.
std::vector<std::string> RowAfter(const std::vector<std::string>& lines, size_t header) {
    std::vector<std::string> row;
    for (size_t i = header + 1; i < lines.size() && row.size() < 4; ++i) {
        const std::vector<std::string> words = Words(lines[i]);
        row.insert(row.end(), words.begin(), words.end());
    }
    return row;
}

// Android 2's one line per path.
int64_t OldToolboxFree(const std::string& line) {
    const std::string tail = "K available";
    const size_t at = line.find(tail);
    const size_t comma = line.rfind(", ", at);
    if (!StartsWith(line, "/data:") || at == std::string::npos || comma == std::string::npos)
        return -1;
    return Blocks(line.substr(comma + 2, at - comma - 2));
}

}  // namespace

int64_t ReadDataFreeBytes(const std::string& dfReply) {
    const std::vector<std::string> lines = Lines(dfReply);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> header = Words(lines[i]);
        if (OldToolboxFree(lines[i]) >= 0) return OldToolboxFree(lines[i]);
        if (header.size() < 4 || header[0] != "Filesystem") continue;
        const std::vector<std::string> row = RowAfter(lines, i);
        if (row.size() < 4) return -1;
        if (AsciiLower(header[1]) == "1k-blocks" && header[3] == "Available") return Blocks(row[3]);
        if (header[1] == "Size" && header[3] == "Free") return ToolboxSize(row[3]);
        return -1;
    }
    return -1;
}

std::vector<std::string> ReadPhoneAbis(const std::string& abiListReply, const std::string& abiReply,
                                       const std::string& abi2Reply) {
    std::vector<std::string> abis;
    std::string list = abiListReply;
    for (char& c : list) {
        if (c == ',') c = ' ';
    }
    abis = Words(list);
    if (!abis.empty()) return abis;
    for (const std::string* reply : {&abiReply, &abi2Reply}) {
        const std::vector<std::string> words = Words(*reply);
        if (words.size() == 1) abis.push_back(words[0]);
    }
    bool armeabi = false, v7a = false;
    for (const std::string& abi : abis) {
        armeabi = armeabi || abi == "armeabi";
        v7a = v7a || abi == "armeabi-v7a";
    }
    if (v7a && !armeabi) abis.push_back("armeabi");
    return abis;
}
