#!/usr/bin/env bash
# Times pchdupes against the floor (walk and read only), jdupes, fdupes and
# the pairwise pass on generated collections, and pchdupes --similar 2
# against the same search without it and against the pass that measures
# every pair; checks the speed and memory targets, and writes the table to
# stdout and to docs/benchmarks.md.
#
#   bench/compare.sh [--huge] [--build DIR] [--runs R] [--no-doc] [N...]
#
# N            collection sizes (default: 20000 100000)
# --huge       add a 1,000,000-patch run (about 3 GB of files, 4 GB or more
#              on disk); a size above 100,000 also brings in the 100,000 run
#              it is measured against
# --build DIR  the build folder with pchdupes and the bench tools (default:
#              build-bench beside this folder; built there when missing)
# --runs R     timed runs per command at 20,000 patches (default 5; fewer at
#              larger sizes)
# --no-doc     print the table only
# --wine DIR   also time, at the base size, pchdupes.exe against walkread.exe
#              (the Windows floor: FindFirstFileExW, CreateFileW, ReadFile on
#              one thread) under Wine, both from the mingw-w64 build in DIR
#              (built there when missing)
#
# Besides the commands compared, pchdupes runs once more with glibc's heap on
# transparent huge pages (GLIBC_TUNABLES, row pchdupes-thp): not a
# target, it shows what page faults cost on the machine.
#
# docs/benchmarks.md is rewritten, except what follows its "Analysis" heading,
# which is written by hand and kept.
# The collections go to ${TMPDIR:-/tmp} and are removed at the end.
# Needs hyperfine and GNU time (/usr/bin/time); jdupes and fdupes are
# timed when installed.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
build="$repo/build-bench"
runs=5
huge=0
write_doc=1
wine_build=""
sizes=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --huge) huge=1 ;;
    --build) build="$(cd "$2" && pwd)"; shift ;;
    --runs) runs="$2"; shift ;;
    --no-doc) write_doc=0 ;;
    --wine) mkdir -p "$2"; wine_build="$(cd "$2" && pwd)"; shift ;;
    -h|--help) sed -n '2,24p' "$0"; exit 0 ;;
    -*) echo "compare.sh: unknown option $1" >&2; exit 2 ;;
    *) sizes+=("$1") ;;
  esac
  shift
done
[[ ${#sizes[@]} -eq 0 ]] && sizes=(20000 100000)
# The size the targets are judged on (another one only to try the script out).
base=${PCHDUPES_BENCH_BASE:-20000}
[[ $huge -eq 1 ]] && sizes+=(1000000)
# A size above 100,000 is judged against the 100,000 run.
for n in "${sizes[@]}"; do
  if (( n > 100000 )) && ! printf '%s\n' "${sizes[@]}" | grep -qx 100000; then sizes+=(100000); fi
done
mapfile -t sizes < <(printf '%s\n' "${sizes[@]}" | sort -n | uniq)

for tool in hyperfine; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (apt-get install $tool)" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "compare.sh: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
have_jdupes=0; command -v jdupes >/dev/null && have_jdupes=1
have_fdupes=0; command -v fdupes >/dev/null && have_fdupes=1

pchdupes="$build/src/cli/pchdupes"
pchgen="$build/bench/pchgen"
walkread="$build/bench/walkread"
pairwise="$build/bench/pairwise"
if [[ ! -x $pchdupes || ! -x $pchgen || ! -x $walkread || ! -x $pairwise ]]; then
  echo "== building in $build" >&2
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPCHDUPES_BUILD_GUI=OFF >&2
  cmake --build "$build" -j2 --target pchdupes pchgen walkread pairwise >&2
fi

if [[ -n $wine_build ]]; then
  command -v wine >/dev/null || { echo "compare.sh: wine is missing (apt-get install wine)" >&2; exit 1; }
  if [[ ! -f $wine_build/bench/walkread.exe || ! -f $wine_build/src/cli/pchdupes.exe ]]; then
    echo "== building for Windows in $wine_build" >&2
    cmake -S "$repo" --preset windows -B "$wine_build" -DPCHDUPES_BUILD_BENCH=ON -DPCHDUPES_BUILD_TESTS=OFF \
      -DPCHDUPES_BUILD_GUI=OFF >&2
    cmake --build "$wine_build" -j2 --target pchdupes walkread >&2
  fi
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/pchdupes-bench.XXXXXX")"
trap 'rm -rf "$work"; [[ -n $wine_build ]] && WINEPREFIX="$work/wine" wineserver -k 2>/dev/null; true' EXIT

say() { echo "== $*" >&2; }
# Peak resident memory of one run, in KiB.
peak_kib() {
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || true
  tail -n1 "$work/rss"
}
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }
verdict() { awk -v ok="$1" 'BEGIN { print (ok ? "PASS" : "FAIL") }'; }

declare -A mean sd cpu peak bytes_of small_bytes_of files_of disk_mib similar_ms similar_found
table=""
checks=""
notes=""
row() { table+="| $1 | $2 | $3 | $4 | $5 | $6 | $7 |"$'\n'; }
check() { checks+="| $1 | $2 | $3 | $4 |"$'\n'; }

for n in "${sizes[@]}"; do
  root="$work/c$n/root"
  out="$work/c$n/out"
  mkdir -p "$out"
  need_kib=$(( n * 8 ))  # about 3 KB of text and a 4 KiB block per file, twice over
  free_kib=$(df -Pk "${TMPDIR:-/tmp}" | awk 'NR == 2 { print $4 }')
  if (( free_kib < need_kib )); then
    echo "compare.sh: $n patches need about $(( need_kib / 1024 / 1024 )) GiB in ${TMPDIR:-/tmp}; only $(( free_kib / 1024 / 1024 )) GiB free" >&2
    exit 1
  fi
  free_inodes=$(df -Pi "${TMPDIR:-/tmp}" | awk 'NR == 2 { print $4 }')
  if [[ $free_inodes =~ ^[0-9]+$ ]] && (( free_inodes < n + n / 10 )); then
    echo "compare.sh: $n patches need $n inodes in ${TMPDIR:-/tmp}; only $free_inodes free" >&2
    exit 1
  fi
  say "$n patches: generating into $root"
  "$pchgen" --count "$n" --seed 1 "$root" > "$work/gen-$n.txt"
  bytes=$(awk '$1 == "bytes" { print $2 }' "$work/gen-$n.txt")
  bytes_of[$n]=$bytes
  files_of[$n]=$n
  say "warming the cache"
  "$walkread" "$root" >/dev/null
  "$walkread" "$root" >/dev/null

  r=$runs
  (( n > 20000 )) && r=$(( runs > 3 ? 3 : runs ))
  (( n > 100000 )) && r=2
  cmds=(-n floor "$walkread $root" -n pchdupes "$pchdupes -q -o $out $root"
    -n pchdupes-similar "$pchdupes -q --similar 2 -o $out $root")
  thp="GLIBC_TUNABLES=glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864"
  (( n <= 100000 )) && cmds+=(-n pchdupes-thp "env $thp $pchdupes -q -o $out $root")
  if (( n <= 100000 )); then
    (( have_jdupes )) && cmds+=(-n jdupes "jdupes -r $root")
    (( have_fdupes )) && cmds+=(-n fdupes "fdupes -r $root")
  fi
  say "hyperfine, $r runs each"
  hyperfine --warmup 1 --runs "$r" --style basic --export-csv "$work/hyperfine-$n.csv" \
    --export-json "$work/hyperfine-$n.json" --export-markdown "$work/hyperfine-$n.md" "${cmds[@]}" >&2
  # command,mean,stddev,median,user,system,min,max; the names hold no commas.
  while IFS=, read -r name m s _ u y _; do
    mean[$n,$name]=$m
    sd[$n,$name]=$s
    cpu[$n,$name]=$(awk -v u="$u" -v y="$y" 'BEGIN { print u + y }')
  done < <(tail -n +2 "$work/hyperfine-$n.csv")

  say "peak memory"
  # The floor's run also tells how much of the tree had to come from the
  # disk again, the cache notwithstanding (file system inputs, 512 B each).
  /usr/bin/time -f '%M %I' -o "$work/rss" "$walkread" "$root" >/dev/null 2>&1 || true
  read -r floor_kib floor_inputs < <(tail -n1 "$work/rss")
  peak[$n,floor]=$floor_kib
  disk_mib[$n]=$(awk -v i="$floor_inputs" 'BEGIN { printf "%.0f", i * 512 / 1048576 }')
  peak[$n,pchdupes]=$(peak_kib "$pchdupes" -q -o "$out" "$root")
  if (( n <= 100000 )); then
    # The same goal on two cores, and on a collection of small files, where
    # what is kept per patch and per loading thread weighs more than the
    # bytes (up to 20 modules an area: about 1.9 KB a file).
    small="$work/c$n/small"
    "$pchgen" --count "$n" --seed 1 --max-modules 20 "$small" > "$work/gen-small-$n.txt"
    small_bytes_of[$n]=$(awk '$1 == "bytes" { print $2 }' "$work/gen-small-$n.txt")
    peak[$n,small]=$(peak_kib "$pchdupes" -q -o "$out" "$small")
    if command -v taskset >/dev/null; then
      peak[$n,2cores]=$(peak_kib taskset -c 0-1 "$pchdupes" -q -o "$out" "$root")
      peak[$n,small-2cores]=$(peak_kib taskset -c 0-1 "$pchdupes" -q -o "$out" "$small")
    fi
    rm -rf "$small"
  fi
  peak[$n,pchdupes-similar]=$(peak_kib "$pchdupes" -q --similar 2 -o "$out" "$root")
  # The similarity stage's own figure, from the summary's "(T ms)".
  "$pchdupes" -q --similar 2 -o "$out" "$root" > "$work/similar-$n.txt"
  similar_ms[$n]=$(sed -n 's/^Similar within 2 lines: .* (\([0-9]*\) ms)\.$/\1/p' "$work/similar-$n.txt")
  similar_found[$n]=$(sed -n 's/^Similar within 2 lines: \(.*\) ([0-9]* ms)\.$/\1/p' "$work/similar-$n.txt")
  notes+="- pchdupes --similar 2 at $n patches: ${similar_found[$n]}; the similarity stage took ${similar_ms[$n]} ms (one run)."$'\n'
  if (( n <= 100000 )); then
    peak[$n,pchdupes-thp]=$(peak_kib env "$thp" "$pchdupes" -q -o "$out" "$root")
    (( have_jdupes )) && peak[$n,jdupes]=$(peak_kib jdupes -r "$root")
    (( have_fdupes )) && peak[$n,fdupes]=$(peak_kib fdupes -r "$root")
  fi

  if (( n == base )); then
    say "pairwise pass (once)"
    /usr/bin/time -f '%M %U %S' -o "$work/rss" "$pairwise" --max-seconds 300 --out "$work/pairwise-out.txt" \
      "$root" > "$work/pairwise-$n.txt"
    read -r rss_kib user_s sys_s < <(tail -n1 "$work/rss")
    peak[$n,pairwise]=$rss_kib
    cpu[$n,pairwise]=$(awk -v u="$user_s" -v s="$sys_s" 'BEGIN { print u + s }')
    mean[$n,pairwise]=$(awk '$1 == "total_seconds" { print $2 }' "$work/pairwise-$n.txt")
    sd[$n,pairwise]=""
    compare_s=$(awk '$1 == "compare_seconds" { print $2 }' "$work/pairwise-$n.txt")
    load_s=$(awk '$1 == "load_seconds" { print $2 }' "$work/pairwise-$n.txt")
    pairs=$(awk '$1 == "comparisons" { print $2 }' "$work/pairwise-$n.txt")
    if grep -q '^extrapolated yes' "$work/pairwise-$n.txt"; then
      notes+="- The pairwise pass at $n patches was stopped after ${compare_s} s and $pairs SameAs calls; its time is extrapolated to all n(n-1) pairs."$'\n'
    else
      notes+="- The pairwise pass at $n patches made $pairs SameAs calls in ${compare_s} s, after ${load_s} s of reading (one run, not under hyperfine)."$'\n'
    fi
    # pchdupes' own figure for its comparison stage (grouping and out.txt),
    # from its "Done, processed N patches in T ms." line.
    "$pchdupes" -q -o "$out" "$root" > "$work/pchdupes-$n.txt"
    stage_ms=$(sed -n 's/^Done, processed [0-9]* patches in \([0-9]*\) ms\..*/\1/p' "$work/pchdupes-$n.txt")
    pairwise_compare_s=$compare_s
    if ! grep -q '^extrapolated yes' "$work/pairwise-$n.txt"; then
      same_out=0
      cmp -s "$work/pairwise-out.txt" "$out/out.txt" && same_out=1
    fi
  fi

  if (( n == base )); then
    say "pairwise similarity pass (once, at most 60 s)"
    /usr/bin/time -f '%M %U %S' -o "$work/rss" "$pairwise" --similar 2 --max-seconds 60 "$root" \
      > "$work/pairwise-similar-$n.txt"
    read -r rss_kib user_s sys_s < <(tail -n1 "$work/rss")
    peak[$n,pairwise-similar]=$rss_kib
    cpu[$n,pairwise-similar]=$(awk -v u="$user_s" -v s="$sys_s" 'BEGIN { print u + s }')
    mean[$n,pairwise-similar]=$(awk '$1 == "total_seconds" { print $2 }' "$work/pairwise-similar-$n.txt")
    sd[$n,pairwise-similar]=""
    s_pairs=$(awk '$1 == "comparisons" { print $2 }' "$work/pairwise-similar-$n.txt")
    s_all=$(awk '$1 == "all_pairs" { print $2 }' "$work/pairwise-similar-$n.txt")
    s_compare=$(awk '$1 == "compare_seconds" { print $2 }' "$work/pairwise-similar-$n.txt")
    if grep -q '^extrapolated yes' "$work/pairwise-similar-$n.txt"; then
      notes+="- The pairwise similarity pass at $n patches measured $s_pairs of the $s_all pairs of classes in ${s_compare} s and was stopped; its time is extrapolated to all of them."$'\n'
    else
      notes+="- The pairwise similarity pass at $n patches measured all $s_all pairs of classes in ${s_compare} s and found $(awk '$1 == "similar_pairs" { print $2 }' "$work/pairwise-similar-$n.txt") pairs within 2 lines."$'\n'
    fi
  fi

  if [[ -n $wine_build ]] && (( n == base )); then
    say "under Wine, $runs runs each"
    # One prefix for both, made first, so that neither pays for making it.
    export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
    wineboot -i >/dev/null 2>&1 || true
    wroot="Z:$(tr / '\\' <<< "$root")"
    wout="Z:$(tr / '\\' <<< "$out")"
    hyperfine --warmup 1 --runs "$runs" --style basic --export-csv "$work/hyperfine-wine-$n.csv" \
      -n floor-wine "wine $wine_build/bench/walkread.exe '$wroot'" \
      -n pchdupes-wine "wine $wine_build/src/cli/pchdupes.exe -q -o '$wout' '$wroot'" >&2
    while IFS=, read -r name m s _ u y _; do
      mean[$n,$name]=$m
      sd[$n,$name]=$s
      cpu[$n,$name]=$(awk -v u="$u" -v y="$y" 'BEGIN { print u + y }')
    done < <(tail -n +2 "$work/hyperfine-wine-$n.csv")
    unset WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
  fi

  for name in floor pchdupes pchdupes-similar jdupes fdupes pairwise pairwise-similar pchdupes-thp floor-wine pchdupes-wine; do
    [[ -n ${mean[$n,$name]:-} ]] || continue
    wall=$(awk -v m="${mean[$n,$name]}" -v s="${sd[$n,$name]}" \
      'BEGIN { if (s == "") printf "%.3f", m; else printf "%.3f ± %.3f", m, s }')
    label=$name
    [[ $name == pchdupes-thp ]] && label="*pchdupes, THP heap (diagnostic)*"
    [[ $name == pairwise && -z ${sd[$n,$name]} ]] && label="pairwise (one run)"
    [[ $name == pchdupes-similar ]] && label="pchdupes --similar 2"
    [[ $name == pairwise-similar ]] && label="pairwise --similar 2 (one run)"
    [[ $name == floor-wine ]] && label="floor.exe under Wine"
    [[ $name == pchdupes-wine ]] && label="pchdupes.exe under Wine (× the Windows floor)"
    against=${mean[$n,floor]}
    [[ $name == pchdupes-wine ]] && against=${mean[$n,floor-wine]}
    row "$n" "$label" "$wall" "$(ratio "${mean[$n,$name]}" "$against")" \
      "$(awk -v c="${cpu[$n,$name]:-0}" 'BEGIN { printf "%.3f", c }')" \
      "$([[ -n ${peak[$n,$name]:-} ]] && mib "${peak[$n,$name]}" || echo -)" "$(mib $(( bytes / 1024 )))"
  done
done

# The targets, on the 20,000-patch collection.
if [[ -n ${mean[$base,pchdupes]:-} ]]; then
  p=${mean[$base,pchdupes]}
  f=${mean[$base,floor]}
  if [[ -n ${mean[$base,pairwise]:-} ]]; then
    w=${mean[$base,pairwise]}
    check "≥ 100 × faster than the pairwise pass (whole runs)" "$(printf '%.3f s vs %.3f s' "$p" "$w")" "$(ratio "$w" "$p") ×" \
      "$(verdict "$(awk -v p="$p" -v w="$w" 'BEGIN { print (w >= 100 * p) }')")"
  fi
  if [[ -n ${stage_ms:-} && -n ${pairwise_compare_s:-} ]]; then
    check "comparison stage ≥ 100 × faster than the pairwise pass" \
      "$(printf '%s ms vs %.3f s' "$stage_ms" "$pairwise_compare_s")" \
      "$(ratio "$pairwise_compare_s" "$(awk -v m="$stage_ms" 'BEGIN { print (m > 0 ? m : 1) / 1000 }')") ×" \
      "$(verdict "$(awk -v m="$stage_ms" -v w="$pairwise_compare_s" 'BEGIN { print (w >= 100 * m / 1000) }')")"
    notes+="- The comparison stage is pchdupes' own figure (\"Done, processed N patches in T ms\": grouping and writing out.txt) against the pairwise pass without its reading. The floor alone is $(ratio "${mean[$base,pairwise]}" "$f") × faster than the whole pairwise run$(awk -v w="${mean[$base,pairwise]}" -v f="$f" 'BEGIN { if (w < 100 * f) printf ", so no program that reads every file can be 100 × faster than that run here" }')."$'\n'
  fi
  if [[ -n ${mean[$base,pchdupes-wine]:-} ]]; then
    pw=${mean[$base,pchdupes-wine]}
    fw=${mean[$base,floor-wine]}
    check "pchdupes.exe ≤ 1.5 × the Windows floor under Wine ($base)" "$(printf '%.3f s vs %.3f s' "$pw" "$fw")" \
      "$(ratio "$pw" "$fw") ×" "$(verdict "$(awk -v p="$pw" -v f="$fw" 'BEGIN { print (p <= 1.5 * f) }')")"
  fi
  for n in "${sizes[@]}"; do
    [[ -n ${mean[$n,pchdupes]:-} ]] || continue
    pn=${mean[$n,pchdupes]}
    fn=${mean[$n,floor]}
    check "pchdupes ≤ 1.5 × the floor ($n)" "$(printf '%.3f s vs %.3f s' "$pn" "$fn")" "$(ratio "$pn" "$fn") ×" \
      "$(verdict "$(awk -v p="$pn" -v f="$fn" 'BEGIN { print (p <= 1.5 * f) }')")"
    if [[ -n ${mean[$n,jdupes]:-} ]]; then
      j=${mean[$n,jdupes]}
      check "faster than jdupes -r ($n)" "$(printf '%.3f s vs %.3f s' "$pn" "$j")" "$(ratio "$pn" "$j") ×" \
        "$(verdict "$(awk -v p="$pn" -v j="$j" 'BEGIN { print (p < j) }')")"
    fi
  done
  for n in "${sizes[@]}"; do
    (( n > 100000 )) && continue
    limit_kib=$(( bytes_of[$n] / 1024 + 30 * 1024 ))
    peak_n=${peak[$n,pchdupes]}
    check "peak memory ≤ the collection's bytes + 30 MiB ($n)" \
      "$(mib "${peak[$n,pchdupes]}") MiB, limit $(mib "$limit_kib") MiB" \
      "$(ratio "${peak[$n,pchdupes]}" "$limit_kib") of limit" \
      "$(verdict $(( peak_n <= limit_kib )))"
    small_limit_kib=$(( small_bytes_of[$n] / 1024 + 30 * 1024 ))
    for variant in small 2cores small-2cores; do
      [[ -n ${peak[$n,$variant]:-} ]] || continue
      case $variant in
        small) what="small files"; lim=$small_limit_kib ;;
        2cores) what="2 cores"; lim=$limit_kib ;;
        *) what="small files, 2 cores"; lim=$small_limit_kib ;;
      esac
      check "peak memory ≤ the collection's bytes + 30 MiB ($n, $what)" \
        "$(mib "${peak[$n,$variant]}") MiB, limit $(mib "$lim") MiB" \
        "$(ratio "${peak[$n,$variant]}" "$lim") of limit" \
        "$(verdict $(( ${peak[$n,$variant]} <= lim )))"
    done
  done
  if [[ -n ${mean[100000,pchdupes]:-} ]]; then
    t=${mean[100000,pchdupes]}
    check "100,000 patches ≤ 6 × the time of 20,000" "$(printf '%.3f s vs %.3f s' "$t" "$p")" "$(ratio "$t" "$p") ×" \
      "$(verdict "$(awk -v t="$t" -v p="$p" 'BEGIN { print (t <= 6 * p) }')")"
  fi
  for n in "${sizes[@]}"; do
    (( n > 100000 )) && continue
    [[ -n ${mean[$n,pchdupes-similar]:-} ]] || continue
    t=${mean[$n,pchdupes-similar]}
    u=${mean[$n,pchdupes]}
    check "--similar 2 ≤ 1.5 × the time of the same search without it ($n)" "$(printf '%.3f s vs %.3f s' "$t" "$u")" \
      "$(ratio "$t" "$u") ×" "$(verdict "$(awk -v t="$t" -v u="$u" 'BEGIN { print (t <= 1.5 * u) }')")"
    check "--similar 2 ≤ 1.5 × the peak memory of the same search without it ($n)" \
      "$(mib "${peak[$n,pchdupes-similar]}") MiB vs $(mib "${peak[$n,pchdupes]}") MiB" \
      "$(ratio "${peak[$n,pchdupes-similar]}" "${peak[$n,pchdupes]}") ×" \
      "$(verdict "$(awk -v a="${peak[$n,pchdupes-similar]}" -v b="${peak[$n,pchdupes]}" 'BEGIN { print (a <= 1.5 * b) }')")"
  done
  if [[ -n ${same_out:-} ]]; then
    check "out.txt equals the pairwise pass's" "byte for byte" "-" "$(verdict "$same_out")"
  fi
fi
# The huge run against the 100,000 run: per patch, neither time nor memory
# may grow (10% allowed for noise). The floor's own growth is shown beside
# it: on a machine where merely reading the larger tree costs more per file
# (its cache does not hold it all, say), no program that reads it can grow
# linearly, and the floor shows by how much.
for n in "${sizes[@]}"; do
  (( n > 100000 )) || continue
  [[ -n ${mean[100000,pchdupes]:-} ]] || continue
  per_patch() { awk -v a="$1" -v n="$2" 'BEGIN { printf "%.2f µs", a / n * 1e6 }'; }
  grow() { awk -v a="$1" -v b="$2" -v n="$n" 'BEGIN { printf "%.2f", (a / n) / (b / 100000) }'; }
  tr=$(grow "${mean[$n,pchdupes]}" "${mean[100000,pchdupes]}")
  fr=$(grow "${mean[$n,floor]}" "${mean[100000,floor]}")
  mr=$(grow "${peak[$n,pchdupes]}" "${peak[100000,pchdupes]}")
  over=$(awk -v t="$tr" -v f="$fr" 'BEGIN { printf "%.2f", t / f }')
  check "time per patch, $n vs 100,000" \
    "$(per_patch "${mean[$n,pchdupes]}" "$n") vs $(per_patch "${mean[100000,pchdupes]}" 100000)" "$tr ×" \
    "$(verdict "$(awk -v r="$tr" 'BEGIN { print (r <= 1.1) }')")"
  check "the floor's time per patch, $n vs 100,000" \
    "$(per_patch "${mean[$n,floor]}" "$n") vs $(per_patch "${mean[100000,floor]}" 100000)" "$fr ×" "-"
  check "time per patch against the floor's, $n vs 100,000" \
    "$(ratio "${mean[$n,pchdupes]}" "${mean[$n,floor]}") × the floor vs $(ratio "${mean[100000,pchdupes]}" "${mean[100000,floor]}") ×" \
    "$over ×" "-"
  check "peak memory per patch, $n vs 100,000" \
    "$(awk -v a="${peak[$n,pchdupes]}" -v n="$n" 'BEGIN { printf "%.2f KiB", a / n }') vs $(awk -v a="${peak[100000,pchdupes]}" 'BEGIN { printf "%.2f KiB", a / 100000 }')" \
    "$mr ×" "$(verdict "$(awk -v r="$mr" 'BEGIN { print (r <= 1.1) }')")"
  notes+="- Read from the disk again during one more floor run, on a warm cache: ${disk_mib[100000]} MiB at 100,000 patches, ${disk_mib[$n]} MiB at $n."$'\n'
done

cpu_model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
mem_gib=$(awk '/^MemTotal/ { printf "%.1f", $2 / 1024 / 1024 }' /proc/meminfo)
# The commit the measured build was made from: its source folder's, or what
# a .source-commit file there says (for a build of an exported tree).
src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
commit=$(git -C "${src:-$repo}" rev-parse --short HEAD 2>/dev/null || cat "$src/.source-commit" 2>/dev/null || echo unknown)
versions="pchdupes $("$pchdupes" --version 2>/dev/null | awk '{ print $2 }') (build of $commit)"
(( have_jdupes )) && versions+=", jdupes $(jdupes -v 2>/dev/null | awk 'NR == 1 { print $2 }')"
(( have_fdupes )) && versions+=", fdupes $(fdupes -v 2>/dev/null | awk '{ print $2 }')"
versions+=", $(hyperfine --version)"

report() {
  cat <<EOF
# Benchmarks

Measured with \`bench/compare.sh ${sizes[*]}\` on $(date -u '+%Y-%m-%d %H:%M UTC').

Machine: $(nproc) cores ($cpu_model), $mem_gib GiB of memory, $(uname -sr); load average at the end $(cut -d' ' -f1-3 /proc/loadavg).
Tools: $versions.

Every command ran on a warm cache (the tree read twice beforehand) under
hyperfine with one warm-up run; hyperfine ran on a $(nproc)-core machine, so
other work on it shows up as noise. Wall times are means in seconds ± the
standard deviation; CPU is user plus system time (hyperfine's means), which
other work on the machine disturbs less than wall time; peak memory is the maximum resident set size from
\`/usr/bin/time -f %M\`, one run each. The collections come from
\`pchgen --seed 1\`: bank folders of about 130 files, 10% byte-identical
copies, 20% duplicates under the default sections, 5% near misses, two files
per thousand rejected.

- **floor**: \`walkread ROOT\`, which only walks the tree and reads each
  patch file once (one thread).
- **pchdupes**: \`pchdupes -q -o OUT ROOT\`, a full run: walk, read, sort,
  group, and write dump.txt, errors.txt and out.txt.
- **jdupes**, **fdupes**: \`jdupes -r ROOT\`, \`fdupes -r ROOT\`, which find
  byte-identical files only.
- **pairwise**: \`pairwise ROOT\`, which reads the tree with the core and
  tests every ordered pair with SameAs, as the plain comparison pass does;
  its time is reading plus the pass.
- **pchdupes --similar 2**: the full run above, which also finds every pair
  of sound classes within 2 lines and writes similar.txt.
- **pairwise --similar 2**: \`pairwise --similar 2 ROOT\`, which reads the
  tree, groups the duplicates, and measures every pair of classes with the
  distance in lines; stopped after 60 s and extrapolated.
- **floor.exe under Wine**, **pchdupes.exe under Wine** (with \`--wine\`):
  \`walkread.exe ROOT\` (FindFirstFileExW, CreateFileW, ReadFile, one
  thread) and \`pchdupes.exe -q -o OUT ROOT\` from the mingw-w64 build, each
  a whole Wine process; pchdupes.exe's ratio is to the Windows floor.
- *pchdupes, THP heap*: the same pchdupes with
  \`GLIBC_TUNABLES=glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864\`,
  so that glibc backs its heap with transparent huge pages; a diagnostic,
  not one of the commands compared.

| patches | command | wall (s) | × floor | CPU (s) | peak memory (MiB) | collection (MiB) |
| ---: | --- | ---: | ---: | ---: | ---: | ---: |
$table
## Targets

| target | measured | ratio | result |
| --- | --- | ---: | --- |
$checks
${notes}
EOF
}

report
if (( write_doc )); then
  doc="$repo/docs/benchmarks.md"
  mkdir -p "$repo/docs"
  kept=""
  [[ -f $doc ]] && kept="$(sed -n '/^## Analysis/,$p' "$doc")"
  { report; [[ -n $kept ]] && printf '%s\n' "$kept"; } > "$doc.new"
  mv "$doc.new" "$doc"
  say "wrote $doc"
fi
