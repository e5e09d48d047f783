#include "program_path.h"

#include <windows.h>

#include "ansi_path.h"

std::string ProgramFile() {
    // A folder whose name the code page cannot spell is reached through its short name.
    std::string path;
    if (AnsiPathFor(ProgramFileWide(), &path) != AnsiPathStatus::kUsable) return "";
    if (path.size() >= MAX_PATH) return "";
    return path;
}

const char* ProgramPlaceProblem() {
    std::string path;
    if (AnsiPathFor(ProgramFileWide(), &path) != AnsiPathStatus::kUsable) {
        return "安装器所在文件夹的名称含有系统无法识别的字符，请把安装器放到名称只含中英文的文件夹"
               "中";
    }
    return "安装器所在文件夹的路径过长，请把安装器放到路径较短的文件夹中（完整路径不超过259个字符"
           "）";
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
