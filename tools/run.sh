#!/usr/bin/env bash
# ./dev run [file.apk]: opens the installer from build/dist under Wine.
# Uses the local ADB server on its usual port (or ANDROID_ADB_SERVER_PORT);
# when no phone is attached, a virtual phone stands in. Without a display it
# runs on Xvfb, writes a screenshot to build/run.png after QUOM_RUN_SECONDS
# (default 15) and ends.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$ROOT/build
PORT=${ANDROID_ADB_SERVER_PORT:-5037}
export ANDROID_ADB_SERVER_PORT=$PORT
PHONE_PORT=${QUOM_PHONE_PORT:-6101}
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

adb -P "$PORT" start-server >/dev/null 2>&1
if ! adb -P "$PORT" devices | grep -q $'\tdevice$'; then
    state=$BUILD/run-phone/state.json
    mkdir -p "$(dirname "$state")"
    "$ROOT/tools/phone/phone" --port "$PHONE_PORT" --personality vendor \
        --model "quom Virtual Phone" --state "$state" >"$BUILD/run-phone/phone.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do adb -P "$PORT" connect "127.0.0.1:$PHONE_PORT" | grep -q connected && break; sleep 0.2; done
    echo "virtual phone 127.0.0.1:$PHONE_PORT (state: $state)"
fi

args=()
if [ $# -gt 0 ]; then args=("$(WINEPREFIX=$BUILD/wineprefix winepath -w "$(realpath "$1")" 2>/dev/null)"); fi
cd "$BUILD/dist"
if [ -n "${DISPLAY:-}" ] && [ -z "${QUOM_RUN_SECONDS:-}" ]; then
    "$ROOT/cmake/wine-run" quomApkInstaller.exe "${args[@]}"
    exit 0
fi

if [ -z "${DISPLAY:-}" ]; then
    display=:$(( 90 + RANDOM % 100 ))
    Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
    pids+=($!)
    export DISPLAY=$display
    sleep 1
fi
"$ROOT/cmake/wine-run" quomApkInstaller.exe "${args[@]}" &
app=$!
pids+=($app)
sleep "${QUOM_RUN_SECONDS:-15}"
import -window root "$BUILD/run.png"
echo "screenshot: $BUILD/run.png"
kill "$app" 2>/dev/null || true
