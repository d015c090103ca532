#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the game and plays it: in a window when there is a
# display, otherwise headless, writing screenshots and a trace into ./out. A build that is
# configured already is only brought up to date (the build reruns configure itself when a
# CMakeLists.txt changes).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
if [ ! -f build/build.ninja ]; then
  cmake --preset default
fi
cmake --build --preset default -j "$(nproc)" --target meadowtale
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/meadowtale "$@"
else
  exec build/meadowtale --headless --script host/scripts/tour.txt --trace out/trace.jsonl --out out "$@"
fi
