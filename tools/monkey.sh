#!/usr/bin/env bash
# Runs the monkey (meadowtale --monkey) over a few dozen seeds, each with its own combination of
# banner height (0, 100, 700), interstitial (0, 2 s), promotion server (off, embedded) and screen
# size, as many at once as there are cores. A run passes when it exits 0 (which includes the
# monkey's own check that the screen still has a way on) within its time limit and prints no
# sanitizer report.
#   tools/monkey.sh [BUILD_DIR]    (default build-sanitize; it must hold a built meadowtale)
# Environment: MONKEY_RUNS (36), MONKEY_EVENTS (2000), MONKEY_SEED (first seed, 1),
# MONKEY_TIMEOUT (seconds per run, 180), MONKEY_JOBS (runs at once, nproc).
# Each run's trace and output go to BUILD_DIR/monkey/<seed>/; a failing run's command line is
# printed so it can be played again.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-sanitize}"
bin="$build/meadowtale"
runs="${MONKEY_RUNS:-36}"
events="${MONKEY_EVENTS:-2000}"
first="${MONKEY_SEED:-1}"
limit="${MONKEY_TIMEOUT:-180}"
jobs="${MONKEY_JOBS:-$(nproc)}"
[ -x "$bin" ] || { echo "monkey.sh: no $bin (build it first)" >&2; exit 2; }

out="$build/monkey"
rm -rf "$out"
mkdir -p "$out"

banners=(0 100 700)
interstitials=(0 2)
promos=(off embedded)
screens=(960x640 1280x720 2048x1536)

one_run() {
  local i=$1
  local seed=$((first + i))
  local banner=${banners[$((i % 3))]}
  local interstitial=${interstitials[$((i / 3 % 2))]}
  local promo=${promos[$((i / 6 % 2))]}
  local screen=${screens[$((i / 12 % 3))]}
  local dir="$out/$seed"
  mkdir -p "$dir"
  local args="--headless --monkey $seed:$events --seed $seed --banner $banner --interstitial $interstitial --promo $promo --screen $screen"
  echo "$bin $args" >"$dir/command"
  local status=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    timeout -k 5 "$limit" "$bin" $args --trace "$dir/trace.jsonl" --out "$dir" >"$dir/stdout" 2>"$dir/stderr" ||
    status=$?
  local why=""
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then
    why="no end within ${limit} s"
  elif grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: .*Sanitizer' "$dir/stderr"; then
    why="sanitizer report"
  elif [ "$status" != 0 ]; then
    why="exit status $status: $(grep -m1 '^monkey:' "$dir/stderr" || true)"
  fi
  local acts
  acts=$(grep -c '"ev":"monkey"' "$dir/trace.jsonl" 2>/dev/null || true)
  if [ -n "$why" ]; then
    echo "FAIL seed $seed ($why): $bin $args"
  else
    echo "ok seed $seed acts ${acts:-0}"
  fi
}
export -f one_run
export bin out events first limit
export banners_list="${banners[*]}" interstitials_list="${interstitials[*]}" promos_list="${promos[*]}" \
  screens_list="${screens[*]}"

results=$(seq 0 $((runs - 1)) | xargs -P "$jobs" -I{} bash -c '
  read -ra banners <<<"$banners_list"; read -ra interstitials <<<"$interstitials_list"
  read -ra promos <<<"$promos_list"; read -ra screens <<<"$screens_list"
  one_run {}')

failed=$(grep -c '^FAIL' <<<"$results" || true)
acts=$(awk '/^ok/ {n += $5} END {print n + 0}' <<<"$results")
grep '^FAIL' <<<"$results" >&2 || true
echo "monkey: $runs runs, $((runs - failed)) passed, $acts acts in the passing runs"
[ "$failed" = 0 ]
