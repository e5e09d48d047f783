// The phones as quomapk names them, and the server they are reached through.
#pragma once
#include <string>

#include "console_output_win32.h"
#include "phone_list.h"

// True when an ADB server answers, or was started from the adb.exe beside the
// program (as the window does at start-up); else says so and returns false.
bool ServerReady(ConsoleOutput& output);

// The phone's model as it printed it, without its line end.
std::string PhoneModel(const PhoneEntry& phone);

// "SERIAL (MODEL)", or the serial alone when the phone gave no model.
std::string PhoneName(const PhoneEntry& phone);

// One "SERIAL<TAB>MODEL" line per phone.
std::string PhoneLines(const PhoneList& phones);
