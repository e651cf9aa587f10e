#!/usr/bin/env bash
# Makes a 2 GB tree of same-size files (pairs of copies, files that differ only
# in the middle, and files that differ at the start), finds the copies with
# jdupes, rdfind and bench_fingerprints on the same warm tree, checks that all
# three find the same groups, and prints the program's time as a ratio of the
# faster tool's (goal: at most 1.0).
# Usage: bench/fingerprints_vs_jdupes.sh [folder on the disk to measure] [size in MiB per file]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNOK_BUILD_DIR:-$root/build}
disk=${1:-${TMPDIR:-/tmp}}
mib=${2:-8}
work=$(mktemp -d "$disk/varnok-fp-XXXXXX")
trap 'rm -rf "$work"' EXIT
command -v jdupes >/dev/null && command -v rdfind >/dev/null || { echo "needs jdupes and rdfind (apt install jdupes rdfind)"; exit 1; }

tree="$work/tree"
count=$(( 2048 / mib ))
mkdir -p "$tree/a" "$tree/b"
for ((i = 0; i < count; i++)); do
  f="$tree/$([ $((i % 2)) -eq 0 ] && echo a || echo b)/file$i.bin"
  case $((i % 4)) in
    0) head -c "$((mib * 1048576))" /dev/urandom > "$f" ;;                    # original
    1) cp "$tree/a/file$((i - 1)).bin" "$f" ;;                                  # its copy
    2) cp "$tree/a/file$((i - 2)).bin" "$f"                                     # same ends, other middle
       printf 'x' | dd of="$f" bs=1 seek=$((mib * 524288)) conv=notrunc status=none ;;
    3) head -c "$((mib * 1048576))" /dev/urandom > "$f" ;;                    # unrelated
  esac
done
sync
cat "$tree"/*/* > /dev/null # warm the page cache for everybody

now() { date +%s%N; }
normalise() { python3 -c '
import sys
groups, cur = [], []
for line in open(sys.argv[1]):
    line = line.rstrip("\n")
    if not line:
        if len(cur) > 1: groups.append("\t".join(sorted(cur)))
        cur = []
    else:
        cur.append(line)
if len(cur) > 1: groups.append("\t".join(sorted(cur)))
print("\n".join(sorted(groups)))' "$1"; }

start=$(now); jdupes -r -q "$tree" > "$work/jdupes.txt" || true; jdupes_ms=$(( ($(now) - start) / 1000000 ))
start=$(now); (cd "$work" && rdfind -outputname rdfind.txt -makeresultsfile true "$tree" > /dev/null); rdfind_ms=$(( ($(now) - start) / 1000000 ))
json=$(VARNOK_BENCH_TREE="$tree" VARNOK_BENCH_GROUPS="$work/ours.txt" "$build/bench/bench_fingerprints" --benchmark_format=json 2>/dev/null)
ours_ms=$(python3 -c 'import json,sys; print(round(json.loads(sys.argv[1])["benchmarks"][0]["real_time"]))' "$json")

normalise "$work/jdupes.txt" > "$work/jdupes.groups"
# rdfind's results: lines "duptype id depth size device inode priority name", first of a set DUPTYPE_FIRST_OCCURRENCE.
python3 - "$work/rdfind.txt" > "$work/rdfind.groups" <<'PY'
import sys, collections
sets = collections.defaultdict(list)
for line in open(sys.argv[1]):
    if line.startswith("#") or not line.strip(): continue
    parts = line.rstrip("\n").split(" ", 7)
    sets[abs(int(parts[1]))].append(parts[7])
print("\n".join(sorted("\t".join(sorted(p)) for p in sets.values() if len(p) > 1)))
PY
sed '/^$/d' "$work/ours.txt" | sort > "$work/ours.groups"
same=yes
cmp -s "$work/ours.groups" "$work/jdupes.groups" || same=no
cmp -s "$work/ours.groups" "$work/rdfind.groups" || same=no
faster=$(( jdupes_ms < rdfind_ms ? jdupes_ms : rdfind_ms ))
echo "tree:   $count files of $mib MiB"
echo "jdupes: $jdupes_ms ms, rdfind: $rdfind_ms ms, bench_fingerprints: $ours_ms ms"
echo "groups: $(wc -l < "$work/ours.groups") found, same as jdupes and rdfind: $same"
python3 -c "import sys; print(f'ratio:  {int(sys.argv[1]) / max(int(sys.argv[2]), 1):.2f}x of the faster tool (goal 1.0x)')" "$ours_ms" "$faster"
