// Whether a phone appeared between two copies of the phone list: the test that
// ends the wait after a device arrival. No operating system needed.
#pragma once
#include "phone_list.h"

// True when current shows a phone that snapshot did not: snapshot empty and
// current not; more entries than snapshot; or a serial that snapshot lacks
// (exact comparison). An empty current never counts (the list may be mid-refresh).
bool PhoneAppeared(const PhoneList& snapshot, const PhoneList& current);
