// File names given in UTF-16 (the wide command line, a drop, the open dialog),
// turned into names that the program's ANSI file calls can open.
#pragma once
#include <string>

// Whether a name could be given to the ANSI file calls. The program, not this layer,
// chooses what the user reads about it.
enum class AnsiPathStatus {
    kUsable,
    // Neither the name nor a short form of it can be spelt in the code page.
    kUnspellable,
};

// The name itself when the ANSI code page can spell it; otherwise its short (8.3)
// form, which consists of such characters (for a file not yet written: its
// folder's short form and its own name). kUnspellable when neither works: the volume
// keeps no short names (or the file does not exist), and the caller says the name
// cannot be used rather than open some other file.
AnsiPathStatus AnsiPathFor(const std::wstring& wide, std::string* ansi);

// The running program's own full file name in UTF-16, whatever its length and
// characters ("" when unknown).
std::wstring ProgramFileWide();

// The system's temporary folder, with its trailing backslash, by the same route:
// GetTempPathA would put "?" for a user name the code page cannot spell. Where it has
// no such form either, the system's own temporary folder (Windows\Temp). "" when
// neither can be used.
std::string AnsiTempFolder();
