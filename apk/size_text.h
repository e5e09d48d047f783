// A file size as the window shows it: "3.32MB", "1.5MB", "2.00MB", "500.00字节".
#pragma once
#include <cstdint>
#include <string>

std::string FormatSizeText(std::uint32_t bytes);
