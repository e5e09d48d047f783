// Whether a phone appeared since a copy of the phone list was taken: the test that
// ends the wait after a device arrival. No operating system needed.
#pragma once
#include <string>
#include <vector>

#include "phone_list.h"

// True when the serials the server lists now show a phone that snapshot did not:
// snapshot empty and current not; more serials than snapshot; or a serial that
// snapshot lacks (exact comparison). An empty current never counts (the list may
// be mid-refresh).
bool PhoneAppeared(const PhoneList& snapshot, const std::vector<std::string>& current);
