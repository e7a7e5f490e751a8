#!/usr/bin/env bash
# The same search under Wine again and again, each run in a Wine session of
# its own (the wine server stopped before it), on a tree whose names go
# beyond ASCII: accents, Cyrillic and a byte that is not UTF-8. The loader's
# threads start and end in every run, and a fault that shows at a thread's
# end only when the timing falls badly shows as a run that crashes or writes
# other reports. Every run must exit with 0 and write out.txt, dump.txt and
# errors.txt byte for byte as the first did.
#
# Every second run has Wine's heap checks on (WINEDEBUG=warn+heap): a freed
# block is filled at once, so that memory used after it was freed, such as
# the storage of a thread_local that mingw-w64 frees before the variable's
# destructor runs, crashes that run every time, not only when another thread
# happens to take the memory first; and a free of what is not a block, which
# Wine otherwise ignores, is written to stderr, which must have no such
# warning. The other runs go as a user's do.
# The Windows build's ctest runs this as
#   wine_repeat_test.sh PCHDUPES_EXE SAMPLES RUNS WINE_COMMAND...
# with WINEPREFIX naming a Wine installation that no other test uses: the
# server is stopped between the runs.
set -euo pipefail
exe=$1
samples=$2
runs=$3
shift 3
wine=("$@")
: "${WINEPREFIX:?WINEPREFIX must name the Wine installation of this test}"

work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

# 111 patches in 100 folders, their texts taken in turn from the samples, so
# that there are groups of duplicates and patches without one.
mapfile -d '' texts < <(find "$samples" -type f -iname '*.pch' -print0 | sort -z)
((${#texts[@]} > 0)) || { echo "FAILED: no samples in $samples"; exit 1; }
folders=("Fläche" "Банк" "Ñandú" "Été" "Synth" "Straße" "Звук" "Øst" "Pads" "Çello")
names=("Pad é" "Бас" "Lead" "Glöckchen" "Дрон" "Arp ñ" "Kick" "Œuvre" "Hat" "Струны")
tree="$work/tree"
count=0
for ((f = 0; f < 100; ++f)); do
  folder="$tree/${folders[f % 10]} $((f / 10))"
  mkdir -p "$folder"
  for ((k = 0; k < (f % 10 == 0 ? 2 : 1); ++k)); do
    cp "${texts[count % ${#texts[@]}]}" "$folder/${names[(f + k) % 10]} $k.pch"
    count=$((count + 1))
  done
done
# One name with a byte that is not UTF-8 (Latin-1's é).
cp "${texts[0]}" "$tree/${folders[0]} 0/caf"$'\xe9'".pch"
count=$((count + 1))

fail() {
  echo "FAILED: $*"
  exit 1
}

stop_session() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

start=$SECONDS
for ((run = 1; run <= runs; ++run)); do
  stop_session
  reports="$work/run$run"
  mkdir -p "$reports"
  debug=${WINEDEBUG:--all} checked=""
  if ((run % 2 == 0)); then
    debug=-all,warn+heap checked=" (with the heap checks)"
  fi
  status=0
  (cd "$work" && WINEDEBUG=$debug "${wine[@]}" "$exe" -q -o "$reports" "$tree") >"$work/out" 2>"$work/err" ||
    status=$?
  if ((status != 0)) || grep -q ':heap:' "$work/err"; then
    echo "stdout: $(head -c 4000 "$work/out")"
    echo "stderr: $(head -c 4000 "$work/err")"
    ((status != 0)) || fail "run $run of $runs$checked: Wine's heap checks found a fault"
    fail "run $run of $runs$checked exited with $status"
  fi
  for report in out.txt dump.txt errors.txt; do
    [[ -f "$reports/$report" ]] || fail "run $run wrote no $report"
    if ((run > 1)) && ! cmp -s "$work/run1/$report" "$reports/$report"; then
      diff "$work/run1/$report" "$reports/$report" | head -n 20 || true
      fail "run $run wrote another $report than run 1"
    fi
  done
  ((run == 1)) || rm -rf "$reports"
done

# The first run's reports hold the whole tree: each patch is read (dump.txt)
# or rejected (errors.txt), and groups are found.
listed=$(($(grep -c . "$work/run1/dump.txt" || true) + $(grep -c . "$work/run1/errors.txt" || true)))
((listed == count)) || fail "dump.txt and errors.txt name $listed of the $count patches"
grep -q . "$work/run1/out.txt" || fail "out.txt is empty"
echo "$runs runs on $count patches, each in a new Wine session, exited with 0 and wrote the same reports" \
  "($((SECONDS - start)) s)"
