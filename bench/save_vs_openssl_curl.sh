#!/usr/bin/env bash
# Times `openssl enc -aes-256-ctr` encrypting a 1 GiB file (BYTES) plus
# `curl -T` sending it to a sink on this machine, then runs bench_vault_save
# on a file of the same size, and prints the save time as a ratio of the two
# tools' sum (goal: at most 1.3x) with how far resident memory grew while
# saving (goal: under 32 MB). Each side runs ROUNDS times (default 3) and its
# fastest run counts, as other work on a shared machine slows single runs.
# Usage: [BYTES=…] [ROUNDS=3] bench/save_vs_openssl_curl.sh [folder on the disk to measure]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNOK_BUILD_DIR:-$root/build}
cmake --build "$build" --target bench_vault_save >/dev/null
disk=${1:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$disk/varnok-curl-XXXXXX")
sink_pid=
trap 'rm -rf "$work"; [ -n "$sink_pid" ] && kill "$sink_pid" 2>/dev/null' EXIT

bytes=${BYTES:-1073741824}
rounds=${ROUNDS:-3}
head -c "$bytes" /dev/urandom > "$work/plain"
sync

# A PUT sink on the loopback address that reads and drops the body.
python3 - "$work/port" <<'PY' &
import http.server, sys
class Sink(http.server.BaseHTTPRequestHandler):
    def do_PUT(self):
        left = int(self.headers.get("Content-Length", "0"))
        while left > 0:
            got = self.rfile.read(min(left, 1 << 20))
            if not got:
                break
            left -= len(got)
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Sink)
open(sys.argv[1], "w").write(str(server.server_port))
server.serve_forever()
PY
sink_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")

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
curl_ms=$(fastest curl -s -o /dev/null -T "$work/plain" "http://127.0.0.1:$port/upload")
rm -f "$work/plain" "$work/out"

json=$(VARNOK_BENCH_BYTES="$bytes" VARNOK_BENCH_DIR="$disk" "$build/bench/bench_vault_save" \
  --benchmark_repetitions="$rounds" --benchmark_format=json 2>/dev/null)
python3 - "$bytes" "$enc_ms" "$curl_ms" "$json" <<'PY'
import json, sys
size, enc, curl = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
runs = [b for b in json.loads(sys.argv[4])["benchmarks"] if b.get("run_type") == "iteration"]
save = min(b["real_time"] for b in runs)
rss = max(b["rss_growth_MB"] for b in runs)
print(f"{size / 2**20:.0f} MiB, fastest wall time in ms")
print(f"openssl enc {enc:.0f} + curl -T {curl:.0f} = {enc + curl:.0f}")
print(f"saveFile {save:.0f}")
print(f"ratio: {save / max(enc + curl, 1):.2f}x (goal at most 1.3x)")
print(f"resident memory growth: {rss:.1f} MB (goal under 32 MB)")
PY
