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
(cd "$work/in" && for ((i = 0; i < files; i++)); do printf '%d' "$i" > "$(printf 'file%05d.txt' "$i")"; done)
# One list of names per target folder, made before the clock starts.
for ((g = 0; g < folders; g++)); do
  (cd "$work/in" && ls | awk -v g="$g" -v n="$folders" '(NR - 1) % n == g') > "$work/list$g"
done
sync

now() { date +%s%N; }
start=$(now)
for ((g = 0; g < folders; g++)); do (cd "$work/in" && xargs -d '\n' -a "$work/list$g" mv -n -t "$work/out/folder$g"); done
mid=$(now)
for ((g = 0; g < folders; g++)); do (cd "$work/out/folder$g" && xargs -d '\n' -a "$work/list$g" mv -n -t "$work/in"); done
end=$(now)
mv_move_ms=$(( (mid - start) / 1000000 ))
mv_back_ms=$(( (end - mid) / 1000000 ))

json=$(VARNOK_BENCH_FILES="$files" VARNOK_BENCH_DIR="$disk" "$build/bench/bench_mover" --benchmark_filter='BM_(MoveBatch|UndoBatch)' --benchmark_format=json 2>/dev/null)
python3 - "$mv_move_ms" "$mv_back_ms" "$json" <<'PY'
import json, sys
mv_move, mv_back = max(float(sys.argv[1]), 1.0), max(float(sys.argv[2]), 1.0)
times = {b["name"].split("/")[0]: b["real_time"] for b in json.loads(sys.argv[3])["benchmarks"]}
batch, undo = times["BM_MoveBatch"], times["BM_UndoBatch"]
print(f"mv:    move {mv_move:.0f} ms, back {mv_back:.0f} ms")
print(f"mover: batch {batch:.0f} ms, undo {undo:.0f} ms")
print(f"ratio: batch {batch / mv_move:.2f}x, undo {undo / mv_back:.2f}x (goal 1.0x)")
PY
