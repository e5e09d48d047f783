// The sentences of the checks before sending (apk/install_checks.h), with their
// numbers: the phone's and the APK's Android versions, sizes, ABIs. ANSI code page.
// No operating system needed.
#pragma once
#include <string>

#include "install_checks.h"

// The sentence of a failed check; "" for kNone.
std::string InstallCheckTip(const InstallCheck& check);

// What the user reads after an install: the check's own sentence when the check gave
// `outcome`, else the outcome's fixed one (InstallOutcomeTip).
std::string InstallOutcomeSentence(int outcome, const InstallCheck& check);
