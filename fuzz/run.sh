#!/usr/bin/env bash
# Builds the fuzzers with clang in build-fuzz/ and runs each for a bounded
# time (default 60 s each). Fails on any crash, leak, timeout, sanitizer
# report or disagreement the fuzzers find; prints the executions run.
#   fuzz/run.sh [seconds]
set -euo pipefail

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: fuzz/run.sh [seconds per fuzzer]" >&2
  exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
compiler="$(command -v clang++ || command -v clang++-14 || true)"
if [ -z "$compiler" ]; then
  echo "fuzz/run.sh: clang++ not found (install the clang package)" >&2
  exit 1
fi

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
mkdir -p "$build"
cmake -S "$root" -B "$build" "${generator[@]}" \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPCHDUPES_FUZZ=ON \
  -DPCHDUPES_BUILD_TESTS=OFF -DPCHDUPES_BUILD_BENCH=OFF -DPCHDUPES_BUILD_GUI=OFF >"$build/configure.log" 2>&1 \
  || { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" --target reader_fuzzer compare_fuzzer zip_fuzzer -j2 \
  || { echo "fuzz/run.sh: build failed (libFuzzer comes with the libclang-rt-14-dev package)" >&2; exit 1; }

# The working corpora grow from run to run in build-fuzz/; the seeds are the
# checked-in ones and the sample collection.
mkdir -p "$build/corpus/reader" "$build/corpus/compare" "$build/corpus/zip" "$build/artifacts"
while IFS= read -r -d '' sample; do
  cp "$sample" "$build/corpus/reader/sample-$(basename "$sample" | tr -c 'A-Za-z0-9.\n' '_')"
done < <(find "$root/samples" -iname '*.pch' -type f -print0 2>/dev/null)
# Pairs of samples for the comparison, under the default sections and all.
mapfile -d '' samples < <(find "$root/samples" -iname '*.pch' -type f -print0 2>/dev/null | sort -z)
for ((i = 0; i + 1 < ${#samples[@]}; i += 2)); do
  for filter in '\xc0\x0f' '\xff\xff'; do
    { printf "$filter"; cat "${samples[i]}"; printf '\0'; cat "${samples[i + 1]}"; } \
      >"$build/corpus/compare/pair-$i-${filter//\\x/}"
  done
done

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:quarantine_size_mb=32:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
status=0
total=0
for kind in reader compare zip; do
  target="${kind}_fuzzer"
  log="$build/$target.log"
  # The patch words help the patch fuzzers; the zip one finds its records' signatures by itself.
  dictionary=(-dict="$root/fuzz/patch.dict")
  [ "$kind" = zip ] && dictionary=()
  echo "== $target: $seconds s"
  set +e
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 "${dictionary[@]}" -artifact_prefix="$build/artifacts/$target-" \
    "$build/corpus/$kind" "$root/fuzz/corpus/$kind" >"$log" 2>&1
  code=$?
  set -e
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  corpus="$(find "$build/corpus/$kind" -type f | wc -l)"
  echo "$target: ${runs:-0} executions, corpus of $corpus inputs, exit status $code"
  total=$((total + ${runs:-0}))
  if [ "$code" -ne 0 ]; then
    status=1
    echo "$target FAILED; the end of its log ($log):" >&2
    tail -n 60 "$log" >&2
    ls "$build/artifacts/$target-"* 2>/dev/null >&2 || true
  fi
done
echo "fuzzing: $total executions in all"
if [ "$status" -ne 0 ]; then
  echo "fuzzing FAILED" >&2
fi
exit "$status"
