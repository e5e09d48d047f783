// The test trace: one line "name<TAB>operation<TAB>value" (UTF-8) per state change,
// appended to the file named by QUOM_SKIN_TRACE. The file is opened and closed for
// every line, so a reader sees each line as soon as it is written.
#pragma once

#include <string>
#include <string_view>

namespace skin {

class Trace {
public:
    explicit Trace(std::string path) : path_(std::move(path)) {}
    bool On() const { return !path_.empty(); }
    // Tabs, line breaks and backslashes in the fields are written as \t, \n, \r, \\.
    void Write(std::string_view name, std::string_view operation, std::string_view value) const;

private:
    std::string path_;
};

}  // namespace skin
