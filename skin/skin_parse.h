// The skin files' common syntax: one statement per line, a keyword followed by
// arguments, and an optional block in braces:
//
//     // a comment
//     keyword arg "quoted text" 12 -3.5 #RRGGBB #AARRGGBB {
//         nested statements
//     }
//
// Words start with a letter or '_' and may hold letters, digits, '_', '.' and '-'.
// Quoted texts are UTF-8 and know the escapes \" \\ \n \t. Files may start with a BOM.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skin {

struct Token {
    enum Kind { kWord, kText, kNumber, kColor };
    Kind kind = kWord;
    std::string text;        // word or text
    double number = 0;       // kNumber
    std::uint32_t argb = 0;  // kColor
};

struct Statement {
    int line = 0;
    std::string keyword;
    std::vector<Token> args;
    std::vector<Statement> children;
    bool hasBlock = false;
};

struct ParseResult {
    bool ok = false;
    std::vector<Statement> statements;
    std::string error;  // "line N: what", when !ok
};

ParseResult ParseSkinText(std::string_view text);

}  // namespace skin
