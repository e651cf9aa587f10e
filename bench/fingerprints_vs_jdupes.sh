#!/usr/bin/env bash
# Finds the copies in three trees with jdupes, rdfind and bench_fingerprints, on
# all cores and on one (taskset -c 0), and prints for each the wall time and the
# CPU time of every tool (medians of alternating runs on the same warm tree),
# our times as ratios of jdupes', and whether all three found the same groups.
# Trees: 2 GiB of same-size files (copies, files that differ only in the
# middle, files that differ at the start); 1 GB of mixed sizes with many groups
# of copies; 1,500 pairs of same-size files, half of them copies.
# Goal: at most 0.67x jdupes' time everywhere, and no more CPU time.
# Usage: bench/fingerprints_vs_jdupes.sh [folder on the disk to measure] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNOK_BUILD_DIR:-$root/build}
cmake --build "$build" --target bench_fingerprints >/dev/null
disk=${1:-${TMPDIR:-/tmp}}
runs=${2:-3}
work=$(mktemp -d "$disk/varnok-fp-XXXXXX")
trap 'rm -rf "$work"' EXIT
command -v jdupes >/dev/null && command -v rdfind >/dev/null || { echo "needs jdupes and rdfind (apt install jdupes rdfind)"; exit 1; }

python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
rnd = random.Random(28)
def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f: f.write(data)

# 2 GiB of 8 MiB files, all one size.
mib = 8 << 20
for i in range(256):
    path = f"{work}/same/{'ab'[i % 2]}/file{i}.bin"
    kind = i % 4
    if kind in (0, 3): data = os.urandom(mib)
    elif kind == 1: data = original
    else: data = original[:mib // 2] + b"x" + original[mib // 2 + 1:]
    if kind == 0: original = data
    write(path, data)

# 1 GB of mixed sizes: groups of two to four copies, and as many lone files.
total, n = 0, 0
while total < 1_000_000_000:
    size = int(2 ** rnd.uniform(10, 24))
    data = os.urandom(size)
    copies = rnd.choice([1, 1, 2, 3, 4])
    for c in range(copies):
        write(f"{work}/mixed/d{n % 37}/f{n}-{c}.dat", data)
        total += size
    n += 1

# 1,500 pairs, each pair of its own size; every other pair differs in its last byte.
for i in range(1500):
    size = 65536 + i * 677
    data = os.urandom(size)
    other = data if i % 2 == 0 else data[:-1] + bytes([data[-1] ^ 1])
    write(f"{work}/pairs/p{i % 20}/a{i}.bin", data)
    write(f"{work}/pairs/q{i % 20}/b{i}.bin", other)
PY
sync

python3 - "$work" "$build/bench/bench_fingerprints" "$runs" <<'PY'
import collections, json, os, resource, statistics, subprocess, sys, time
work, ours, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def run(cmd, env=None):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run(cmd, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, cwd=work)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu

def blocks(path):
    groups, cur = [], []
    for line in open(path):
        line = line.rstrip("\n")
        if not line:
            if len(cur) > 1: groups.append("\t".join(sorted(cur)))
            cur = []
        else: cur.append(line)
    if len(cur) > 1: groups.append("\t".join(sorted(cur)))
    return sorted(groups)

def rdfind_groups(path):
    sets = collections.defaultdict(list)
    for line in open(path):
        if line.startswith("#") or not line.strip(): continue
        parts = line.rstrip("\n").split(" ", 7)
        sets[abs(int(parts[1]))].append(parts[7])
    return sorted("\t".join(sorted(p)) for p in sets.values() if len(p) > 1)

print(f"load: {os.getloadavg()[0]:.1f} {os.getloadavg()[1]:.1f} {os.getloadavg()[2]:.1f} on {os.cpu_count()} cores")
for tree in ("same", "mixed", "pairs"):
    path = f"{work}/{tree}"
    for name in os.listdir(path): pass
    subprocess.run(f"cat $(find {path} -type f) > /dev/null", shell=True)  # warm the page cache for everybody
    files = sum(len(f) for _, _, f in os.walk(path))
    size = sum(os.path.getsize(os.path.join(d, x)) for d, _, fs in os.walk(path) for x in fs)
    print(f"\n{tree}: {files} files, {size / 1e9:.2f} GB")
    for cores in ("all", "one"):
        pin = [] if cores == "all" else ["taskset", "-c", "0"]
        env = dict(os.environ, VARNOK_BENCH_TREE=path, VARNOK_BENCH_GROUPS=f"{work}/ours.txt")
        tools = {
            "jdupes": (pin + ["jdupes", "-r", "-q", "-o", "name", path], None),
            "rdfind": (pin + ["rdfind", "-outputname", "rdfind.txt", "-makeresultsfile", "true", path], None),
            "ours": (pin + [ours], env),
        }
        times = {t: [] for t in tools}
        for _ in range(runs):
            for tool, (cmd, e) in tools.items():
                if tool == "jdupes":
                    with open(f"{work}/jdupes.txt", "w") as out:
                        before = resource.getrusage(resource.RUSAGE_CHILDREN); start = time.monotonic()
                        subprocess.run(cmd, stdout=out, stderr=subprocess.DEVNULL, cwd=work)
                        wall = time.monotonic() - start; after = resource.getrusage(resource.RUSAGE_CHILDREN)
                        times[tool].append((wall, after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime))
                elif tool == "ours":
                    # The search runs inside the program, so its own time and CPU
                    # time count, not the start of the benchmark's process.
                    out = subprocess.run(cmd + ["--benchmark_format=json"], env=e, capture_output=True, text=True, cwd=work).stdout
                    bench = json.loads(out)["benchmarks"][0]
                    times[tool].append((bench["real_time"] / 1000, bench["process_cpu_ms"] / 1000))
                else:
                    times[tool].append(run(cmd, e))
        med = {t: (statistics.median(w for w, _ in v), statistics.median(c for _, c in v)) for t, v in times.items()}
        ours_groups = sorted(l for l in open(f"{work}/ours.txt").read().split("\n") if l)
        same = ours_groups == blocks(f"{work}/jdupes.txt") == rdfind_groups(f"{work}/rdfind.txt")
        line = ", ".join(f"{t} {w * 1000:.0f} ms wall / {c * 1000:.0f} ms CPU" for t, (w, c) in med.items())
        print(f"  {cores} cores: {line}")
        print(f"    ours / jdupes: {med['ours'][0] / med['jdupes'][0]:.2f}x time, {med['ours'][1] / max(med['jdupes'][1], 1e-3):.2f}x CPU;"
              f" {len(ours_groups)} groups, same as jdupes and rdfind: {'yes' if same else 'NO'}")
PY
