// Reads the fuzzer's bytes as an .xapk's manifest.json beside a fixed entry list, and
// checks what a readable layout promises: a base first, and entry names and OBB
// places that stay inside their folders.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bundle_layout.h"
#include "split_choice.h"
#include "zip_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string manifest(reinterpret_cast<const char*>(data), size);
    const std::vector<BundleEntry> entries = {{"manifest.json", size},
                                              {"a.apk", 10},
                                              {"config.zh.apk", 2},
                                              {"Android/obb/com.a.b/main.1.com.a.b.obb", 5},
                                              {"../x.apk", 1}};
    BundleLayout layout;
    if (ReadBundleLayout(BundleKind::kXapk, entries, manifest, &layout) != BundleProblem::kNone)
        return 0;
    if (layout.splits.empty() || !layout.splits[0].split.empty()) abort();
    for (const BundleSplit& split : layout.splits) {
        if (!zip::StaysInside(split.entry)) abort();
    }
    for (const BundleExpansion& expansion : layout.expansions) {
        if (!zip::StaysInside(expansion.phonePath) ||
            expansion.phonePath.compare(0, 12, "Android/obb/") != 0)
            abort();
    }
    ChooseSplits(layout.splits, ReadPhoneTraits("arm64-v8a,x86", "", "440"));
    return 0;
}
