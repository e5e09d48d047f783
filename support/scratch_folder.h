// A private folder under the system's temporary folder for the APKs taken out of
// a bundle; everything in it goes when it is cleared or its owner goes. Its name,
// "quomapk-<process id>-...", tells which process made it, so that what a process
// left behind (killed, or ended without running its owners' destructors) is found.
#pragma once
#include <string>

// Removes the scratch folders of processes that no longer run, and with `ours` this
// process's own too (for the end of the process: workers that may still use one end
// with it). A file still open elsewhere stays, and so does its folder.
void SweepScratchFolders(bool ours);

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
