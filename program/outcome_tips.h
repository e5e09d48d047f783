// The sentence the user reads for each install outcome. One table for every
// program that reports installs, so they all say the same. No operating system needed.
#pragma once

// The tip for an InstallOutcome code (adb/install_outcome.h), in the ANSI code
// page; any code without its own sentence gets the general failure sentence.
const char* InstallOutcomeTip(int outcome);
