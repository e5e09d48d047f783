// Cutting a text at every occurrence of a separator. No operating system needed.
#pragma once
#include <string>
#include <vector>

// The pieces between separators, in order. Empty pieces are never produced: a
// leading, doubled or trailing separator adds nothing.
std::vector<std::string> SplitText(const std::string& text, const std::string& separator);
