#!/usr/bin/env bash
# The layer check must catch an include against the direction and a system
# header outside the platform folder, and pass includes that point down.
set -uo pipefail
checker=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/core" "$tree/src/reading" "$tree/src/planning"
printf '#include "design/VK.h"\n' > "$tree/src/core/Upward.cpp"
printf '#include "core/L.h"\n#include "reading/Other.h"\n' > "$tree/src/reading/Downward.cpp"
printf '#include <opencv2/core.hpp>\n' > "$tree/src/planning/System.cpp"

output=$("$checker" "$tree"); code=$?
echo "$output"
[ $code -eq 1 ] || { echo "FAIL: expected exit 1, got $code"; exit 1; }
grep -q 'src/core/Upward.cpp:1: core may not include design' <<<"$output" || { echo "FAIL: upward include not caught"; exit 1; }
grep -q 'src/planning/System.cpp:1: only src/platform' <<<"$output" || { echo "FAIL: system header not caught"; exit 1; }
grep -q 'Downward' <<<"$output" && { echo "FAIL: a downward include was flagged"; exit 1; }
echo "planted violations caught"
