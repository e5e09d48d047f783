// The help text of quomapk, in Chinese and then in English (ANSI code page).
#pragma once

const char* ConsoleHelpText();
