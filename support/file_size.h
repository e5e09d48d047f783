// The size of a file by its name, without opening it. Kept free of windows.h.
#pragma once
#include <cstdint>
#include <string>

// Bytes in the file at `path`, or -1 when it cannot be asked (missing, no rights).
int64_t FileSizeOf(const std::string& path);
