#include "json_value.h"

#include <cstdlib>

namespace {

constexpr int kMaxDepth = 64;

class JsonParser {
public:
    explicit JsonParser(const std::string& text) : text_(text) {}

    bool ParseDocument(JsonValue* value) {
        if (!ParseValue(value, 0)) return false;
        SkipBlanks();
        return pos_ == text_.size();
    }

private:
    void SkipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }

    bool Take(char c) {
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool TakeWord(const char* word) {
        std::string w = word;
        if (text_.compare(pos_, w.size(), w) != 0) return false;
        pos_ += w.size();
        return true;
    }

    bool ParseValue(JsonValue* value, int depth) {
        if (depth > kMaxDepth) return false;
        SkipBlanks();
        if (pos_ >= text_.size()) return false;
        const char c = text_[pos_];
        if (c == '{') return ParseObject(value, depth);
        if (c == '[') return ParseArray(value, depth);
        if (c == '"') {
            value->type = JsonValue::Type::kString;
            return ParseString(&value->text);
        }
        if (TakeWord("true") || TakeWord("false")) {
            value->type = JsonValue::Type::kBool;
            value->boolean = text_[pos_ - 1] == 'e' && text_[pos_ - 2] == 'u';
            return true;
        }
        if (TakeWord("null")) return true;
        return ParseNumber(value);
    }

    bool ParseNumber(JsonValue* value) {
        const size_t start = pos_;
        while (pos_ < text_.size() &&
               std::string("+-0123456789.eE").find(text_[pos_]) != std::string::npos)
            ++pos_;
        if (pos_ == start) return false;
        value->type = JsonValue::Type::kNumber;
        value->text = text_.substr(start, pos_ - start);
        return true;
    }

    static void AppendUtf8(unsigned code, std::string* out) {
        if (code < 0x80) {
            *out += static_cast<char>(code);
        } else if (code < 0x800) {
            *out += static_cast<char>(0xC0 | (code >> 6));
            *out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *out += static_cast<char>(0xE0 | (code >> 12));
            *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            *out += static_cast<char>(0xF0 | (code >> 18));
            *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool ReadHex4(unsigned* code) {
        if (pos_ + 4 > text_.size()) return false;
        const std::string digits = text_.substr(pos_, 4);
        char* end = nullptr;
        *code = static_cast<unsigned>(strtoul(digits.c_str(), &end, 16));
        if (end != digits.c_str() + 4) return false;
        pos_ += 4;
        return true;
    }

    bool ParseEscape(std::string* out) {
        const char c = text_[pos_++];
        static const std::string kFrom = "\"\\/bfnrt", kTo = "\"\\/\b\f\n\r\t";
        const size_t simple = kFrom.find(c);
        if (simple != std::string::npos) {
            *out += kTo[simple];
            return true;
        }
        if (c != 'u') return false;
        unsigned code = 0;
        if (!ReadHex4(&code)) return false;
        if (code >= 0xD800 && code < 0xDC00 && text_.compare(pos_, 2, "\\u") == 0) {
            pos_ += 2;
            unsigned low = 0;
            if (!ReadHex4(&low)) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(code, out);
        return true;
    }

    bool ParseString(std::string* out) {
        ++pos_;  // the opening quote
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') return true;
            if (c != '\\') {
                *out += c;
            } else if (pos_ >= text_.size() || !ParseEscape(out)) {
                return false;
            }
        }
        return false;
    }

    bool ParseArray(JsonValue* value, int depth) {
        ++pos_;
        value->type = JsonValue::Type::kArray;
        if (Take(']')) return true;
        do {
            value->items.emplace_back();
            if (!ParseValue(&value->items.back(), depth + 1)) return false;
        } while (Take(','));
        return Take(']');
    }

    bool ParseObject(JsonValue* value, int depth) {
        ++pos_;
        value->type = JsonValue::Type::kObject;
        if (Take('}')) return true;
        do {
            SkipBlanks();
            std::string key;
            if (pos_ >= text_.size() || text_[pos_] != '"' || !ParseString(&key)) return false;
            if (!Take(':')) return false;
            JsonValue member;
            if (!ParseValue(&member, depth + 1)) return false;
            value->members[key] = std::move(member);
        } while (Take(','));
        return Take('}');
    }

    const std::string& text_;
    size_t pos_ = 0;
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
    static const JsonValue kNull;
    auto found = members.find(key);
    return found == members.end() ? kNull : found->second;
}

std::string JsonValue::Scalar() const {
    return type == Type::kString || type == Type::kNumber ? text : std::string();
}

bool ParseJson(const std::string& text, JsonValue* value) {
    *value = JsonValue();
    // Some tools write a byte order mark in front.
    const bool bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    return JsonParser(bom ? text.substr(3) : text).ParseDocument(value);
}
