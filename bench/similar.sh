#!/usr/bin/env bash
# Times similar groups against the search without them: on generated
# collections (with chains of versions) and on a collection of short patches
# that all start from one init patch, `pchdupes --similar K` for each K
# against the same search without --similar, by time (hyperfine, medians)
# and by peak memory (/usr/bin/time, the median of three runs); then
# `pchdupes resolve --similar` on the report of that search, as a dry run
# and as a real --move-to run on a copy of the tree (put back with
# `pchdupes undo` before every run, outside the timing), against the search
# that wrote the report. Prints the tables and the goals as Markdown:
#
#   --similar K   within 2 x the time and 1.5 x the peak memory of the search
#   resolve       within 2 x the time of the search with --similar K --json
#
#   bench/similar.sh [--build DIR] [--runs R] [--k "2 5 10"] [--resolve-k "2 10"]
#                    [--near-init N] [--no-resolve] [N...]
#
# N              collection sizes (default: 20000 100000); each gets N / 2000
#                chains of versions (pchgen --chains)
# --near-init N  the size of the collection of near-init patches (default
#                5000; 0 leaves it out): nearly every pair of them lies within
#                a few lines, so its pairs grow with the square of N
# --k LIST       the limits K to time (default "2 5 10")
# --resolve-k    the limits K to time resolve --similar at (default: as --k)
# --runs R       timed runs per command (default 5; 3 above 20,000 patches
#                and for the near-init collection)
# --no-resolve   leave out resolve --similar
# --build DIR    the build folder with pchdupes and pchgen (default:
#                build-bench beside this folder; built there when missing)
#
# Every run of the machine's other work shows in the times: run it on a
# quiet machine, or more than once. The collections go to ${TMPDIR:-/tmp}
# and are removed at the end.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
build="$repo/build-bench"
runs=5
ks="2 5 10"
resolve_ks=""
near_init=5000
do_resolve=1
sizes=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift ;;
    --runs) runs="$2"; shift ;;
    --k) ks="$2"; shift ;;
    --resolve-k) resolve_ks="$2"; shift ;;
    --near-init) near_init="$2"; shift ;;
    --no-resolve) do_resolve=0 ;;
    -h|--help) sed -n '2,32p' "$0"; exit 0 ;;
    -*) echo "similar.sh: unknown option $1" >&2; exit 2 ;;
    *) sizes+=("$1") ;;
  esac
  shift
done
[[ ${#sizes[@]} -eq 0 ]] && sizes=(20000 100000)
[[ -z $resolve_ks ]] && resolve_ks=$ks

command -v hyperfine >/dev/null || { echo "similar.sh: hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "similar.sh: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

pchdupes="$build/src/cli/pchdupes"
pchgen="$build/bench/pchgen"
if [[ ! -x $pchdupes || ! -x $pchgen ]]; then
  echo "== building in $build" >&2
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPCHDUPES_BUILD_GUI=OFF >&2
  cmake --build "$build" -j3 --target pchdupes pchgen >&2
fi
# What is measured must be there before anything is generated.
if ! "$pchdupes" --help 2>&1 | grep -q -- '--similar-share'; then
  echo "similar.sh: $pchdupes has no --similar-share: this build lacks the pair rule with a share of the smaller patch's lines" >&2
  exit 1
fi
if (( do_resolve )) && ! "$pchdupes" resolve --help 2>&1 | grep -q -- '--similar'; then
  echo "similar.sh: $pchdupes resolve has no --similar: this build cannot act on similar groups (or run with --no-resolve)" >&2
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/pchdupes-similar-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/lib.sh
source "$here/lib.sh"
# hyperfine's median and its spread (min-max) of one named command, from
# the JSON it wrote.
read_times() {
  python3 - "$1" <<'PY'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(r["command"], r["median"], r["min"], r["max"], r["user"] + r["system"])
PY
}

searches=""   # the rows of the search table
resolves=""   # the rows of the resolve table
goals=""      # the rows of the goal table
found=""      # what each search found
declare -A median low high cpu

collections=()
for n in "${sizes[@]}"; do collections+=("regular:$n"); done
(( near_init > 0 )) && collections+=("near-init:$near_init")

for c in "${collections[@]}"; do
  shape=${c%%:*}
  n=${c#*:}
  root="$work/$shape-$n/root"
  out="$work/$shape-$n/out"
  mkdir -p "$out"
  if [[ $shape == regular ]]; then
    label="$n"
    gen=(--count "$n" --seed 1 --chains $(( n / 2000 )))
  else
    label="$n near-init"
    gen=(--count "$n" --seed 1 --near-init)
  fi
  say "$label: generating (pchgen ${gen[*]})"
  "$pchgen" "${gen[@]}" "$root" > "$work/gen.txt"
  files=$(awk '$1 == "files" { print $2 }' "$work/gen.txt")
  bytes=$(awk '$1 == "bytes" { print $2 }' "$work/gen.txt")
  find "$root" -type f -exec cat {} + >/dev/null

  r=$runs
  # A near-init collection's pairs grow with the square of its patches.
  if (( runs > 3 )) && [[ $n -gt 20000 || $shape == near-init ]]; then r=3; fi
  cmds=(-n search "$pchdupes -q -o $out $root")
  for k in $ks; do cmds+=(-n "similar-$k" "$pchdupes -q --similar $k -o $out $root"); done
  say "$label: hyperfine, $r runs each"
  hyperfine --warmup 1 --runs "$r" --style basic --export-json "$work/search.json" "${cmds[@]}" >&2
  while read -r name m lo hi u; do
    median[$c,$name]=$m; low[$c,$name]=$lo; high[$c,$name]=$hi; cpu[$c,$name]=$u
  done < <(read_times "$work/search.json")

  say "$label: peak memory"
  base_kib=$(peak_kib "$pchdupes" -q -o "$out" "$root")
  spread() { printf '%.3f (%.3f–%.3f)' "${median[$c,$1]}" "${low[$c,$1]}" "${high[$c,$1]}"; }
  searches+="| $label | search | $(spread search) | 1.00 | $(printf '%.3f' "${cpu[$c,search]}") | 1.00 | $(mib "$base_kib") | 1.00 | |"$'\n'
  for k in $ks; do
    kib=$(peak_kib "$pchdupes" -q --similar "$k" -o "$out" "$root")
    "$pchdupes" -q --similar "$k" -o "$out" "$root" > "$work/summary.txt" || true
    # The summary names a group of more than 100 patches by its first path.
    what=$(sed -n "s/^Similar within $k lines\{0,1\}: \(.*\)$/\1/p" "$work/summary.txt" | head -n1 | sed "s|$root/||g")
    searches+="| $label | --similar $k | $(spread "similar-$k") | $(ratio "${median[$c,similar-$k]}" "${median[$c,search]}") | $(printf '%.3f' "${cpu[$c,similar-$k]}") | $(ratio "${cpu[$c,similar-$k]}" "${cpu[$c,search]}") | $(mib "$kib") | $(ratio "$kib" "$base_kib") | $what |"$'\n'
    goals+="| time, --similar $k, $label | $(ratio "${median[$c,similar-$k]}" "${median[$c,search]}") × | ≤ 2 × | $(within "${median[$c,similar-$k]}" "${median[$c,search]}" 2) |"$'\n'
    goals+="| peak memory, --similar $k, $label | $(ratio "$kib" "$base_kib") × | ≤ 1.5 × | $(within "$kib" "$base_kib" 1.5) |"$'\n'
  done
  found+="- $label: $files files, $(mib $(( bytes / 1024 ))) MiB."$'\n'

  if (( do_resolve )); then
    # The real runs move files: they work on a copy, so that the next
    # collection's searches still see the whole tree.
    copy="$work/$shape-$n/copy"
    cp -a "$root" "$copy"
    for k in $resolve_ks; do
      report="$work/$shape-$n/report-$k.json"
      moved="$work/$shape-$n/moved-$k"
      "$pchdupes" -q --similar "$k" -o "$out" --json "$report" "$copy" >/dev/null || true
      plan=$("$pchdupes" resolve --similar "$report" 2>/dev/null | grep -E ' to keep, .* to move' | tail -n 1 || true)
      restore="for j in $work/$shape-$n/report-$k.journal-*.jsonl; do [ -e \"\$j\" ] || continue; $pchdupes undo -q \"\$j\" >/dev/null; rm -f \"\$j\"; done; rm -rf $moved"
      say "$label: resolve --similar at K = $k, $r runs each"
      hyperfine --warmup 1 --runs "$r" --style basic --export-json "$work/resolve.json" \
        -n search "$pchdupes -q --similar $k -o $out --json $report $copy" \
        -n dry "$pchdupes resolve --similar $report" \
        --prepare "$restore" -n move "$pchdupes resolve -q --similar --move-to $moved $report" >&2
      sh -c "$restore"
      while read -r name m lo hi u; do
        median[$c,$k,$name]=$m; low[$c,$k,$name]=$lo; high[$c,$k,$name]=$hi; cpu[$c,$k,$name]=$u
      done < <(read_times "$work/resolve.json")
      # The tree is whole again: every file the runs moved came back.
      if [[ $(find "$copy" -type f | wc -l) -ne $files ]]; then
        echo "similar.sh: undo left $(find "$copy" -type f | wc -l) of $files files in $copy" >&2
        exit 1
      fi
      rs() { printf '%.3f (%.3f–%.3f)' "${median[$c,$k,$1]}" "${low[$c,$k,$1]}" "${high[$c,$k,$1]}"; }
      resolves+="| $label | $k | $(rs search) | $(rs dry) | $(ratio "${median[$c,$k,dry]}" "${median[$c,$k,search]}") | $(rs move) | $(ratio "${median[$c,$k,move]}" "${median[$c,$k,search]}") | ${plan:-?} |"$'\n'
      goals+="| resolve --similar $k (dry run), $label | $(ratio "${median[$c,$k,dry]}" "${median[$c,$k,search]}") × | ≤ 2 × | $(within "${median[$c,$k,dry]}" "${median[$c,$k,search]}" 2) |"$'\n'
      goals+="| resolve --similar $k --move-to, $label | $(ratio "${median[$c,$k,move]}" "${median[$c,$k,search]}") × | ≤ 2 × | $(within "${median[$c,$k,move]}" "${median[$c,$k,search]}" 2) |"$'\n'
    done
    rm -rf "$copy"
  fi
  rm -rf "$root"
done

commit=$(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)
cat <<EOF
Measured with \`bench/similar.sh ${sizes[*]}\` (near-init: $near_init) on $(date -u '+%Y-%m-%d %H:%M UTC'),
build of $commit; $(nproc) cores, load average at the end $(cut -d' ' -f1-3 /proc/loadavg).
Wall times are hyperfine's medians in seconds (fastest–slowest run), CPU
its mean user plus system time, which the machine's other work disturbs
less; peak memory is the median of three runs of \`/usr/bin/time -f %M\`.

$found
| collection | command | wall (s) | × search | CPU (s) | × search | peak (MiB) | × search | found |
| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | --- |
$searches
EOF
if (( do_resolve )); then
  cat <<EOF
| collection | K | search --json (s) | resolve --similar, dry run (s) | × | --move-to (s) | × | plan |
| --- | ---: | ---: | ---: | ---: | ---: | ---: | --- |
$resolves
EOF
fi
cat <<EOF
| goal | measured | limit | result |
| --- | ---: | ---: | --- |
$goals
EOF
