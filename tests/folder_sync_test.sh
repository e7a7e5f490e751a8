#!/usr/bin/env bash
# A move to another file system reaches the disk in an order a power cut
# cannot break: the copy's new name is on the disk (its folder synced)
# before the original is removed, the original's folder is synced after the
# removal, and a new journal's folder after the journal is made. The same
# for the undo, the other way. Seen in the system calls, with strace.
#   folder_sync_test.sh PCHDUPES SAMPLES
set -euo pipefail
pchdupes=$1
samples=$2
skip() { echo "SKIP: $1"; exit 77; }
command -v strace >/dev/null || skip "no strace"
[[ $(id -u) -eq 0 ]] || skip "mounting a tmpfs needs root"

# LeakSanitizer cannot run under ptrace; in a sanitized build the rest can.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d)
cleanup() { umount "$work/other" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/tree/Bank" "$work/other" "$work/reports"
mount -t tmpfs pchdupes-test "$work/other" 2>/dev/null || skip "cannot mount a tmpfs here"
sample=$(find "$samples" -name '*.pch' -type f | head -n 1)
cp "$sample" "$work/tree/Bank/a.pch"
cp "$sample" "$work/tree/Bank/b.pch"
"$pchdupes" -q -o "$work/reports" --json "$work/reports/report.json" "$work/tree" >/dev/null

fail() { echo "FAIL: $1"; echo "--- trace"; cat "$2"; exit 1; }

# The line number of the first line at or after $3 that matches $2 in $1.
line_of() { awk -v from="$3" -v pattern="$2" 'NR >= from && $0 ~ pattern { print NR; exit }' "$1"; }

# In `trace`: the part renamed into place in `to`, then `to` synced, then
# the original removed from `from`, then `from` synced.
check_move() {
  local trace=$1 from=$2 to=$3 what=$4
  local placed synced removed fromSynced
  placed=$(line_of "$trace" "renameat2\\([0-9]+<$to>, \"\\.b\\.pch\\.pchdupes-part\", [0-9]+<$to>, \"b\\.pch\"" 1)
  [[ -n $placed ]] || fail "$what: the copy was never put in place under its name" "$trace"
  synced=$(line_of "$trace" "fsync\\([0-9]+<$to>\\) = 0" "$placed")
  removed=$(line_of "$trace" "unlinkat\\([0-9]+<$from>, \"b\\.pch\", 0\\) = 0" "$placed")
  [[ -n $removed ]] || fail "$what: the original was never removed" "$trace"
  [[ -n $synced && $synced -lt $removed ]] || fail "$what: $to was not synced before the original went" "$trace"
  fromSynced=$(line_of "$trace" "fsync\\([0-9]+<$from>\\) = 0" "$removed")
  [[ -n $fromSynced ]] || fail "$what: $from was not synced after the removal" "$trace"
}

trace="$work/resolve.trace"
strace -f -y -e trace=openat,renameat2,unlinkat,fsync,fdatasync -o "$trace" \
  "$pchdupes" resolve -q --move-to "$work/other/moved" --journal "$work/reports/journal.jsonl" \
  "$work/reports/report.json" >/dev/null
check_move "$trace" "$work/tree/Bank" "$work/other/moved/Bank" "resolve"
created=$(line_of "$trace" "openat\\(.*journal\\.jsonl\", [^)]*O_CREAT" 1)
[[ -n $created ]] || fail "the journal was never made" "$trace"
[[ -n $(line_of "$trace" "fsync\\([0-9]+<$work/reports>\\) = 0" "$created") ]] ||
  fail "the journal's folder was not synced after the journal was made" "$trace"

trace="$work/undo.trace"
strace -f -y -e trace=openat,renameat2,unlinkat,fsync,fdatasync -o "$trace" \
  "$pchdupes" undo -q "$work/reports/journal.jsonl" >/dev/null
check_move "$trace" "$work/other/moved/Bank" "$work/tree/Bank" "undo"
cmp "$sample" "$work/tree/Bank/b.pch" || fail "b.pch did not come back whole" "$trace"
echo "folder syncs in order for the resolve and the undo"
