// A small JSON reader for the manifests that bundles carry (manifest.json, info.json):
// objects, arrays, strings, numbers, true/false/null. No operating system needed.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

struct JsonValue {
    enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
    Type type = Type::kNull;
    bool boolean = false;
    std::string text;  // a string's UTF-8 text, or a number as written
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;  // a repeated key keeps its last value

    // The member's value, or a null value when this is no object or has no such member.
    const JsonValue& operator[](const std::string& key) const;
    // A string's text or a number as written; "" for anything else.
    std::string Scalar() const;
};

// False when the text is not one complete JSON value, or nests deeper than 64 levels.
bool ParseJson(const std::string& text, JsonValue* value);
