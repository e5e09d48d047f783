// Timestamps for the install benchmark. When the environment variable
// QUOM_TIMELINE names a file, TimelineMark appends one line to it:
// "<seconds since 1970, to the microsecond> <event>". Without it nothing is
// written and a mark costs one environment look-up. Kept free of windows.h.
#pragma once

void TimelineMark(const char* event);
