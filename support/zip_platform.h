// What the ZIP reader needs from the operating system: the archive file, the
// current folder, and a place to write entries. One implementation per system.
#pragma once
#include <memory>
#include <string>

#include "byte_source.h"
#include "zip_extract.h"

namespace zip {

// Opens an existing file for reading (others may read it too); null on failure.
std::unique_ptr<ByteSource> OpenFileSource(const char* path);

// The current folder followed by a separator; "" when it cannot be had in full,
// which leaves relative paths resolving against the current folder all the same.
std::string CurrentFolderWithSeparator();

// Writes to the system's files.
std::unique_ptr<ExtractTarget> NewFileTarget();

}  // namespace zip
