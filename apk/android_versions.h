// The Android release that brought each API level, as users know their phones
// ("5.1", "8.0", "14"). No operating system needed.
#pragma once
#include <string>

// "" for a level the table does not know (0, negative, or newer than the table).
std::string AndroidVersionName(int sdk);
