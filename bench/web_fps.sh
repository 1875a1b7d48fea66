#!/usr/bin/env bash
# Frames per second during a hold on the largest picture: the browser build in headless
# Chromium beside the desktop build, both at 540 × 960 with the same level, seed and presses.
#
#   bench/web_fps.sh [--runs N] [--level L]
#
# Needs build/web (scripts/web) and build/release/popfill (scripts/build release). The
# browser's figure counts animation frames (the game's main loop runs on them) while a touch
# is held; the desktop's times the window's frames over the same part of the same hold
# (a replay with --fixed-step, under SDL's offscreen driver). Both loops stop at one frame per
# display refresh (60 Hz here), so 60 means "at least as fast as the display". Without a GPU
# both draw on a software rasteriser: Chromium's SwiftShader, Mesa's llvmpipe.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=3
level=14  # the first 32 × 32 picture: the most cubes (bench_game's largest picture)
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --level) level=$2; shift 2 ;;
    *) echo "web_fps: unknown option '$1'" >&2; exit 2 ;;
  esac
done
[ -s build/web/popfill.wasm ] || { echo "web_fps: no build/web (run scripts/web)" >&2; exit 1; }
[ -x build/release/popfill ] || { echo "web_fps: no build/release/popfill (scripts/build release)" >&2; exit 1; }
tmp=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# The same presses for both: a tap that starts the level, then a hold from 2 s to 5 s.
hold_ms=3000
cat >"$tmp/hold.json" <<'EOF'
{"events": [{"t": 1.0, "type": "down", "x": 0.5, "y": 0.583},
            {"t": 1.06, "type": "up", "x": 0.5, "y": 0.583},
            {"t": 2.0, "type": "down", "x": 0.5, "y": 0.531},
            {"t": 5.0, "type": "up", "x": 0.5, "y": 0.531}]}
EOF

python3 -u -m http.server --bind 127.0.0.1 --directory build/web 0 >"$tmp/server.log" 2>&1 &
server=$!
port=""
for _ in $(seq 50); do
  port=$(grep -o -m1 'port [0-9]*' "$tmp/server.log" | cut -d' ' -f2 || true)
  if [ -n "$port" ]; then break; fi
  sleep 0.1
done
[ -n "$port" ] || { echo "web_fps: the local web server did not start" >&2; exit 1; }

echo "browser (headless Chromium, level $level, a ${hold_ms} ms hold):"
for r in $(seq "$runs"); do
  rm -rf "$tmp/profile"
  node --no-warnings --experimental-websocket tools/web-probe.mjs \
    "http://127.0.0.1:$port/index.html?level=$level&seed=1&nosound" --profile "$tmp/profile" \
    wait:"popfill: ready" sleep:1500 tap:270,400 sleep:900 "hold:270,450,$hold_ms" |
    grep -o '"fps":[0-9.]*' | cut -d: -f2 | xargs printf '  run %s: %.1f fps\n' "$r"
done

# Frames 100 to 250 are the hold's first three seconds (--fixed-step: 0.02 s a frame).
run_frames() {
  rm -rf "$tmp/data"
  local start end
  start=$(date +%s.%N)
  SDL_VIDEODRIVER=offscreen build/release/popfill --data-dir "$tmp/data" --level "$level" \
    --seed 1 --fixed-step --replay "$tmp/hold.json" --frames "$1" --nosound >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
echo "desktop (SDL offscreen, level $level, the same hold):"
for r in $(seq "$runs"); do
  a=$(run_frames 100)
  b=$(run_frames 250)
  echo "150 / ($b - $a)" | bc -l | xargs printf '  run %s: %.1f fps\n' "$r"
done
