#!/usr/bin/env bash
# Ctrl-C for pchdupes.exe, sent as Wine takes it: a SIGINT to the process
# that runs the program becomes the console's Ctrl-C event. The first asks
# the search to stop, so the lists are written whole and out.txt ends with
# the ABORTED line; a second one ends the program at once, before any
# report. Both runs exit with 130. One Ctrl-C half-way through a resolve
# stops it with every move made in its journal (130 too), and undo then puts
# every file back. The Windows build's ctest runs this as
#   wine_interrupt_test.sh PCHDUPES_EXE WINE_COMMAND...
set -euo pipefail
exe=$1
shift
wine=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Enough patches that reading them under Wine takes seconds.
patch=$'[Header]\nVersion=3.0\n[/Header]\n[ModuleDump]\n1 \n1 3 0 0 \n[/ModuleDump]\n'
files=5000
for ((bank = 0; bank < files / 200; ++bank)); do
  mkdir -p "$work/tree/bank$bank"
  for ((i = 0; i < 200; ++i)); do printf '%s' "$patch" >"$work/tree/bank$bank/p$i.pch"; done
done

fail() {
  echo "FAILED: $*"
  echo "stdout: $(cat "$work/out")"
  echo "stderr: $(cat "$work/err")"
  exit 1
}

# Waits for the program started as `pid` and leaves its exit status in
# `status`; one that has not ended after `seconds` is a failure of its own,
# named, rather than the whole test's time running out.
finish() {
  local pid=$1 seconds=$2 what=$3 deadline=$((SECONDS + $2))
  while kill -0 "$pid" 2>/dev/null; do
    if ((SECONDS >= deadline)); then
      kill -KILL "$pid" 2>/dev/null || true
      fail "$what: pchdupes had not ended $seconds s after its Ctrl-C"
    fi
    sleep 0.05
  done
  status=0
  wait "$pid" || status=$?
}

# Runs pchdupes, sends it `interrupts` Ctrl-C once it reads the tree (its
# handler is set by then), and leaves its exit status in `status`.
run() {
  local interrupts=$1 reports=$2
  mkdir -p "$reports"
  "${wine[@]}" "$exe" -q -o "$reports" "$work/tree" >"$work/out" 2>"$work/err" &
  local pid=$! deadline=$((SECONDS + 60))
  until ls -l "/proc/$pid/fd" 2>/dev/null | grep -q "$work/tree/"; do
    ((SECONDS < deadline)) || fail "pchdupes did not start reading the tree"
    sleep 0.01
  done
  for ((i = 0; i < interrupts; ++i)); do
    kill -INT "$pid"
    sleep 0.05
  done
  finish "$pid" 30 "$interrupts Ctrl-C"
}

run 1 "$work/once"
[[ $status -eq 130 ]] || fail "one Ctrl-C: exit status $status, not 130"
grep -q "ends with the ABORTED line" "$work/err" || fail "one Ctrl-C: no word of the stop"
! grep -q "^Done" "$work/out" || fail "one Ctrl-C: the run claims success"
[[ $(grep -c . "$work/once/dump.txt") -eq $files ]] || fail "one Ctrl-C: dump.txt is not whole"
[[ $(tail -n 1 "$work/once/out.txt") == $'*** *** ABORTED *** ***\r' ]] || fail "one Ctrl-C: out.txt does not end with ABORTED"

run 2 "$work/twice"
[[ $status -eq 130 ]] || fail "two Ctrl-C: exit status $status, not 130"
[[ ! -e "$work/twice/dump.txt" ]] || fail "two Ctrl-C: the run went on to write dump.txt"

# Half-way through a resolve: once its journal holds a few batches of moves.
mkdir -p "$work/found"
"${wine[@]}" "$exe" -q -o "$work/found" --json "$work/found/report.json" "$work/tree" >"$work/out" 2>"$work/err" ||
  fail "the search for the resolve failed"
contents() { (cd "$work/tree" && find . -type f -exec md5sum {} + | sort); }
before=$(contents)
journal="$work/found/journal.jsonl"
"${wine[@]}" "$exe" resolve -q --move-to "$work/moved" --journal "$journal" "$work/found/report.json" \
  >"$work/out" 2>"$work/err" &
pid=$! deadline=$((SECONDS + 120))
until [[ $(stat -c %s "$journal" 2>/dev/null || echo 0) -gt 200000 ]]; do
  kill -0 "$pid" 2>/dev/null || fail "the resolve ended before its journal grew"
  ((SECONDS < deadline)) || fail "the resolve did not get going"
  sleep 0.01
done
kill -INT "$pid"
finish "$pid" 30 "Ctrl-C in a resolve"
[[ $status -eq 130 ]] || fail "Ctrl-C in a resolve: exit status $status, not 130"
grep -q "stopped; the journal holds every move made" "$work/err" || fail "Ctrl-C in a resolve: no word of the stop"
left=$(find "$work/tree" -type f | wc -l)
((left < files && left > 1)) || fail "Ctrl-C in a resolve: $left of $files files left, not some"
"${wine[@]}" "$exe" undo -q "$journal" >"$work/out" 2>"$work/err" || fail "the undo after Ctrl-C failed"
[[ $(contents) == "$before" ]] || fail "the undo after Ctrl-C did not put every file back"

echo "one Ctrl-C stops the search, two end pchdupes at once; one stops a resolve, and undo puts it all back"
