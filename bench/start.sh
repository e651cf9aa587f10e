#!/usr/bin/env bash
# Times the command-line self-checks against a bare Qt Core program that
# prints one line, in alternating runs (RUNS each, default 10) with an empty
# support folder, and prints the medians, their ratio to the bare program, the
# shared libraries each loads and the load average (goal: --undo-last under
# 0.05 s). BEFORE=path/to/an/older/varnok-dossa adds that build's times.
# Usage: [RUNS=10] [BEFORE=…] bench/start.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNOK_BUILD_DIR:-$root/build}
cmake --build "$build" --target varnok-dossa >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/bare.cpp" <<'CPP'
#include <QCoreApplication>
#include <cstdio>
int main(int argc, char** argv) { QCoreApplication app(argc, argv); std::puts("nothing to undo"); return 0; }
CPP
c++ -O2 -fPIC "$work/bare.cpp" -o "$work/bare" $(pkg-config --cflags --libs Qt6Core)

mkdir -p "$work/home/data" "$work/home/config" "$work/home/run"
chmod 700 "$work/home/run"
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config XDG_RUNTIME_DIR=$work/home/run
export QT_QPA_PLATFORM=offscreen

program=$build/varnok-dossa
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores, ${RUNS:-10} runs each"
python3 - "${RUNS:-10}" "$work/bare" "$program" "${BEFORE:-}" <<'PY'
import statistics, subprocess, sys, time
runs, bare, program, before = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
commands = {"bare": [bare], "undo": [program, "--undo-last"], "help": [program, "--help"]}
if before:
    commands["undo before"] = [before, "--undo-last"]
    commands["help before"] = [before, "--help"]
times = {name: [] for name in commands}
for _ in range(runs):
    for name, command in commands.items():
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        times[name].append(time.perf_counter() - start)
base = statistics.median(times["bare"])
for name, values in times.items():
    median = statistics.median(values)
    print(f"{name:12} median {median:.3f} s  ({median / base:.1f}x the bare program)")
PY
for binary in "$work/bare" "$program" "$build/varnok-dossa-window" ${BEFORE:+"$BEFORE"}; do
  echo "$(ldd "$binary" | wc -l) shared libraries: ${binary#$work/}"
done
