/*
 * Maps an API level to its release name by indexing a fixed table whose slot 0 is empty.
 */
#include "android_versions.h"

namespace {

// Index: API level. Level 20 was the watch-only 4.4W.
const char* const kReleases[] = {
    "",      "1.0", "1.1", "1.5", "1.6", "2.0",   "2.0.1", "2.1", "2.2", "2.3",
    "2.3.3", "3.0", "3.1", "3.2", "4.0", "4.0.3", "4.1",   "4.2", "4.3", "4.4",
    "4.4W",  "5.0", "5.1", "6.0", "7.0", "7.1",   "8.0",   "8.1", "9",   "10",
    "11",    "12",  "12L", "13",  "14",  "15",    "16",
};

}  // namespace

std::string AndroidVersionName(int sdk) {
    // The table holds 37 entries (levels 0 to 36), so 0, negatives and 37 or above return ""
    // rather than reading past the array.
    if (sdk <= 0 || sdk >= static_cast<int>(sizeof kReleases / sizeof kReleases[0])) return "";
    return kReleases[sdk];
}
