#!/usr/bin/env bash
# Times `curl -o` plus `sha256sum` of a 500 MB update archive (BIG bytes) and
# `unzip -q` plus `mv` of a 200 MB install (SMALL bytes), each served by a
# plain HTTP server on this machine, then runs bench_update on the same
# archives and prints the ratios (goals: at most 1.2x each) with how far
# resident memory grew (goal: under 32 MB). Unpacking and the swap are the
# install's time less the download and check of the same archive. Each side
# runs ROUNDS times (default 3) and its fastest run counts.
# Usage: [BIG=…] [SMALL=…] [ROUNDS=3] bench/update_vs_curl_unzip.sh [folder on the disk to measure]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNOK_BUILD_DIR:-$root/build}
cmake --build "$build" --target bench_update >/dev/null
disk=${1:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$disk/varnok-update-bench-XXXXXX")
server_pid=
trap 'rm -rf "$work"; [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null' EXIT
big=${BIG:-524288000}
small=${SMALL:-209715200}
rounds=${ROUNDS:-3}

# Archives of one program folder: the big one stored, the install's files
# compressed as a release would be (random bytes, so they stay their size).
python3 - "$work" "$big" "$small" <<'PY'
import os, sys, zipfile
work, big, small = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def archive(name, total, method, pieces):
    with zipfile.ZipFile(os.path.join(work, name), "w", method) as z:
        def add(path, data, mode):
            info = zipfile.ZipInfo("Varnok Dossa/" + path)
            info.external_attr = mode << 16
            info.compress_type = method
            z.writestr(info, data)
        names = []
        each = total // pieces
        for i in range(pieces):
            path = "lib/part-%03d.so" % i
            add(path, os.urandom(each), 0o100644)
            names.append(path)
        add("varnok-dossa", b"#!/bin/sh\n", 0o100755)
        add("varnok-dossa.files", ("\n".join(names + ["varnok-dossa"]) + "\n").encode(), 0o100644)
archive("big.zip", big, zipfile.ZIP_STORED, 8)
archive("small.zip", small, zipfile.ZIP_DEFLATED, 40)
PY
sync

(cd "$work" && exec python3 -m http.server --bind 127.0.0.1 0 >"$work/server.log" 2>&1) &
server_pid=$!
for _ in $(seq 50); do grep -qo 'port [0-9]*' "$work/server.log" 2>/dev/null && break; sleep 0.1; done
port=$(grep -o 'port [0-9]*' "$work/server.log" | head -1 | cut -d' ' -f2)
url="http://127.0.0.1:$port"

TIMEFORMAT='%R'
fastest() { # the fastest wall time in ms of `rounds` runs of the command
  local best=
  for ((r = 0; r < rounds; r++)); do
    rm -rf "$work/out" "$work/unpacked" "$work/moved"
    local ms; ms=$({ time "$@" >/dev/null; } 2>&1 | awk '{ printf "%.0f", $1 * 1000 }')
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}
fetch_and_hash() { curl -s -o "$work/out" "$url/big.zip" && sha256sum "$work/out"; }
unzip_and_move() { mkdir -p "$work/unpacked" && unzip -q "$work/small.zip" -d "$work/unpacked" && mv "$work/unpacked/Varnok Dossa" "$work/moved"; }
tools_download=$(fastest fetch_and_hash)
tools_install=$(fastest unzip_and_move)

json=$(VARNOK_BENCH_DIR="$disk" VARNOK_BENCH_URL_BIG="$url/big.zip" VARNOK_BENCH_URL_SMALL="$url/small.zip" \
  VARNOK_BENCH_SHA_SMALL=$(sha256sum "$work/small.zip" | cut -d' ' -f1) \
  "$build/bench/bench_update" --benchmark_repetitions="$rounds" --benchmark_format=json 2>/dev/null)
python3 - "$tools_download" "$tools_install" "$json" <<'PY'
import json, sys
curl, unzip = float(sys.argv[1]), float(sys.argv[2])
runs = [b for b in json.loads(sys.argv[3])["benchmarks"] if b.get("run_type") == "iteration"]
def fastest(name):
    return min(b["real_time"] for b in runs if b["name"].startswith(name))
big, small, install = fastest("BM_DownloadAndCheckBig"), fastest("BM_DownloadAndCheckSmall"), fastest("BM_Install")
rss = max(b["rss_growth_MB"] for b in runs)
unpack = install - small
print("fastest wall time in ms")
print(f"download and check: curl -o + sha256sum {curl:.0f}, updater {big:.0f}, ratio {big / max(curl, 1):.2f}x (goal at most 1.2x)")
print(f"unpack and swap: unzip -q + mv {unzip:.0f}, updater {unpack:.0f} ({install:.0f} less {small:.0f}), ratio {unpack / max(unzip, 1):.2f}x (goal at most 1.2x)")
print(f"resident memory growth: {rss:.1f} MB (goal under 32 MB)")
PY
