// The sentence the user reads for each install outcome. One table for every
// program that reports installs, so they all say the same. No operating system needed.
#pragma once
#include "install_remedy.h"

// The tip for an InstallOutcome code (adb/install_outcome.h), in the ANSI code
// page; any code without its own sentence gets the general failure sentence.
const char* InstallOutcomeTip(int outcome);

// Said when a remedy runs, before its second try.
const char* RemedyNotice(Remedy remedy);
