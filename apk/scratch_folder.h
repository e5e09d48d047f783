// A private folder under the system's temporary folder for the APKs taken out of
// a bundle; everything in it goes when it is cleared or its owner goes.
#pragma once
#include <string>

class ScratchFolder {
public:
    ScratchFolder() = default;
    ~ScratchFolder() { Clear(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Creates a new, empty folder (clearing any held before); false when it cannot.
    bool Make();
    // The path of `name` inside the folder.
    std::string File(const std::string& name) const { return path_ + name; }
    // Deletes the files in the folder and the folder itself.
    void Clear();

private:
    std::string path_;  // ends in a separator; empty when none is held
};
