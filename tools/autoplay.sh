#!/usr/bin/env bash
# Plays the whole day by autoplay, headless and in parallel: once with the default flags (banner
# 100, interstitial 2 s, the embedded promotion server), once with interstitials that stay until
# their cross is tapped (--interstitial never) and after AUTOPLAY_PREFIXES random starts
# (--prefix-events), each run bounded in time. Prints the game seconds each screen of the first two
# runs took; exits 1 when any run does not end the day (its output folder says why: trace.jsonl,
# log.txt and, when it got stuck, stuck.png and stuck.json).
#   tools/autoplay.sh [BUILD_DIR]      (default: build; the binary must be built)
# Environment: AUTOPLAY_PREFIXES (20), AUTOPLAY_EVENTS (30, the random inputs of a start),
# AUTOPLAY_TIMEOUT (300, wall seconds a run may take), AUTOPLAY_JOBS (the machine's cores, at
# most 8), AUTOPLAY_OUT (out/autoplay), AUTOPLAY_FLAGS (more flags for every run, e.g.
# "--banner 0" or "--screen 1280x720").
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bin="$build/meadowtale"
prefixes=${AUTOPLAY_PREFIXES:-20}
events=${AUTOPLAY_EVENTS:-30}
limit=${AUTOPLAY_TIMEOUT:-300}
jobs=${AUTOPLAY_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
out=${AUTOPLAY_OUT:-out/autoplay}
flags=${AUTOPLAY_FLAGS:-}
[[ -x "$bin" ]] || { echo "autoplay: no $bin (build first)" >&2; exit 2; }
rm -rf "$out"
mkdir -p "$out"

# One run: NAME SEED EVENTS [FLAGS...]. Its status goes to NAME/status.
play_one() {
  local name=$1 seed=$2 k=$3 dir="$out/$1" status=0
  shift 3
  mkdir -p "$dir"
  local args=(--headless --autoplay "$seed" --trace "$dir/trace.jsonl" --out "$dir" "$@")
  # shellcheck disable=SC2206 # the extra flags are words
  [[ -n "$flags" ]] && args+=($flags)
  (( k > 0 )) && args+=(--prefix-events "$k")
  timeout "$limit" "$bin" "${args[@]}" >"$dir/log.txt" 2>&1 || status=$?
  echo "$status" >"$dir/status"
}
export -f play_one
export bin out limit flags

{
  echo "default 1 0"
  echo "interstitial_never 1 0 --interstitial never"
  for ((s = 1; s <= prefixes; ++s)); do echo "prefix$s $s $events"; done
} | xargs -P "$jobs" -L 1 bash -c 'play_one "$@"' _

# Game seconds from each screen's entry to the hand-over of the next, for the default run and
# the one whose interstitials wait for their cross.
for run in default interstitial_never; do
  echo "autoplay, ${run/_/ }: game seconds per screen"
  sed -n 's/^{"t":\([0-9.]*\),"ev":"\(scene\|entered\)","class":"\([^"]*\)"}$/\1 \2 \3/p' "$out/$run/trace.jsonl" |
    awk '$2 == "entered" { if (name != "") printf "  %-28s %8.1f\n", name, last - start; name = $3; start = $1 }
         $2 == "scene" { last = $1 }
         END { if (name != "") printf "  %-28s %8s\n", name, "(end)" }'
done

failed=0
for dir in "$out"/*/; do
  name=$(basename "$dir")
  status=$(cat "$dir/status")
  if [[ "$status" != 0 ]]; then
    failed=1
    echo "autoplay $name: exit status $status: $(grep -m1 -E '^(stuck|autoplay)' "$dir/log.txt" || tail -n 1 "$dir/log.txt")" >&2
  fi
done
(( failed == 0 )) && echo "autoplay: the day ended in all $((prefixes + 2)) runs"
exit "$failed"
