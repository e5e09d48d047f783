// What a test sees of the virtual phones that the harness started: their serials,
// their folders (standing for the phones' "/"), the log of what reached each of
// them, and their run-time faults.
#pragma once
#include <string>
#include <vector>

namespace phones {

// The serial of the phone given as the index-th --phone to the harness.
std::string Serial(size_t index);

// Where a phone path lives on this machine (spelled for the running program).
std::string HostPath(size_t index, const std::string& phonePath);
bool Exists(size_t index, const std::string& phonePath);
std::string ReadPhoneFile(size_t index, const std::string& phonePath);

// The phone's log lines of one kind ("service", "sync", ...), oldest first, and a
// mark to read only what arrives after it.
size_t LogMark(size_t index);
std::vector<std::string> LogSince(size_t index, size_t mark, const std::string& kind);

// The phone's state file (installed packages, files) as text.
std::string StateText(size_t index);

// Faults the phone applies to what follows, as a JSON object text; Clear restores.
void SetFaults(size_t index, const std::string& json);
void ClearFaults(size_t index);

}  // namespace phones

// Small file helpers for the tests.
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
