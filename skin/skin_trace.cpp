/*
 * Builds one trace line by escaping each field and joining the three with tabs, then appends it to
 * the file. An empty path turns tracing off, and a file that cannot be opened drops the line
 * without any error.
 */
#include "skin_trace.h"

#include <cstdio>

namespace skin {

namespace {

// Backslashes are escaped too, so a reader can undo every escape without ambiguity.
void AppendEscaped(std::string& line, std::string_view field) {
    for (char c : field) {
        switch (c) {
            case '\t':
                line += "\\t";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            case '\\':
                line += "\\\\";
                break;
            default:
                line += c;
        }
    }
}

}  // namespace

void Trace::Write(std::string_view name, std::string_view operation, std::string_view value) const {
    if (path_.empty()) return;
    std::string line;
    AppendEscaped(line, name);
    line += '\t';
    AppendEscaped(line, operation);
    line += '\t';
    AppendEscaped(line, value);
    line += '\n';
    std::FILE* f = std::fopen(path_.c_str(), "ab");
    if (!f) return;
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}

}  // namespace skin
