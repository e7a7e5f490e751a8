#!/usr/bin/env bash
# A program that crashes under Wine fails the test that runs it: Wine's
# debugger is off where the tests run programs (WINEDLLOVERRIDES, see
# cmake/mingw-w64-x86_64.cmake), so a crash ends the program at once with a
# status other than 0, instead of a debugger that writes its dump into the
# program's output and may wait. wine_crash_helper crashes in a worker
# thread, while it works and as it ends. The Windows build's ctest runs this as
#   wine_crash_test.sh HELPER_EXE WINE_COMMAND...
set -euo pipefail
helper=$1
shift
wine=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*"
  echo "stdout: $(head -c 2000 "$work/out")"
  echo "stderr: $(head -c 2000 "$work/err")"
  exit 1
}

# Runs the helper in `mode` and leaves its exit status in `status`.
run() {
  local mode=$1
  status=0
  timeout 60 "${wine[@]}" "$helper" "$mode" >"$work/out" 2>"$work/err" || status=$?
  ((status != 124)) || fail "$mode: the helper had not ended after 60 s"
  grep -q "^thread started" "$work/out" || fail "$mode: the helper did not start its thread"
}

run none
((status == 0)) || fail "none: a helper whose thread ends well exited with $status"
grep -q "^thread joined" "$work/out" || fail "none: the helper did not join its thread"

for mode in work exit; do
  run "$mode"
  ((status != 0)) || fail "$mode: a crash in a worker thread exited with 0"
  ! grep -q "^thread joined" "$work/out" || fail "$mode: the helper went on after its thread crashed"
  ! grep -q "Backtrace:" "$work/out" || fail "$mode: Wine's debugger ran and wrote into the program's output"
  echo "$mode: the crash ended the helper with status $status"
done
echo "a crash in a worker thread, while it works or as it ends, exits with a status other than 0"
