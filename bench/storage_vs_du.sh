#!/usr/bin/env bash
# Makes a tree of ENTRIES entries (default 1,000,000: files of a few sizes in
# folders of 100, a tenth of them nested deeper) on the disk of the given
# folder, then times `du -s` and the storage walker over it on a warm cache,
# ROUNDS times each (default 3), and prints the medians, their ratio (goal: at
# most 1.0x), the walker's peak memory (goal: under 64 MB, and within 10 MB of
# its figure on a tree of 100,000 entries) and whether its total equals the sum
# of st_blocks × 512 of every entry that is not a folder. du is timed as a
# whole process, the walker by its own clock around the walk. Other work on the
# machine slows single runs: run it on a quiet machine, or more than once.
# Usage: [ENTRIES=…] [ROUNDS=3] bench/storage_vs_du.sh [folder on the disk to measure]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNOK_BUILD_DIR:-$root/build}
cmake --build "$build" --target bench_storage_walk >/dev/null
disk=${1:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$disk/varnok-du-XXXXXX")
trap 'rm -rf "$work"' EXIT
entries=${ENTRIES:-1000000}
rounds=${ROUNDS:-3}

make_tree() { # folder entries
  python3 - "$1" "$2" <<'PY'
import os, sys
top, count = sys.argv[1], int(sys.argv[2])
made, folder = 0, 0
sizes = [0, 100, 5000, 70000]
while made < count:
    path = os.path.join(top, f"d{folder // 100}", f"e{folder % 100}")
    if folder % 10 == 0:
        path = os.path.join(path, "deeper", "still")
    os.makedirs(path, exist_ok=True)
    made += 1 + (2 if folder % 10 == 0 else 0)
    for i in range(min(99, count - made)):
        fd = os.open(os.path.join(path, f"f{i}"), os.O_WRONLY | os.O_CREAT, 0o644)
        size = sizes[(folder + i) % 4]
        if size:
            os.write(fd, b"x" * size)
        os.close(fd)
        made += 1
    folder += 1
PY
}

median_ms() { # command… ; prints the median wall time of `rounds` runs in ms
  local times=()
  for ((r = 0; r < rounds; r++)); do
    local start end
    start=$(date +%s%N); "$@" >/dev/null; end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p"
}

walk_field() { "$build/bench/bench_storage_walk" "$1" | awk -v k="$2" '$1 == k { print $2 }'; }
# The walk's own time: the bench program links the whole program's libraries,
# whose loading is no part of a count inside the running program.
median_walk_ms() {
  for ((r = 0; r < rounds; r++)); do walk_field "$1" ms; done | sort -n | sed -n "$(((rounds + 1) / 2))p"
}

mkdir "$work/small" "$work/large"
make_tree "$work/small" 100000
make_tree "$work/large" "$entries"
expected=$(find "$work/large" -mindepth 1 ! -type d -printf '%b\n' | awk '{ s += $1 } END { printf "%.0f", s * 512 }')
du -s "$work/large" >/dev/null # warm the cache
walk_field "$work/large" total >/dev/null

du_ms=$(median_ms du -s "$work/large")
walk_ms=$(median_walk_ms "$work/large")
total=$(walk_field "$work/large" total)
large_kb=$(walk_field "$work/large" peak_kb)
small_kb=$(walk_field "$work/small" peak_kb)

echo "tree of $entries entries, median of $rounds warm runs"
echo "du -s: $du_ms ms, walker: $walk_ms ms, ratio $(awk -v a="$walk_ms" -v b="$du_ms" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }')x (goal at most 1.0x)"
echo "walker peak memory: $((large_kb / 1024)) MB on $entries entries, $((small_kb / 1024)) MB on 100000 (goal under 64 MB, within 10 MB)"
if [ "$total" = "$expected" ]; then
  echo "total $total bytes: equal to the sum of st_blocks x 512 of every entry that is not a folder"
else
  echo "total $total bytes: DIFFERS from the sum of st_blocks x 512, $expected"
  exit 1
fi
