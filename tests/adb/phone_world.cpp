#include "phone_world.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "test_env.h"

namespace phones {
namespace {

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ',')) parts.push_back(part);
    return parts;
}

std::string Nth(const char* variable, size_t index) {
    std::vector<std::string> parts = Split(testenv::Var(variable));
    return index < parts.size() ? parts[index] : "";
}

std::string StatePath(size_t index) { return Nth("QUOM_PHONE_STATES", index); }

// "SEQ KIND TEXT" lines, line ends inside TEXT written as "\n".
std::vector<std::string> LogLines(size_t index) {
    std::ifstream log(testenv::NativePath(StatePath(index) + ".log"), std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(log, line)) lines.push_back(line);
    return lines;
}

}  // namespace

std::string Serial(size_t index) { return Nth("QUOM_PHONE_SERIALS", index); }

std::string HostPath(size_t index, const std::string& phonePath) {
    return testenv::NativePath(StatePath(index) + ".root" + phonePath);
}

bool Exists(size_t index, const std::string& phonePath) {
    std::ifstream file(HostPath(index, phonePath), std::ios::binary);
    return file.good();
}

std::string ReadPhoneFile(size_t index, const std::string& phonePath) {
    return ReadBytes(HostPath(index, phonePath));
}

size_t LogMark(size_t index) { return LogLines(index).size(); }

std::vector<std::string> LogSince(size_t index, size_t mark, const std::string& kind) {
    std::vector<std::string> lines = LogLines(index), found;
    for (size_t i = mark; i < lines.size(); ++i) {
        size_t space = lines[i].find(' ');
        if (space == std::string::npos) continue;
        std::string rest = lines[i].substr(space + 1);
        if (rest.compare(0, kind.size() + 1, kind + " ") == 0) {
            found.push_back(rest.substr(kind.size() + 1));
        }
    }
    return found;
}

std::string StateText(size_t index) { return ReadBytes(testenv::NativePath(StatePath(index))); }

void SetFaults(size_t index, const std::string& json) {
    std::string path = testenv::NativePath(Nth("QUOM_PHONE_FAULTS", index));
    WriteBytes(path + ".tmp", json);
    std::remove(path.c_str());
    std::rename((path + ".tmp").c_str(), path.c_str());
}

void ClearFaults(size_t index) {
    std::remove(testenv::NativePath(Nth("QUOM_PHONE_FAULTS", index)).c_str());
}

}  // namespace phones

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}
