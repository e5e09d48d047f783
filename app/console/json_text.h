// Just enough JSON for quomapk's reports: strings, whole numbers, string arrays and
// arrays of objects, pretty-printed. Input and output are UTF-8. No operating system needed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The text as a JSON string literal, quotes included: '"', '\' and control
// characters escaped; other bytes, UTF-8 sequences among them, kept as they are.
std::string JsonQuote(const std::string& utf8);

// Members of one object, written in the order they were added.
class JsonObject {
public:
    JsonObject& Add(const std::string& key, const std::string& value);
    JsonObject& Add(const std::string& key, const std::vector<std::string>& values);
    JsonObject& Add(const std::string& key, const std::vector<JsonObject>& objects);
    JsonObject& AddNumber(const std::string& key, uint64_t value);
    // The object at the given indent (two blanks a level), without a final line end.
    std::string Text(int indent = 0) const;

private:
    enum class Kind { kString, kStrings, kNumber, kObjects };
    struct Member {
        std::string key;
        Kind kind;
        std::vector<std::string> values;  // one for a string or a number's digits
        std::vector<JsonObject> objects;
    };
    std::vector<Member> members_;
};

// Objects as a JSON array, one a line group, without a final line end.
std::string JsonArrayOfObjects(const std::vector<JsonObject>& objects, int indent = 0);
