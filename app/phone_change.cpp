#include "phone_change.h"

namespace {

bool HasSerial(const PhoneList& list, const std::string& serial) {
    for (const auto& entry : list) {
        if (entry && entry->serial == serial) return true;
    }
    return false;
}

}  // namespace

bool PhoneAppeared(const PhoneList& snapshot, const std::vector<std::string>& current) {
    if (current.empty()) return false;
    if (snapshot.empty() || current.size() > snapshot.size()) return true;
    for (const std::string& serial : current) {
        if (!HasSerial(snapshot, serial)) return true;
    }
    return false;
}
