#!/usr/bin/env bash
# Times the triage of a pack against a library (`pchdupes import --into LIB
# PACK`, which changes nothing) against a search of the library alone, the
# pack given as a folder and as a .zip of the same files, without and with
# --similar K; and their peak memory against the search's. Prints the
# tables and the goals as Markdown:
#
#   triage of the pack folder   within 1.2 x the time of the search
#   the pack as a .zip          within 1.5 x the time of the pack as a folder
#   peak memory                 within the search's plus the pack's bytes
#                               (unpacked) plus 30 MiB
#
#   bench/import.sh [--build DIR] [--runs R] [--library N] [--pack P]
#                   [--similar K] [--zip-method store|deflate]
#
# --library N    patches in the library (default 100000, with N / 2000
#                chains of versions, as bench/similar.sh makes it)
# --pack P       patches in the pack (default 2000; pchgen --pack)
# --similar K    the limit of the runs with --similar (default 2; 0 leaves
#                them out)
# --zip-method   how the .zip holds its files (default deflate)
# --runs R       timed runs per command (default 5)
# --build DIR    the build folder with pchdupes and pchgen (default:
#                build-bench beside this folder; built there when missing)
#
# The library and the pack go to ${TMPDIR:-/tmp} and are removed at the end.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
build="$repo/build-bench"
runs=5
library_count=100000
pack_count=2000
similar=2
zip_method=deflate
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift ;;
    --runs) runs="$2"; shift ;;
    --library) library_count="$2"; shift ;;
    --pack) pack_count="$2"; shift ;;
    --similar) similar="$2"; shift ;;
    --zip-method) zip_method="$2"; shift ;;
    -h|--help) sed -n '2,26p' "$0"; exit 0 ;;
    *) echo "import.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

command -v hyperfine >/dev/null || { echo "import.sh: hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "import.sh: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

pchdupes="$build/src/cli/pchdupes"
pchgen="$build/bench/pchgen"
if [[ ! -x $pchdupes || ! -x $pchgen ]]; then
  echo "== building in $build" >&2
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPCHDUPES_BUILD_GUI=OFF >&2
  cmake --build "$build" -j3 --target pchdupes pchgen >&2
fi
# What is measured must be there before anything is generated.
if ! "$pchdupes" import --help 2>&1 | grep -q -- '--into'; then
  echo "import.sh: $pchdupes has no import command (pchdupes import --into LIBRARY PACK)" >&2
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/pchdupes-import-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/lib.sh
source "$here/lib.sh"

library="$work/library"
pack="$work/packs/Zed Keys"
zip="$work/packs/Zed Keys.zip"
out="$work/out"
mkdir -p "$out" "$work/packs"
shape=(--count "$library_count" --seed 1 --chains $(( library_count / 2000 )))
say "generating the library (pchgen ${shape[*]})"
"$pchgen" "${shape[@]}" "$library" > "$work/gen-library.txt"
say "generating the pack (pchgen ${shape[*]} --pack $pack_count)"
if ! "$pchgen" "${shape[@]}" --pack "$pack_count" --zip "$zip" --zip-method "$zip_method" "$pack" > "$work/gen-pack.txt"; then
  echo "import.sh: pchgen could not write the pack" >&2
  exit 1
fi
library_bytes=$(awk '$1 == "bytes" { print $2 }' "$work/gen-library.txt")
pack_bytes=$(awk '$1 == "bytes" { print $2 }' "$work/gen-pack.txt")
zip_bytes=$(awk '$1 == "zip" { print $3 }' "$work/gen-pack.txt")
find "$library" "$pack" -type f -exec cat {} + >/dev/null
cat "$zip" >/dev/null

# The runs the goals compare, and their JSON triage for the counts.
q_pack=$(printf '%q' "$pack")
q_zip=$(printf '%q' "$zip")
cmds=(-n search "$pchdupes -q -o $out $library"
  -n folder "$pchdupes import -q --into $library $q_pack"
  -n zip "$pchdupes import -q --into $library $q_zip")
if (( similar > 0 )); then
  cmds+=(-n search-similar "$pchdupes -q --similar $similar -o $out $library"
    -n folder-similar "$pchdupes import -q --similar $similar --into $library $q_pack"
    -n zip-similar "$pchdupes import -q --similar $similar --into $library $q_zip")
fi
# Each must work before it is timed (an import exits 1 when a pack patch
# failed or is unsafe, which the generator makes none of).
for ((i = 1; i < ${#cmds[@]}; i += 3)); do
  if ! sh -c "${cmds[i+1]}" > "$work/${cmds[i]}.txt" 2> "$work/${cmds[i]}.err"; then
    echo "import.sh: ${cmds[i+1]} failed:" >&2
    head -n 5 "$work/${cmds[i]}.err" >&2
    exit 1
  fi
done
say "hyperfine, $runs runs each"
hyperfine --warmup 1 --runs "$runs" --style basic --export-json "$work/times.json" "${cmds[@]}" >&2
declare -A median low high cpu peak
while read -r name m lo hi c; do
  median[$name]=$m; low[$name]=$lo; high[$name]=$hi; cpu[$name]=$c
done < <(python3 - "$work/times.json" <<'PY'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(r["command"], r["median"], r["min"], r["max"], r["user"] + r["system"])
PY
)

say "peak memory"
peak[search]=$(peak_kib "$pchdupes" -q -o "$out" "$library")
peak[folder]=$(peak_kib "$pchdupes" import -q --into "$library" "$pack")
peak[zip]=$(peak_kib "$pchdupes" import -q --into "$library" "$zip")
if (( similar > 0 )); then
  peak[search-similar]=$(peak_kib "$pchdupes" -q --similar "$similar" -o "$out" "$library")
  peak[folder-similar]=$(peak_kib "$pchdupes" import -q --similar "$similar" --into "$library" "$pack")
  peak[zip-similar]=$(peak_kib "$pchdupes" import -q --similar "$similar" --into "$library" "$zip")
fi

# What the triage found (its line of counts), beside what the generator made.
counts() { sed -n 's/^Pack .*: [0-9,]* patches: \(.*\); the library.*/\1/p' "$work/$1.txt"; }

commit=$(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)
spread() { printf '%.3f (%.3f–%.3f)' "${median[$1]}" "${low[$1]}" "${high[$1]}"; }
row() {
  echo "| $1 | $(spread "$2") | $(ratio "${median[$2]}" "${median[$3]}") | $(printf '%.3f' "${cpu[$2]}") | $(ratio "${cpu[$2]}" "${cpu[$3]}") | $(mib "${peak[$2]}") |"
}
cat <<EOF
Measured with \`bench/import.sh --library $library_count --pack $pack_count --similar $similar\` on $(date -u '+%Y-%m-%d %H:%M UTC'),
build of $commit; $(nproc) cores, load average at the end $(cut -d' ' -f1-3 /proc/loadavg).
Wall times are hyperfine's medians in seconds (fastest–slowest run), CPU
its mean user plus system time, which the machine's other work disturbs
less; peak memory is the median of three runs of \`/usr/bin/time -f %M\`.

- library: $(awk '$1 == "files" { print $2 }' "$work/gen-library.txt") files, $(mib $(( library_bytes / 1024 ))) MiB
- pack: $(awk '$1 == "files" { print $2 }' "$work/gen-pack.txt") files, $(mib $(( pack_bytes / 1024 ))) MiB as a folder, $(mib $(( zip_bytes / 1024 ))) MiB as a .zip ($zip_method); made as $(awk 'NR > 1 && NF >= 2 && $1 != "bytes" && $1 != "zip" { printf "%s%s", sep, $0; sep = "," }' "$work/gen-pack.txt" | sed 's/  */ /g')
- the triage's counts: $(counts folder)
EOF
(( similar > 0 )) && echo "- the triage's counts with --similar $similar: $(counts folder-similar)"
cat <<EOF

| command | wall (s) | × against | CPU (s) | × against | peak (MiB) |
| --- | ---: | ---: | ---: | ---: | ---: |
$(row "search of the library" search search)
$(row "import, pack folder (against the search)" folder search)
$(row "import, pack .zip (against the pack folder)" zip folder)
EOF
if (( similar > 0 )); then
  row "search --similar $similar" search-similar search-similar
  row "import --similar $similar, pack folder (against the search --similar $similar)" folder-similar search-similar
  row "import --similar $similar, pack .zip (against the pack folder)" zip-similar folder-similar
fi
limit_kib() { echo $(( ${peak[$1]} + pack_bytes / 1024 + 30 * 1024 )); }
goal() { echo "| $1 | $2 | $3 | $4 |"; }
echo
echo "| goal | measured | limit | result |"
echo "| --- | ---: | ---: | --- |"
for v in "" -similar; do
  [[ $v == -similar ]] && (( similar == 0 )) && continue
  tag=""
  [[ $v == -similar ]] && tag=" (--similar $similar)"
  goal "triage, pack folder, against the search$tag" "$(ratio "${median[folder$v]}" "${median[search$v]}") ×" "≤ 1.2 ×" \
    "$(within "${median[folder$v]}" "${median[search$v]}" 1.2)"
  goal "triage, .zip against the folder$tag" "$(ratio "${median[zip$v]}" "${median[folder$v]}") ×" "≤ 1.5 ×" \
    "$(within "${median[zip$v]}" "${median[folder$v]}" 1.5)"
  for form in folder zip; do
    lim=$(limit_kib "search$v")
    goal "peak memory, pack $form$tag" "$(mib "${peak[$form$v]}") MiB" "$(mib "$lim") MiB" \
      "$(within "${peak[$form$v]}" "$lim" 1)"
  done
done
