# shellcheck shell=bash
# Builds the browser smoke test against the web libraries and runs it in headless Chromium.
# Sourced by scripts/web-deps, which provides say, die, run_step and the cache variables.

smoke_dir() { echo "$POPFILL_WEB_DEPS/smoke"; }

# Everything the smoke result depends on: the libraries, the program, the toolchain file.
smoke_key() {
  local dep
  for dep in "${deps[@]}" nlohmann-json; do echo "$dep: $(stamp_hash "$dep")"; done
  cat "$root/tools/web-smoke/"* "$root/cmake/"web-*.cmake | sha256sum | cut -c1-16
}

# Runs inside the network namespace (scripts/web-deps --step smoke).
smoke_build() {
  local out
  out=$(smoke_dir)
  set -x
  rm -rf "$out"
  emcmake cmake -G Ninja -S "$root/tools/web-smoke" -B "$out" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/web-toolchain.cmake" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$out" -j "$jobs"
  # What Emscripten was asked to link: no port may be among it.
  ninja -C "$out" -t commands web_smoke >"$out/commands.txt"
}

# Nothing in the build may ask for one of Emscripten's downloaded ports, asking for one must
# fail rather than download it, and none may sit in the cache afterwards (emcc creates the
# empty ports folder before it finds the cache frozen).
smoke_no_ports() {
  local out probe
  out=$(smoke_dir)
  if grep -E -o -- '-s ?USE_[A-Z0-9_]+(=[^ ]*)?' "$out/commands.txt" | grep -v -x -- '-sUSE_WEBGL2=1'; then
    die "the smoke build asks Emscripten for a port (above)"
  fi
  probe=$(mktemp -d)
  echo 'int main(void) { return 0; }' >"$probe/probe.c"
  if "${isolate[@]}" emcc -sUSE_ZLIB=1 "$probe/probe.c" -o "$probe/probe.js" >"$probe/log" 2>&1; then
    rm -rf "$probe"
    die "emcc built a program with -sUSE_ZLIB=1: a port would have been fetched"
  fi
  if ! grep -q "FROZEN_CACHE" "$probe/log" || grep -q "retrieving port" "$probe/log"; then
    cat "$probe/log" >&2
    rm -rf "$probe"
    die "a port request did not fail at the frozen cache"
  fi
  rm -rf "$probe"
  if [ -n "$(ls -A "$emcache/ports" 2>/dev/null)" ] ||
     find "$emcache/sysroot/lib/wasm32-emscripten" -maxdepth 1 |
       grep -q -i -E '/lib(sdl2|z|png|freetype|bullet|harfbuzz)[._-][^/]*$'; then
    die "Emscripten's cache holds a port: $emcache"
  fi
}

# Serves the build on 127.0.0.1 and loads it in headless Chromium; the program's console
# lines come back through Chromium's log.
smoke_run() {
  local out tmp server browser port="" line
  out=$(smoke_dir)
  tmp=$(mktemp -d)
  python3 -u -m http.server --bind 127.0.0.1 --directory "$out" 0 >"$tmp/server.log" 2>&1 &
  server=$!
  for _ in $(seq 50); do
    port=$(grep -o -m1 'port [0-9]*' "$tmp/server.log" | cut -d' ' -f2 || true)
    if [ -n "$port" ]; then break; fi
    sleep 0.1
  done
  if [ -z "$port" ]; then
    kill "$server" 2>/dev/null || true
    die "the local web server did not start: $(cat "$tmp/server.log")"
  fi
  local flags=(--headless --disable-gpu --no-first-run --disable-background-networking
               --disable-component-update --disable-sync --user-data-dir="$tmp/profile"
               --enable-logging=stderr --v=0)
  if [ "$(id -u)" -eq 0 ]; then flags+=(--no-sandbox); fi
  : >"$tmp/chromium.log"
  # Its own session, so the browser and every helper process it starts end together.
  setsid chromium "${flags[@]}" "http://127.0.0.1:$port/web_smoke.html" \
    >"$tmp/chromium.out" 2>"$tmp/chromium.log" &
  browser=$!
  for _ in $(seq 600); do
    if grep -q -E '"web-smoke: (ok|FAILED)' "$tmp/chromium.log"; then break; fi
    if ! kill -0 "$browser" 2>/dev/null; then break; fi
    sleep 0.1
  done
  kill -TERM -- "-$browser" 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  wait "$browser" "$server" 2>/dev/null || true
  cp "$tmp/chromium.log" "$logs/smoke-chromium.log"
  grep -o '"web-smoke: [^"]*"' "$tmp/chromium.log" | tr -d '"' | sed 's/^/  /' >&2 || true
  line=$(grep -o -E '"web-smoke: (ok|FAILED[^"]*)"' "$tmp/chromium.log" | tail -1 || true)
  rm -rf "$tmp"
  case $line in
    '"web-smoke: ok"') ;;
    '') die "the smoke page printed no result within 60 s (see $logs/smoke-chromium.log)" ;;
    *) die "the smoke test failed (see $logs/smoke-chromium.log)" ;;
  esac
}

smoke_if_needed() {
  if [ "$check" = no ]; then return; fi
  local key
  key=$(smoke_key)
  if [ "$check" = auto ] && [ "$(cat "$stamps/smoke" 2>/dev/null)" = "$key" ]; then return; fi
  rm -f "$stamps/smoke"
  say "smoke test: building tools/web-smoke"
  run_step smoke "$logs/smoke.log"
  smoke_no_ports
  say "smoke test: running it in headless Chromium"
  smoke_run
  echo "$key" >"$stamps/smoke"
  say "smoke test passed"
}
