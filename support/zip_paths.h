// Rules for the paths the ZIP reader creates folders along. Both "/" and "\" separate.
#pragma once
#include <string>

namespace zip {

// Not starting with a separator and without a drive ("C:") in front.
bool IsRelativePath(const std::string& path);

// Whether a name taken from an archive stays inside the folder it is created under:
// relative, no ":" (drive or stream), and no component that climbs up ("..", and the
// spellings Windows trims to it such as "..." or ".. ").
bool StaysInside(const std::string& name);

// The part before the last separator, or "" when there is none.
std::string ParentPart(const std::string& path);

}  // namespace zip
