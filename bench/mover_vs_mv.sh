#!/usr/bin/env bash
# Times plain `mv -n` moving 10,000 small files (FILES) into 20 folders and
# back, then runs bench_mover on the same kind of files on the same disk, and
# prints the mover's time as a ratio of mv's (goal: at most 1.0 for the batch
# and the undo).
# Usage: [FILES=100000] bench/mover_vs_mv.sh [folder on the disk to measure]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNOK_BUILD_DIR:-$root/build}
cmake --build "$build" --target bench_mover >/dev/null
disk=${1:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$disk/varnok-mv-XXXXXX")
trap 'rm -rf "$work"' EXIT

files=${FILES:-10000}
folders=20
mkdir -p "$work/in"
for ((g = 0; g < folders; g++)); do mkdir -p "$work/out/folder$g"; done
python3 - "$work/in" "$files" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    with open(os.path.join(folder, f"file{i:05d}.txt"), "w") as f:
        f.write(str(i))
PY
# One list of names per target folder, made before the clock starts.
for ((g = 0; g < folders; g++)); do
  (cd "$work/in" && ls | awk -v g="$g" -v n="$folders" '(NR - 1) % n == g') > "$work/list$g"
done
sync

# Wall and CPU time (user + system) of each direction, in ms.
TIMEFORMAT='%R %U %S'
timed() { { time "$@" >/dev/null; } 2>&1 | awk '{ printf "%.0f %.0f", $1 * 1000, ($2 + $3) * 1000 }'; }
moveAll() { for ((g = 0; g < folders; g++)); do (cd "$work/in" && xargs -d '\n' -a "$work/list$g" mv -n -t "$work/out/folder$g"); done; }
moveBack() { for ((g = 0; g < folders; g++)); do (cd "$work/out/folder$g" && xargs -d '\n' -a "$work/list$g" mv -n -t "$work/in"); done; }
read -r mv_move_ms mv_move_cpu <<<"$(timed moveAll)"
read -r mv_back_ms mv_back_cpu <<<"$(timed moveBack)"
[ -z "$(ls "$work/out/folder0")" ] || { echo "mv left files behind" >&2; exit 1; }

json=$(VARNOK_BENCH_FILES="$files" VARNOK_BENCH_DIR="$disk" "$build/bench/bench_mover" --benchmark_filter='BM_(MoveBatch|UndoBatch)' --benchmark_format=json 2>/dev/null)
python3 - "$files" "$mv_move_ms" "$mv_back_ms" "$mv_move_cpu" "$mv_back_cpu" "$json" <<'PY'
import json, sys
files = sys.argv[1]
mv = [max(float(v), 1.0) for v in sys.argv[2:6]]
runs = {b["name"].split("/")[0]: b for b in json.loads(sys.argv[6])["benchmarks"]}
batch, undo = runs["BM_MoveBatch"], runs["BM_UndoBatch"]
print(f"{files} files, wall / CPU in ms")
print(f"mv:    move {mv[0]:.0f} / {mv[2]:.0f}, back {mv[1]:.0f} / {mv[3]:.0f}")
print(f"mover: batch {batch['real_time']:.0f} / {batch['cpu_time']:.0f}, undo {undo['real_time']:.0f} / {undo['cpu_time']:.0f}")
print(f"ratio: batch {batch['real_time'] / mv[0]:.2f}x / {batch['cpu_time'] / mv[2]:.2f}x, "
      f"undo {undo['real_time'] / mv[1]:.2f}x / {undo['cpu_time'] / mv[3]:.2f}x (goal 1.0x)")
PY
