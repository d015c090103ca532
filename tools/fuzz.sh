#!/usr/bin/env bash
# Builds the fuzz harnesses (tests/fuzz) with clang and libFuzzer and runs each for SECONDS,
# as many at once as there are cores. Corpora grow in build-fuzz/corpus/<harness>/ from run to
# run, seeded from tests/fuzz/seeds, the kept crashes and the generated asset pack. An input that
# crashes, leaks, hangs or runs out of memory is copied to tests/fuzz/crashes/<harness>/ (keep it:
# the ordinary tests replay every file there) and the script fails.
#   tools/fuzz.sh [SECONDS]        (default 30; MT_FUZZ_JOBS=N limits how many run at once)
# Prints one line per harness: executions, coverage (edges) and features.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
build=build-fuzz
jobs="${MT_FUZZ_JOBS:-$(nproc)}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DMT_BUILD_FUZZERS=ON -DMT_BUILD_TESTS=OFF -DMT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzzers -j "$(( jobs < 8 ? jobs : 8 ))" >/dev/null

harnesses=()
for src in tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$src" _fuzz.cpp)
  harnesses+=("$name")
done

# Extra seeds from the generated pack, named after their place in it.
seed_from_pack() {
  local name=$1 dir=$2 files
  case "$name" in
    particle_file) files=$(find "$build/assets" -name '*.plist' -size -64k | sort) ;;
    scene_file) files=$(find "$build/assets" -name '*.csb' -size -64k | sort) ;;
    picture) files=$(find "$build/assets" -name '*.png' -size -16k | sort | head -n 40) ;;
    script) files=$(ls host/scripts/*.txt) ;;
    *) files= ;;
  esac
  for f in $files; do cp "$f" "$dir/pack_$(echo "${f#"$build"/}" | tr '/' '_')"; done
}

dictionary() {
  case "$1" in
    bridge_message | scene_file | settings) echo tests/fuzz/dict/json.dict ;;
    picture | embedded_picture) echo tests/fuzz/dict/png.dict ;;
    particle_file) echo tests/fuzz/dict/plist.dict ;;
    promo_lists | promotion) echo tests/fuzz/dict/promo.dict ;;
    script) echo tests/fuzz/dict/script.dict ;;
  esac
}

max_len() {
  case "$1" in
    picture | embedded_picture | particle_file | promotion) echo 32768 ;;
    *) echo 8192 ;;
  esac
}

run_one() {
  local name=$1
  local corpus="$build/corpus/$name" artifacts="$build/artifacts/$name/" log="$build/logs/$name.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  cp -r tests/fuzz/seeds/"$name"/. "$corpus"/ 2>/dev/null || true
  cp -r tests/fuzz/crashes/"$name"/. "$corpus"/ 2>/dev/null || true
  seed_from_pack "$name" "$corpus"
  rm -f "$corpus"/.gitkeep
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/tests-fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
    -max_len="$(max_len "$name")" -dict="$(dictionary "$name")" -artifact_prefix="$artifacts" \
    -print_final_stats=1 "$corpus" >"$log" 2>&1 || true
}
export -f run_one seed_from_pack dictionary max_len
export build seconds

rm -rf "$build/artifacts"
printf '%s\n' "${harnesses[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

status=0
for name in "${harnesses[@]}"; do
  log="$build/logs/$name.log"
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}' | tail -n1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -n1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  printf '%-18s %10s execs  cov %6s  ft %6s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}"
  shopt -s nullglob
  found=("$build/artifacts/$name"/*)
  shopt -u nullglob
  if [ ${#found[@]} -gt 0 ]; then
    mkdir -p "tests/fuzz/crashes/$name"
    cp "${found[@]}" "tests/fuzz/crashes/$name/"
    echo "  $name: ${#found[@]} failing input(s) kept in tests/fuzz/crashes/$name/ (see $log)" >&2
    grep -m3 -E 'ERROR: |runtime error:|SUMMARY' "$log" | sed 's/^/    /' >&2 || true
    status=1
  fi
  if [ -z "$execs" ]; then
    echo "  $name: did not finish (see $log)" >&2
    status=1
  fi
done
exit $status
