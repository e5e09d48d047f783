// Where the running program lies: its file, its folder, its name.
#pragma once
#include <string>

// The program's own full file name in the ANSI code page (its short form where that
// code page cannot spell it); "" when it does not fit MAX_PATH or has no such form.
std::string ProgramFile();
// Why ProgramFile() is empty, as a sentence for the user: the folder is too deep,
// or its name cannot be spelt in the code page and has no short form.
const char* ProgramPlaceProblem();
// The program folder, with its trailing backslash.
std::string ProgramFolder();
// The base name of the program file without extension (message box captions).
std::string ProgramName();
