#!/usr/bin/env bash
# Times acting on duplicates against finding them: on a generated collection,
# the search that writes the JSON report, then `pchdupes resolve --move-to`
# on that report, each on a warm cache, the tree put back with
# `pchdupes undo` before every resolve. Prints a table and the ratio, and
# the undo's own time; the target is a resolve within 2 x the search.
#
#   bench/resolve.sh [--build DIR] [--runs R] [--wine DIR] [N]
#
# N            patches in the collection (default 20000)
# --build DIR  the build folder with pchdupes and pchgen (default:
#              build-bench beside this folder; built there when missing)
# --runs R     timed runs of each command (default 10)
# --wine DIR   also time, under Wine, pchdupes.exe resolve --move-to from
#              the mingw-w64 build in DIR (built there when missing)
#              against movefloor.exe, a plain MoveFileExW loop over the same
#              files; each run starts from a fresh copy of the collection
#
# The collection goes to ${TMPDIR:-/tmp} and is removed at the end. Needs
# hyperfine.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
build="$repo/build-bench"
runs=10
count=20000
wine_build=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift ;;
    --runs) runs="$2"; shift ;;
    --wine) mkdir -p "$2"; wine_build="$(cd "$2" && pwd)"; shift ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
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
if [[ -n $wine_build ]]; then
  command -v wine >/dev/null || { echo "resolve.sh: wine is missing (apt-get install wine)" >&2; exit 1; }
  if [[ ! -f $wine_build/bench/movefloor.exe || ! -f $wine_build/src/cli/pchdupes.exe ]]; then
    cmake -S "$repo" --preset windows -B "$wine_build" -DPCHDUPES_BUILD_BENCH=ON -DPCHDUPES_BUILD_TESTS=OFF \
      -DPCHDUPES_BUILD_GUI=OFF >/dev/null
    cmake --build "$wine_build" -j2 --target pchdupes movefloor >/dev/null
  fi
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/pchdupes-resolve-bench.XXXXXX")"
trap 'rm -rf "$work"; [[ -n $wine_build ]] && WINEPREFIX="$work/wine" wineserver -k 2>/dev/null; true' EXIT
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

if [[ -n $wine_build ]]; then
  # One prefix and one server for every run, started first, so that no run
  # pays for starting them.
  export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
  wineboot -i >/dev/null 2>&1 || true
  wineserver -p 2>/dev/null || true  # already running after wineboot
  win() { echo "Z:$(tr / '\\' <<< "$1")"; }
  exe="$wine_build/src/cli/pchdupes.exe"
  # pchdupes.exe: a fresh copy and its own report before every run.
  fresh='rm -rf "'$work'"/wtree "'$work'"/wmoved "'$work'"/wjournal.jsonl && cp -a "'$work'"/tree "'$work'"/wtree && wine "'$exe'" -q -o "'$(win "$work")'" --json "'$(win "$work/wreport.json")'" "'$(win "$work/wtree")'" >/dev/null'
  sh -c "$fresh"
  wine "$exe" resolve -q --journal "$(win "$work/wjournal.jsonl")" --move-to "$(win "$work/wmoved")" \
    "$(win "$work/wreport.json")" >/dev/null
  # The floor moves the very files that pchdupes.exe moved.
  python3 - "$work/wjournal.jsonl" "$(win "$work/wtree")\\" > "$work/wlist.txt" <<'PY'
import json, sys
root, seen = sys.argv[2], set()
for line in open(sys.argv[1], encoding="utf-8"):
    r = json.loads(line)
    if r.get("op") == "move" and r["n"] not in seen:
        seen.add(r["n"])
        print(r["from"][len(root):])
PY
  wmoves=$(wc -l < "$work/wlist.txt")
  floor_fresh='rm -rf "'$work'"/ftree "'$work'"/fmoved && cp -a "'$work'"/tree "'$work'"/ftree'
  hyperfine --style basic --runs "$runs" --export-json wine.json \
    --prepare "$fresh" -n pchdupes-wine \
    "wine $exe resolve -q --journal '$(win "$work/wjournal.jsonl")' --move-to '$(win "$work/wmoved")' '$(win "$work/wreport.json")'" \
    --prepare "$floor_fresh" -n floor-wine \
    "wine $wine_build/bench/movefloor.exe '$(win "$work/ftree")' '$(win "$work/fmoved")' '$(win "$work/wlist.txt")'" \
    >/dev/null
  read -r wp_mean wp_sd wf_mean wf_sd < <(python3 - <<'PY'
import json
r = {x["command"]: x for x in json.load(open("wine.json"))["results"]}
print(r["pchdupes-wine"]["mean"], r["pchdupes-wine"]["stddev"], r["floor-wine"]["mean"], r["floor-wine"]["stddev"])
PY
  )
  echo
  echo "Under Wine: $wmoves moves"
  echo
  echo "| command | wall (s) |"
  echo "| --- | ---: |"
  printf '| pchdupes.exe resolve --move-to | %.3f ± %.3f |\n' "$wp_mean" "$wp_sd"
  printf '| movefloor.exe (MoveFileExW alone) | %.3f ± %.3f |\n' "$wf_mean" "$wf_sd"
  echo
  echo "pchdupes.exe / the floor: $(awk -v a="$wp_mean" -v b="$wf_mean" 'BEGIN { printf "%.2f", a / b }') x"
fi
[[ $verdict == pass ]]
