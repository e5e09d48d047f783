// Files the user named, in a form the ANSI file calls (and aapt.exe) can open.
#pragma once
#include <string>

#include "ansi_path.h"
#include "scratch_folder.h"

// Beyond AnsiPathFor: where a volume keeps no short names (switched off, exFAT, many
// USB sticks), an existing file whose name the code page cannot spell is reached
// through a hard link in a scratch folder under an ASCII name, or, on another volume,
// a copy of at most kStandInCopyLimit bytes. What reads the name (the reading, the
// install) reads that file; the stand-ins go with this object, and with the
// process's scratch folders (SweepScratchFolders) when it ends otherwise.
class ReadableNames {
public:
    AnsiPathStatus Resolve(const std::wstring& wide, std::string* ansi);

private:
    bool StandIn(const std::wstring& wide, std::string* ansi);

    ScratchFolder scratch_;
    bool made_ = false;
    int count_ = 0;
};

// Larger files are refused, as a name without any form is: a copy of a few hundred
// megabytes takes seconds, and the user can rename the file instead.
constexpr unsigned long long kStandInCopyLimit = 1ull << 30;
