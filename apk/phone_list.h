// The attached phones as the last refresh found them.
#pragma once
#include <memory>
#include <string>
#include <vector>

struct PhoneEntry {
    std::string serial;  // as the ADB server lists it
    std::string model;   // the phone's whole reply to getprop, line end included; may be empty
};

// Entries are shared so that a copy of the list handed to another thread keeps its
// entries alive while a refresh replaces them.
using PhoneList = std::vector<std::shared_ptr<PhoneEntry>>;
