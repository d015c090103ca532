#!/usr/bin/env bash
# The threads under ThreadSanitizer (clang, the tsan preset in build-tsan): builds only what it
# runs, then runs, each stopping at the first race: the engine's settings, network and render tests
# (the software renderer's bands, the texture cache and its decoders, the capture), and the whole
# day headless (host/scripts/day.txt) with the default flags and with --draw-every-frame, so that
# the renderer's band workers draw every frame of it.
# Left out of this build, with the reason:
#   - the Java bridge's tests: they start a Java VM, whose own threads, signals and generated code
#     the checker cannot follow (it reports the VM, not the game);
#   - the shared library's symbol check: the checker's runtime changes what the library links;
#   - the window renderer's test (WindowRendererTest): SDL's video driver and the GPU's driver
#     are not built for the checker, so their threads and locks are invisible to it.
#   tools/tsan.sh
set -euo pipefail
cd "$(dirname "$0")/.."
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$PWD/tools/tsan.supp"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$(nproc)" --target meadowtale test_engine_storage test_engine_net test_engine_render
out=out/tsan
rm -rf "$out"
mkdir -p "$out/default" "$out/draw-every-frame"
day=(timeout 900 build-tsan/meadowtale --headless --script host/scripts/day.txt)
# The day drawing every frame is the long one: the rest runs beside it.
"${day[@]}" --draw-every-frame --trace "$out/draw-every-frame/trace.jsonl" --out "$out/draw-every-frame" \
  >"$out/draw-every-frame/log.txt" 2>&1 &
every=$!
status=0
build-tsan/tests/test_engine_storage --gtest_brief=1 || status=1
build-tsan/tests/test_engine_net --gtest_brief=1 || status=1
build-tsan/tests/test_engine_render --gtest_brief=1 --gtest_filter='-WindowRendererTest.*' || status=1
"${day[@]}" --trace "$out/default/trace.jsonl" --out "$out/default" || status=1
if ! wait "$every"; then
  status=1
  cat "$out/draw-every-frame/log.txt" >&2
fi
tail -n 1 "$out/draw-every-frame/log.txt"
if (( status == 0 )); then echo "tsan: no race in the tests nor in the day"; else echo "tsan: failed (above)" >&2; fi
exit "$status"
