// What the window and quomapk say about a file name the program cannot use.
#pragma once
#include "ansi_path.h"

// The sentence for a name's status, in the ANSI code page; nullptr when it is usable.
const char* NameProblemTip(AnsiPathStatus status);
