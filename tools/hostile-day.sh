#!/usr/bin/env bash
# The whole day against the hostile promotion servers of tests/host/hostile_server_test.cpp (text
# chunk bombs, large and cut pictures, a 1 MB list, drips, redirect loops, redirects to other
# schemes, HTML), each case RUNS times one after another, and the same cases against sound answers:
# prints each case's median wall time, its ratio to the sound answers' median, and its largest
# peak resident memory (read from the child process at its end). Aims: every case under 150 MB;
# within twice the sound answers' time, the drips within their deadlines and 30 s in all.
#   tools/hostile-day.sh [BUILD_DIR [BINARY [RUNS]]]
# BUILD_DIR holds the test program (default: build); BINARY is the meadowtale that plays
# (default: BUILD_DIR's; another build's to compare, e.g. the landed one); RUNS defaults to 3.
# The test program's own checks may fail for another binary: only its figures are read.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
binary=${2:-$build/meadowtale}
runs=${3:-3}
tests="$build/tests/test_host"
[[ -x "$tests" && -x "$binary" ]] || { echo "hostile-day: build $tests and $binary first" >&2; exit 2; }
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
for ((i = 0; i < runs; i++)); do
  MT_HOSTILE_BINARY=$(realpath "$binary") "$tests" --gtest_filter='Answers/HostileServer.*' 2>/dev/null |
    grep -E '^[A-Za-z]+: [0-9.]+ s, peak' >> "$figures"
done
python3 - "$figures" <<'PY'
import re, statistics, sys
runs = {}
for line in open(sys.argv[1]):
    m = re.match(r'(\w+): ([0-9.]+) s, peak ([0-9.]+) MB, status (-?\d+)', line)
    if m:
        runs.setdefault(m[1], []).append((float(m[2]), float(m[3]), int(m[4])))
base = statistics.median(t for t, _, _ in runs.get('SoundAnswers', [(1, 0, 0)]))
print(f"{'case':<24}{'median s':>10}{'x sound':>9}{'peak MB':>9}  status")
for name, rs in runs.items():
    t = statistics.median(r[0] for r in rs)
    print(f"{name:<24}{t:>10.2f}{t / base:>9.2f}{max(r[1] for r in rs):>9.1f}  {' '.join(str(r[2]) for r in rs)}")
PY
