#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang's libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, runs each
# target's corpus and regression inputs once, then fuzzes each target for a
# bounded time:
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET [TARGET...]]
#
# SECONDS_PER_TARGET defaults to 30; the targets to all of them. The whole
# run takes the build plus about that many seconds per target. Inputs that
# find new paths go to build-fuzz/corpus/<target>/ (the committed corpus is
# only read); an input that crashes, leaks, runs for 2 minutes or needs more
# than 4 GiB is kept in build-fuzz/crashes/<target>/ and fails the script.
# (The largest form a layout may describe, 16384 x 16384 pixels, takes 2 GiB,
# its buffer and its window's, and under the sanitizers up to a minute to
# paint with the widest bevels: limits below that would fail sound layouts.)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

seconds="${1:-30}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(layout compiledlayout bitmap imagelist commandline xsettings atspipath fontmatches glyphs)
fi
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUELLON_FUZZ=ON -DQUELLON_TESTS=OFF -DQUELLON_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz-}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions="$root/tests/lsan.supp"

failed=()
for target in "${targets[@]}"; do
  program="$build/fuzz/fuzz-$target"
  inputs=("$root/fuzz/corpus/$target")
  if [ -d "$root/fuzz/regressions/$target" ]; then inputs+=("$root/fuzz/regressions/$target"); fi
  work="$build/corpus/$target"
  crashes="$build/crashes/$target"
  mkdir -p "$work" "$crashes"
  log="$build/fuzz-$target.log"
  echo "== fuzz-$target: the corpus and regression inputs once, then ${seconds} s"
  if ! "$program" -runs=0 -rss_limit_mb=4096 "${inputs[@]}" >"$log" 2>&1 ||
    ! "$program" -max_total_time="$seconds" -timeout=120 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$crashes/" "$work" "${inputs[@]}" >>"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz-$target FAILED: the input is in $crashes/, the whole log in $log"
    failed+=("$target")
    continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "fuzz-$target: ${runs:-?} inputs run, no fault"
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz targets with a fault: ${failed[*]}"
  exit 1
fi
