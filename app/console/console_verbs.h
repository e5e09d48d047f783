// The verbs of quomapk. Each returns the program's exit status (console_status.h)
// and writes its results and messages through the output.
#pragma once
#include "console_args.h"
#include "console_output_win32.h"

int RunInfo(const ConsoleCommand& command, ConsoleOutput& output);
int RunDevices(const ConsoleCommand& command, ConsoleOutput& output);
int RunInstall(const ConsoleCommand& command, ConsoleOutput& output);
int RunUnzip(const ConsoleCommand& command, ConsoleOutput& output);
// connect and disconnect (the verb tells which); pair.
int RunConnect(const ConsoleCommand& command, ConsoleOutput& output);
int RunPair(const ConsoleCommand& command, ConsoleOutput& output);
