#!/usr/bin/env bash
# Takes a screenshot of a skin window under a private X server:
#   tests/skin/screenshot.sh BUILD_DIR main|popup|about OUT.png [hover X Y]
# BUILD_DIR is the Windows build (build/win). With "hover X Y" the pointer rests
# on that client point before the shot.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd); which=$2; out=$(realpath -m "$3"); shift 3
exe=$build/tests/skin/skin_showcase.exe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/shot.sh" <<INNER
#!/usr/bin/env bash
"$here/cmake/wine-run" "$exe" "$which" "$work/ready" 60 >/dev/null 2>&1 &
pid=\$!
for _ in \$(seq 600); do [ -f "$work/ready" ] && break; sleep 0.1; done
[ -f "$work/ready" ] || { echo "the window never appeared" >&2; exit 1; }
if [ "\${1:-}" = hover ]; then xdotool mousemove "\$2" "\$3"; fi
sleep 1
geometry=\$([ "$which" = about ] && echo 300x170+0+0 || echo 480x300+0+0)
import -window root -crop "\$geometry" +repage "$out"
kill \$pid 2>/dev/null || true
wait \$pid 2>/dev/null || true
INNER
chmod +x "$work/shot.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/shot.sh" "$@"
echo "$out"
