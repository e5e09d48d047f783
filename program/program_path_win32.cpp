#include "program_path.h"

#include <windows.h>

std::string ProgramFile() {
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length < MAX_PATH ? length : 0);
}

std::string ProgramFolder() {
    std::string file = ProgramFile();
    size_t slash = file.find_last_of('\\');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string ProgramName() {
    std::string file = ProgramFile();
    std::string name = file.substr(file.find_last_of('\\') + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}
