#!/usr/bin/env bash
# Runs the tests that compare windows with stored pictures many times on a
# loaded machine: in every round, several copies of each test program run
# side by side (optionally beside busy loops), and every failing test is
# reported. A comparison that depends on timing fails here long before it
# fails in CI.
#
# Usage: scripts/stress_screenshots.sh [-b build] [-c copies] [-r rounds]
#                                      [-l loops] [-R regex] [-d] [-t file]
#                                      [-- gtest arguments]
#   -b build   a build tree (default: build); may be given more than once
#   -c copies  copies of each test program per round (default 8)
#   -r rounds  rounds in a row (default 20)
#   -l loops   busy loops that load the machine during the rounds (default 0)
#   -R regex   the ctest tests searched for comparisons
#              (default: ^(ui|filters|app|measuring_ui|measuring_host))
#   -d         search again even if the list of comparing tests is current
#   -t file    run the tests listed in the file instead of searching
#
# The comparing tests are found by running the suites once through ctest:
# every comparison notes its test and the process it ran in (see
# tests/support/Screenshots.h). The list is kept in the build tree as
# screenshot-tests.txt, one line "<program>\t<test filter>\t<Suite.Test>" per
# comparing test, and searched again when a test program is newer. The tests
# that shared a process there share one again, in the same order. The output
# of failing processes is kept, and its folder named at the end.
# Exit status: 0 when every round passed, 1 otherwise.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
copies=8
rounds=20
loops=0
regex='^(ui|filters|app|measuring_ui|measuring_host)'
again=0
given=""
builds=()
while getopts "b:c:r:l:R:t:dh" option; do
  case $option in
    b) builds+=("$OPTARG") ;;
    c) copies=$OPTARG ;;
    r) rounds=$OPTARG ;;
    l) loops=$OPTARG ;;
    R) regex=$OPTARG ;;
    d) again=1 ;;
    t) given=$(cd "$(dirname "$OPTARG")" && pwd)/$(basename "$OPTARG") ;;
    *) sed -n '2,27p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
extra=("$@")
[ ${#builds[@]} -eq 0 ] && builds=("$root/build")

hogs=()
work=$(mktemp -d "${TMPDIR:-/tmp}/stress-screenshots-XXXXXX")
kept=$work.failed
cleanup() {
  local pid
  for pid in "${hogs[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The list of comparing tests of a build tree, searched for when missing or
# older than a test program.
discover() {
  local build=$1 list=$1/screenshot-tests.txt stale=$again program
  if [ -s "$list" ]; then
    for program in "$build"/tests/*_tests; do
      [ "$program" -nt "$list" ] && stale=1
    done
  else
    stale=1
  fi
  [ "$stale" -eq 0 ] && return 0
  echo "== Searching $build for screenshot comparisons (ctest -R '$regex')"
  rm -f "$list.new"
  if ! (cd "$build" && VANTARIS_SCREENSHOT_TESTS="$list.new" ctest -j4 -R "$regex" -E '^fuzz_' \
        >"$work/discover.log" 2>&1); then
    echo "   some tests failed in that run:"
    sed -n '/tests passed/,$p' "$work/discover.log" | sed 's/^/   /'
  fi
  [ -s "$list.new" ] || { echo "no comparison ran in $build"; return 1; }
  # One line per test and process, in the order they ran.
  awk '!seen[$0]++' "$list.new" >"$list" && rm -f "$list.new"
}

# The environment the suites run in under ctest.
environment_of() {
  local build=$1
  echo "LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen"
  if grep -q '^VANTARIS_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
    grep -E '^[A-Z_]+=' "$root/tests/sanitizer-environment.txt" | sed "s|@TESTS@|$root/tests|g"
  fi
}

# One line per process: "<program>\t<test:test:...>".
lists=()
if [ -n "$given" ]; then
  lists=("$given")
else
  for build in "${builds[@]}"; do
    build=$(cd "$build" && pwd) || exit 2
    discover "$build" || exit 2
    lists+=("$build/screenshot-tests.txt")
  done
fi
groups=$work/groups.txt
awk -F'\t' '
  { key = $1 "\t" $2; if (key in tests) tests[key] = tests[key] ":" $3; else { tests[key] = $3; order[n++] = key } }
  END { for (i = 0; i < n; ++i) { split(order[i], k, "\t"); print k[1] "\t" tests[order[i]] } }
' "${lists[@]}" >"$groups"
count=$(awk -F'\t' '{ n += split($2, t, ":") } END { print n + 0 }' "$groups")
processes=$(wc -l <"$groups")
echo "== $count comparing tests in $processes processes, $copies copies each, $rounds rounds, $loops busy loops"

for ((i = 0; i < loops; ++i)); do
  (while :; do :; done) &
  hogs+=($!)
done

failed_rounds=0
for ((round = 1; round <= rounds; ++round)); do
  pids=()
  logs=()
  started=$SECONDS
  while IFS=$'\t' read -r program tests; do
    read -r -a env_vars <<<"$(environment_of "${program%/tests/*}" | tr '\n' ' ')"
    for ((copy = 1; copy <= copies; ++copy)); do
      log=$work/round$round-$(basename "$program")-${#logs[@]}.log
      env -u GTEST_FILTER "${env_vars[@]}" "$program" --gtest_filter="$tests" "${extra[@]}" >"$log" 2>&1 &
      pids+=($!)
      logs+=("$log")
    done
  done <"$groups"
  bad=0
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      bad=$((bad + 1))
      mkdir -p "$kept" && cp "${logs[$i]}" "$kept/"
      if grep -q '^\[  FAILED  \] .* ms)$' "${logs[$i]}"; then
        grep -h '^\[  FAILED  \] .* ms)$' "${logs[$i]}" | sed 's/^/   /'
      else
        tail -5 "${logs[$i]}" | sed 's/^/   /'
      fi
    fi
  done
  if [ "$bad" -eq 0 ]; then
    echo "round $round: all ${#pids[@]} processes passed ($((SECONDS - started)) s)"
  else
    echo "round $round: $bad of ${#pids[@]} processes FAILED ($((SECONDS - started)) s)"
    failed_rounds=$((failed_rounds + 1))
  fi
  rm -f "$work"/round"$round"-*.log
done
echo "== $failed_rounds of $rounds rounds failed"
[ -d "$kept" ] && echo "   the output of the failing processes is in $kept"
[ "$failed_rounds" -eq 0 ]
