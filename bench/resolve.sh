#!/usr/bin/env bash
# Times acting on duplicates against finding them: on a generated collection,
# the search that writes the JSON report, then `pchdupes resolve --move-to`
# on that report, each on a warm cache, the tree put back with
# `pchdupes undo` before every resolve. Prints a table and the ratio, and
# the undo's own time; the target is a resolve within 2 x the search.
#
#   bench/resolve.sh [--build DIR] [--runs R] [N]
#
# N            patches in the collection (default 20000)
# --build DIR  the build folder with pchdupes and pchgen (default:
#              build-bench beside this folder; built there when missing)
# --runs R     timed runs of each command (default 10)
#
# The collection goes to ${TMPDIR:-/tmp} and is removed at the end. Needs
# hyperfine.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
build="$repo/build-bench"
runs=10
count=20000
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift ;;
    --runs) runs="$2"; shift ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    -*) echo "resolve.sh: unknown option $1" >&2; exit 2 ;;
    *) count="$1" ;;
  esac
  shift
done
command -v hyperfine >/dev/null || { echo "resolve.sh: hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }
if [[ ! -x "$build/src/cli/pchdupes" || ! -x "$build/bench/pchgen" ]]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPCHDUPES_BUILD_GUI=OFF \
    -DPCHDUPES_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target pchdupes pchgen -j "$(nproc)" >/dev/null
fi
pchdupes="$build/src/cli/pchdupes"

work="$(mktemp -d "${TMPDIR:-/tmp}/pchdupes-resolve-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$build/bench/pchgen" --count "$count" --seed 1 "$work/tree" >/dev/null
cd "$work"
find tree -type f -exec cat {} + >/dev/null
"$pchdupes" -q -o . tree --json report.json >/dev/null
moves="$("$pchdupes" resolve report.json | tail -n 2 | head -n 1)"

# Each resolve starts from the whole tree: the last one's journal is undone.
restore='for j in "'$work'"/report.journal-*.jsonl; do [ -e "$j" ] || continue; "'$pchdupes'" undo -q "$j" >/dev/null; rm -f "$j"; done; rm -rf "'$work'"/moved'
hyperfine --style basic --runs "$runs" --warmup 1 --export-json times.json \
  -n search "$pchdupes -q -o . tree --json report.json" \
  --prepare "$restore" -n resolve "$pchdupes resolve -q --move-to $work/moved report.json" >/dev/null
sh -c "$restore"
"$pchdupes" resolve -q --move-to "$work/moved" report.json >/dev/null
journal="$(ls report.journal-*.jsonl)"
undo_start=$(date +%s.%N)
"$pchdupes" undo -q "$journal" >/dev/null
undo_end=$(date +%s.%N)

read -r search_mean search_sd resolve_mean resolve_sd < <(python3 - <<'PY'
import json
r = {x["command"]: x for x in json.load(open("times.json"))["results"]}
print(r["search"]["mean"], r["search"]["stddev"], r["resolve"]["mean"], r["resolve"]["stddev"])
PY
)
ratio=$(awk -v a="$resolve_mean" -v b="$search_mean" 'BEGIN { printf "%.2f", a / b }')
verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 2.0) ? "pass" : "FAIL" }')
echo "Collection: $count patches; plan: $moves"
echo
echo "| command | wall (s) |"
echo "| --- | ---: |"
printf '| search with --json | %.3f ± %.3f |\n' "$search_mean" "$search_sd"
printf '| resolve --move-to | %.3f ± %.3f |\n' "$resolve_mean" "$resolve_sd"
printf '| undo (one run) | %.3f |\n' "$(awk -v a="$undo_start" -v b="$undo_end" 'BEGIN { print b - a }')"
echo
echo "resolve / search: $ratio x (target: at most 2 x): $verdict"
[[ $verdict == pass ]]
