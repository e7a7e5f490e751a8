# What the bench scripts share; sourced after $work is made.

say() { echo "== $*" >&2; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }
within() { awk -v a="$1" -v b="$2" -v f="$3" 'BEGIN { print (a <= f * b) ? "pass" : "FAIL" }'; }
# The median of three peaks (KiB) of one command.
peak_kib() {
  local peaks=()
  for _ in 1 2 3; do
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || true
    peaks+=("$(tail -n1 "$work/rss")")
  done
  printf '%s\n' "${peaks[@]}" | sort -n | sed -n 2p
}
