#include "split_text.h"

std::vector<std::string> SplitText(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    if (separator.empty()) {
        if (!text.empty()) pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t found = text.find(separator, start);
        if (found == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        if (found > start) pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    return pieces;
}
