#!/usr/bin/env bash
# Builds the release preset and runs every benchmark in bench/, then prints all their figures as
# one table (benchmark, figure, value, unit), and the software renderer's heavy frame side by side
# on all processors and pinned to 1, 2 and 4 of them (with the machine's processors and load).
# Each program's own output is kept in build-release/bench-out/<name>.txt.
#   tools/bench.sh [rounds]     rounds of the interleaved render figures (default 9)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-9}"
cmake --preset release >/dev/null
cmake --build --preset release -j 8 >/dev/null
bin=build-release/bench
out=build-release/bench-out
mkdir -p "$out"

rows="$out/table.tsv"
: >"$rows"
for exe in "$bin"/bench_*; do
    name=$(basename "$exe")
    case "$name" in
    bench_window_cpu) continue ;;  # needs a display: its own section below
    bench_render_frame | bench_headless_speed)
        # Programs of their own: the figures follow a "--" line, "figure<TAB>value".
        arg=""
        [ "$name" = bench_render_frame ] && arg="$rounds"
        "$exe" $arg >"$out/$name.txt"
        awk -v b="$name" -F'\t' 'seen { u = ($1 ~ /_ms$/) ? "ms" : ($1 ~ /_per_wall_s$/) ? "game s/s" : ($1 ~ /_s$/) ? "s" : ($1 ~ /MiB$/) ? "MiB" : "";
                                       print b "\t" $1 "\t" $2 "\t" u }
                                 /^--$/ { seen = 1 }' "$out/$name.txt" >>"$rows"
        ;;
    *)
        # Google Benchmark programs: the median of repeated runs (or the one run), and every counter.
        "$exe" --benchmark_format=csv 2>/dev/null >"$out/$name.txt"
        awk -v b="$name" -F',' '
            /^name,/ { for (i = 1; i <= NF; ++i) col[i] = $i; n = NF; header = 1; next }
            !header { next }
            {
                id = $1; gsub(/"/, "", id)
                if (id ~ /_(mean|stddev|cv)$/) next
                sub(/_median$/, "", id)
                if ($9 == "true") { print b "\t" id "\terror\t"; next }
                print b "\t" id "\t" sprintf("%.3f", $3) "\t" $5
                for (i = 11; i <= n; ++i) if ($i != "") { c = col[i]; gsub(/"/, "", c); print b "\t" id " " c "\t" sprintf("%.3f", $i) "\t" }
            }' "$out/$name.txt" >>"$rows"
        ;;
    esac
done

# --- The software renderer on few processors: the heavy frame with every method pinned to 1, 2
# and 4 processors (ours on as many threads), and where one processor's time goes, path by path.
render=$bin/bench_render_frame
for k in 1 2 4; do
    "$render" "$rounds" --cores "$k" >"$out/bench_render_frame_cores$k.txt"
    awk -F'\t' 'seen && $1 ~ /^cores/ { print "bench_render_frame\t" $1 "\t" $2 "\t" (($1 ~ /_ms$/) ? "ms" : "") }
                 /^--$/ { seen = 1 }' "$out/bench_render_frame_cores$k.txt" >>"$rows"
done
"$render" "$rounds" --profile >"$out/bench_render_frame_profile.txt"

# The window through each backend (software, GPU, the GPU backend's software fallback): main-thread
# CPU a frame of the day's heaviest frame at 1920x1080 and 2400x1080, and the process's CPU a
# minute of play in a window, foreground and background. It needs a display with GL: without one
# it runs on a virtual X server (Xvfb, Mesa's GL) started for it.
xvfb=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then xvfb=(xvfb-run -a -s "-screen 0 2560x1600x24"); fi
if [ -n "${DISPLAY:-}" ] || [ ${#xvfb[@]} -gt 0 ]; then
    "${xvfb[@]}" "$bin/bench_window_cpu" "$rounds" >"$out/bench_window_cpu.txt" 2>/dev/null || true
    awk -F'\t' 'seen { u = ($1 ~ /_ms$/) ? "ms" : ($1 ~ /_per_min$/) ? "cpu s/min" : "";
                      print "bench_window_cpu\t" $1 "\t" $2 "\t" u }
                /^--$/ { seen = 1 }' "$out/bench_window_cpu.txt" >>"$rows"
fi

printf '%-22s %-44s %12s %s\n' benchmark figure value unit
awk -F'\t' '{ printf "%-22s %-44s %12s %s\n", $1, $2, $3, $4 }' "$rows"

# The heavy frame side by side: all processors (the first run) and 1, 2, 4.
echo
echo "software renderer, heavy frame 960 x 640: ms per frame, and cairo / ours, sdl / ours, ours / floor"
grep -m1 '^machine:' "$out/bench_render_frame.txt"
printf '%-8s %6s %8s %8s %8s %8s %10s %10s %10s\n' cores N ours cairo sdl floor cairo/ours sdl/ours ours/floor
for k in all 1 2 4; do
    f=$out/bench_render_frame.txt
    [ "$k" != all ] && f=$out/bench_render_frame_cores$k.txt
    awk -v k="$k" '/^ *N +ours/ { table = 1; next } table && NF >= 11 && $1 ~ /^[0-9]+$/ {
                       printf "%-8s %6s %8s %8s %8s %8s %10s %10s %10s\n", k, $1, $2, $5, $6, $7, $9, $10, $11 }
                   table && !($1 ~ /^[0-9]+$/) { table = 0 }' "$f"
done
grep -h '^load average at end' "$out"/bench_render_frame_cores*.txt | tail -n 1
echo
sed -n '/^one core, where the time goes/,/^load average/p' "$out/bench_render_frame_profile.txt"
