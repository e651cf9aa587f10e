#!/usr/bin/env bash
# Times `openssl enc -aes-256-ctr -pbkdf2` encrypting and decrypting a 1 GiB
# file (BYTES), then runs bench_lock on a file of the same size on the same
# disk, and prints the lock and unlock times as ratios of openssl's (goal: at
# most 1.2x) with how far resident memory grew while locking (goal: under
# 16 MB). Each side runs ROUNDS times (default 3) and its fastest run counts,
# as other work on a shared machine slows single runs.
# Usage: [BYTES=…] [ROUNDS=3] bench/lock_vs_openssl.sh [folder on the disk to measure]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNOK_BUILD_DIR:-$root/build}
cmake --build "$build" --target bench_lock >/dev/null
disk=${1:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$disk/varnok-openssl-XXXXXX")
trap 'rm -rf "$work"' EXIT

bytes=${BYTES:-1073741824}
rounds=${ROUNDS:-3}
head -c "$bytes" /dev/urandom > "$work/plain"
sync

TIMEFORMAT='%R'
fastest() { # the fastest wall time in ms of `rounds` runs of the command
  local best=
  for ((r = 0; r < rounds; r++)); do
    rm -f "$work/out"
    local ms; ms=$({ time "$@" >/dev/null; } 2>&1 | awk '{ printf "%.0f", $1 * 1000 }')
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}
enc_ms=$(fastest openssl enc -aes-256-ctr -pbkdf2 -pass pass:bench -in "$work/plain" -out "$work/out")
openssl enc -aes-256-ctr -pbkdf2 -pass pass:bench -in "$work/plain" -out "$work/plain.enc"
dec_ms=$(fastest openssl enc -d -aes-256-ctr -pbkdf2 -pass pass:bench -in "$work/plain.enc" -out "$work/out")
rm -f "$work/plain" "$work/plain.enc" "$work/out"

json=$(VARNOK_BENCH_BYTES="$bytes" VARNOK_BENCH_DIR="$disk" "$build/bench/bench_lock" \
  --benchmark_repetitions="$rounds" --benchmark_format=json 2>/dev/null)
python3 - "$bytes" "$enc_ms" "$dec_ms" "$json" <<'PY'
import json, sys
size, enc, dec = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
runs = [b for b in json.loads(sys.argv[4])["benchmarks"] if b.get("run_type") == "iteration"]
def best(name):
    mine = [b for b in runs if b["name"].startswith(name)]
    return min(b["real_time"] for b in mine), max(b["rss_growth_MB"] for b in mine)
lock, lock_rss = best("BM_LockFile")
unlock, unlock_rss = best("BM_UnlockFile")
print(f"{size / 2**20:.0f} MiB, fastest wall time in ms")
print(f"openssl enc: encrypt {enc:.0f}, decrypt {dec:.0f}")
print(f"lockFile {lock:.0f}, unlockFile {unlock:.0f}")
print(f"ratio: lock {lock / max(enc, 1):.2f}x, unlock {unlock / max(dec, 1):.2f}x (goal at most 1.2x)")
print(f"resident memory growth: lock {lock_rss:.1f} MB, unlock {unlock_rss:.1f} MB (goal under 16 MB)")
PY
