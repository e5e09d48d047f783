#include "zip_paths.h"

namespace zip {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Windows drops trailing dots and blanks from a component, so any run of dots and
// blanks holding two dots or more may name the parent.
bool ClimbsUp(const std::string& component) {
    int dots = 0;
    for (char c : component) {
        if (c == '.') {
            ++dots;
        } else if (c != ' ') {
            return false;
        }
    }
    return dots >= 2;
}

}  // namespace

bool IsRelativePath(const std::string& path) {
    if (!path.empty() && IsSeparator(path[0])) return false;
    return !(path.size() > 1 && path[1] == ':');
}

bool StaysInside(const std::string& name) {
    if (!IsRelativePath(name) || name.find(':') != std::string::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        if (ClimbsUp(name.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

std::string ParentPart(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace zip
