/*
 * Turns the skin text format into a tree of statements. Each line is lexed into words, quoted
 * texts, #colours and numbers; its first word becomes the keyword and the rest its arguments. A
 * line ending in '{' opens a block, and the following lines become its children until a lone '}'
 * closes it. ParseSkinText keeps the open blocks on a stack and stops at the first error, reported
 * as "line N: ...".
 */
#include "skin_parse.h"

#include <cstdlib>

namespace skin {

namespace {

bool IsWordStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits one line into tokens; a trailing '{' or a lone '}' is reported apart.
class LineLexer {
public:
    explicit LineLexer(std::string_view line) : s_(line) {}

    // Returns false with error set on a malformed token.
    bool Run(std::vector<Token>& tokens, bool& opensBlock, bool& closesBlock, std::string& error) {
        opensBlock = closesBlock = false;
        // Stops at the end of the line or at '//' outside a text. A brace ends the line: '{' needs
        // at least one token before it, '}' must stand alone, and only a comment may follow
        // either.
        while (SkipSpace()) {
            const char c = s_[i_];
            if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') break;
            if (c == '{' || c == '}') {
                const bool open = c == '{';
                ++i_;
                if (SkipSpace() && !(s_[i_] == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/')) {
                    error = "nothing may follow a brace on its line";
                    return false;
                }
                if (!open && !tokens.empty()) {
                    error = "a closing brace stands alone on its line";
                    return false;
                }
                if (open && tokens.empty()) {
                    error = "a block needs a keyword before it";
                    return false;
                }
                (open ? opensBlock : closesBlock) = true;
                return true;
            }
            Token t;
            if (!Next(t, error)) return false;
            tokens.push_back(std::move(t));
        }
        return true;
    }

private:
    bool SkipSpace() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
        return i_ < s_.size();
    }

    bool Next(Token& t, std::string& error) {
        const char c = s_[i_];
        // The first character picks the token kind. '-' always starts a number, so a word cannot
        // begin with it.
        if (c == '"') return Text(t, error);
        if (c == '#') return Color(t, error);
        if (IsDigit(c) || c == '-') return Number(t, error);
        if (IsWordStart(c)) {
            const size_t start = i_;
            while (i_ < s_.size() && IsWordChar(s_[i_])) ++i_;
            t.kind = Token::kWord;
            t.text = std::string(s_.substr(start, i_ - start));
            return true;
        }
        error = std::string("unexpected character '") + c + "'";
        return false;
    }

    // Supports the escapes \n, \t, \" and \\. A text without its closing quote on the same line is
    // an error, since each line is lexed alone.
    bool Text(Token& t, std::string& error) {
        t.kind = Token::kText;
        ++i_;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') return true;
            if (c != '\\') {
                t.text += c;
                continue;
            }
            if (i_ >= s_.size()) break;
            const char e = s_[i_++];
            if (e == 'n') {
                t.text += '\n';
            } else if (e == 't') {
                t.text += '\t';
            } else if (e == '"' || e == '\\') {
                t.text += e;
            } else {
                error = std::string("unknown escape \\") + e;
                return false;
            }
        }
        error = "unterminated text";
        return false;
    }

    bool Color(Token& t, std::string& error) {
        const size_t start = ++i_;
        std::uint32_t value = 0;
        while (i_ < s_.size() && HexValue(s_[i_]) >= 0) value = (value << 4) | HexValue(s_[i_++]);
        const size_t digits = i_ - start;
        if ((digits != 6 && digits != 8) || (i_ < s_.size() && IsWordChar(s_[i_]))) {
            error = "a colour is #RRGGBB or #AARRGGBB";
            return false;
        }
        t.kind = Token::kColor;
        t.argb = digits == 6 ? (0xFF000000u | value) : value;
        return true;
    }

    bool Number(Token& t, std::string& error) {
        const size_t start = i_;
        if (s_[i_] == '-') ++i_;
        size_t digits = 0;
        while (i_ < s_.size() && (IsDigit(s_[i_]) || s_[i_] == '.')) ++i_, ++digits;
        if (digits == 0 || (i_ < s_.size() && IsWordChar(s_[i_]))) {
            error = "malformed number";
            return false;
        }
        const std::string text(s_.substr(start, i_ - start));
        char* end = nullptr;
        t.number = std::strtod(text.c_str(), &end);
        if (end != text.c_str() + text.size()) {
            error = "malformed number";
            return false;
        }
        t.kind = Token::kNumber;
        return true;
    }

    std::string_view s_;
    size_t i_ = 0;
};

}  // namespace

ParseResult ParseSkinText(std::string_view text) {
    ParseResult result;
    // A UTF-8 byte order mark at the start is dropped.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Open blocks, innermost last; the bottom one holds the file's top level.
    std::vector<Statement> stack(1);
    int lineNo = 0;
    auto fail = [&](int line, const std::string& what) {
        result.error = "line " + std::to_string(line) + ": " + what;
        return result;
    };
    while (!text.empty()) {
        ++lineNo;
        const size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        // The last line may lack a newline. A '\r' before the newline is skipped as space by the
        // lexer.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);

        std::vector<Token> tokens;
        bool opens = false, closes = false;
        std::string error;
        if (!LineLexer(line).Run(tokens, opens, closes, error)) return fail(lineNo, error);
        // A closed block moves into the block below it only now, once its children are complete.
        if (closes) {
            if (stack.size() == 1) return fail(lineNo, "closing brace without a block");
            Statement done = std::move(stack.back());
            stack.pop_back();
            stack.back().children.push_back(std::move(done));
            continue;
        }
        // Blank and comment-only lines add nothing.
        if (tokens.empty()) continue;
        if (tokens[0].kind != Token::kWord) return fail(lineNo, "a statement starts with a word");
        Statement s;
        s.line = lineNo;
        s.keyword = tokens[0].text;
        s.args.assign(tokens.begin() + 1, tokens.end());
        s.hasBlock = opens;
        if (opens) {
            stack.push_back(std::move(s));
        } else {
            stack.back().children.push_back(std::move(s));
        }
    }
    // An unclosed block is reported at the line that opened it.
    if (stack.size() > 1) return fail(stack.back().line, "block is never closed");
    result.ok = true;
    result.statements = std::move(stack[0].children);
    return result;
}

}  // namespace skin
