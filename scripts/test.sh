#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every test twice: once
# plainly and once under AddressSanitizer and UndefinedBehaviorSanitizer;
# fuzzes every reader of outside bytes for a bounded time; then builds the
# Windows programs and runs their tests under Wine.
#
#   scripts/test.sh           every stage (what CI runs)
#   scripts/test.sh --quick   only the plain build and its tests, unit and
#                             end-to-end (no sanitizers, fuzzing or Windows)
#
# Each stage says when it starts and how long it took; a table of the
# stages' times ends the run, also when a stage fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *)
    echo "test.sh: unknown argument '$1' (none: every stage; --quick: the plain build's tests)" >&2
    exit 2
    ;;
esac

stage_names=()
stage_times=()
stage_total=7
[ $quick -eq 1 ] && stage_total=2
stage_started=$SECONDS
run_started=$SECONDS

minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

# Closes the stage under way, if any, and opens the next one.
stage() {
  end_stage
  stage_names+=("$1")
  stage_started=$SECONDS
  echo "== [${#stage_names[@]}/$stage_total] $1"
}
end_stage() {
  if [ ${#stage_times[@]} -lt ${#stage_names[@]} ]; then
    local took=$((SECONDS - stage_started))
    stage_times+=("$took")
    echo "== ${stage_names[-1]}: $(minutes "$took")"
  fi
}
summary() {
  local status=$?
  local failed=""
  if [ $status -ne 0 ] && [ ${#stage_times[@]} -lt ${#stage_names[@]} ]; then
    failed="${stage_names[-1]}"
    stage_times+=($((SECONDS - stage_started)))
  elif [ $status -eq 0 ]; then
    end_stage
  fi
  [ ${#stage_names[@]} -eq 0 ] && return
  echo
  echo "== stage times (m:ss)"
  local i
  for i in "${!stage_names[@]}"; do
    local note=""
    [ "${stage_names[i]}" = "$failed" ] && note="  FAILED"
    printf '  %-44s %6s%s\n' "${stage_names[i]}" "$(minutes "${stage_times[i]}")" "$note"
  done
  printf '  %-44s %6s\n' "total" "$(minutes $((SECONDS - run_started)))"
}
trap summary EXIT

if [ $quick -eq 1 ]; then
  # The plain tree's tests check headers with mingw-w64 and drive
  # Quellon.exe under Wine (left out here, but configured), and it builds
  # the benchmarks.
  "$root/scripts/install-deps.sh" tests windows bench packaging
else
  "$root/scripts/install-deps.sh"
fi

stage "plain build (build/)"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release
stage "plain tests"
ctest --test-dir "$root/build" --output-on-failure -j2 -LE windows
[ $quick -eq 1 ] && exit 0

stage "ASan+UBSan build (build-asan/)"
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUELLON_SANITIZE=ON -DQUELLON_BENCHMARKS=OFF
stage "ASan+UBSan tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions="$root/tests/lsan.supp" \
  ctest --test-dir "$root/build-asan" --output-on-failure -j2

# Bounded: the clang build, then each target's seeds once and 30 s of
# fuzzing (about 5 minutes in all after the build).
stage "fuzzing (build-fuzz/): 9 targets, 30 s each"
"$root/scripts/fuzz.sh" 30

stage "Windows builds (build-windows/, mingw-w64)"
"$root/scripts/build-windows.sh" --all x86_64
"$root/scripts/build-windows.sh" i686
stage "Windows tests under Wine"
ctest --test-dir "$root/build-windows/x86_64" --output-on-failure -j2
# This machine runs no 32-bit programs: the 32-bit file is only checked.
ctest --test-dir "$root/build-windows/i686" --output-on-failure -R imports
# Quellon.exe itself under Wine, driven from the Linux build.
ctest --test-dir "$root/build" --output-on-failure -L windows
