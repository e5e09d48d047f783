// Where the running program lies: its file, its folder, its name.
#pragma once
#include <string>

// The program's own full file name ("" when it does not fit MAX_PATH).
std::string ProgramFile();
// The program folder, with its trailing backslash.
std::string ProgramFolder();
// The base name of the program file without extension (message box captions).
std::string ProgramName();
