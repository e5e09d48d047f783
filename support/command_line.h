// Command lines as Windows hands them over: one text, which the started program
// splits itself. No operating system needed.
#pragma once
#include <string>

// "<program>" arguments: the program's name in double quotes, so a program that
// lies in a folder with blanks ("C:\Program Files (x86)\...") keeps its whole name.
// Without arguments the line is the quoted name alone.
std::string QuotedCommand(const std::string& program, const std::string& arguments);

// The command line after the program's name and the blanks that follow it, quotes
// left in place. The name is skipped whether it is quoted or not: a quoted name up
// to its closing quote; an unquoted line that begins with programFile (the
// program's own full file name, letters compared without case) exactly that name,
// blanks and all; any other unquoted name up to the first blank.
std::wstring CommandLineTail(const std::wstring& line, const std::wstring& programFile);
