#!/usr/bin/env bash
# Extracts the largest entry of the real APK (classes.dex, 6.9 MB inflated) with our
# ZIP reader (the Windows build under Wine, and the same code built natively without
# sanitizers), with `unzip -p` and with Python's zipfile, and prints the times and the
# ratios against unzip from this one run. Each tool gets the best of REPEATS tries; our
# reader times itself inside the process, so Wine's start-up is not counted.
#   bench/zip/unzip_bench.sh [REPEATS]      (after ./dev build)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
REPEATS=${1:-5}
APK=$ROOT/build/third_party/io.appium.settings/package/apks/settings_apk-debug.apk
ENTRY=classes.dex
OUT=$ROOT/build/bench/zip-out
WIN_EXE=$ROOT/build/win/bench/zip/zip_extract_bench.exe
mkdir -p "$OUT"

# The native build of the tests carries sanitizers; time an optimised build instead.
NATIVE=$ROOT/build/bench-native
[ -f "$NATIVE/build.ninja" ] || cmake -S "$ROOT" -B "$NATIVE" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUOM_SANITIZE=OFF >/dev/null
cmake --build "$NATIVE" --target zip_extract_bench -j 2 >/dev/null
cmake --build "$ROOT/build/win" --target zip_extract_bench -j 2 >/dev/null

win_path() { printf 'Z:%s' "${1//\//\\}"; }

ours_win=$("$ROOT/cmake/wine-run" "$WIN_EXE" "$(win_path "$APK")" "$ENTRY" \
    "$(win_path "$OUT/ours_win.dex")" "$REPEATS" | tr -d '\r')
ours_native=$("$NATIVE/bench/zip/zip_extract_bench" "$APK" "$ENTRY" "$OUT/ours_native.dex" "$REPEATS")

python3 - "$APK" "$ENTRY" "$OUT" "$REPEATS" "$ours_win" "$ours_native" <<'EOF'
import filecmp, shutil, subprocess, sys, time, zipfile

apk, entry, out, repeats = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
ours_win, ours_native = float(sys.argv[5]), float(sys.argv[6])

def best(run):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        run()
        times.append((time.perf_counter() - start) * 1000)
    return min(times)

def unzip():
    with open(f"{out}/unzip.dex", "wb") as f:
        subprocess.run(["unzip", "-p", apk, entry], stdout=f, check=True)

def python_zipfile():
    with zipfile.ZipFile(apk) as z, z.open(entry) as src, open(f"{out}/zipfile.dex", "wb") as dst:
        shutil.copyfileobj(src, dst, 16384)

unzip_ms, zipfile_ms = best(unzip), best(python_zipfile)
for name in ("ours_win", "ours_native", "zipfile"):
    if not filecmp.cmp(f"{out}/unzip.dex", f"{out}/{name}.dex", shallow=False):
        sys.exit(f"{name} extracted different bytes")

print(f"{entry} of the real APK, best of {repeats}:")
for label, ms in (("ours, Windows build under Wine", ours_win),
                  ("ours, native build", ours_native),
                  ("unzip -p", unzip_ms),
                  ("Python zipfile", zipfile_ms)):
    print(f"  {label:32} {ms:8.1f} ms   ratio to unzip {ms / unzip_ms:5.2f}")
EOF
