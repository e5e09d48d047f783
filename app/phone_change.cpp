#include "phone_change.h"

namespace {

bool HasSerial(const PhoneList& list, const std::string& serial) {
    for (const auto& entry : list) {
        if (entry && entry->serial == serial) return true;
    }
    return false;
}

}  // namespace

bool PhoneAppeared(const PhoneList& snapshot, const PhoneList& current) {
    if (current.empty()) return false;
    if (snapshot.empty() || current.size() > snapshot.size()) return true;
    for (const auto& entry : current) {
        if (entry && !HasSerial(snapshot, entry->serial)) return true;
    }
    return false;
}
