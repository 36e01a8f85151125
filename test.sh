#!/usr/bin/env bash
# Builds everything and runs every test: the unit tests twice, plain and under
# AddressSanitizer, UBSan and LeakSanitizer, and a short run of each fuzz
# target. On a fresh Debian 12 machine it first installs what it needs.
# At its end it prints how long each phase took.
set -euo pipefail
VANTARIS_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$VANTARIS_ROOT/scripts/setup.sh"

phases=()
phase_start=$SECONDS
# phase_done <name>: records the time since the previous phase ended.
phase_done() {
  phases+=("$(printf '%-44s %4d s' "$1" $((SECONDS - phase_start)))")
  phase_start=$SECONDS
}
print_phases() {
  echo "== Phases"
  local line
  for line in "${phases[@]}"; do echo "  $line"; done
  printf '  %-44s %4d s\n' "total" "$SECONDS"
}
trap print_phases EXIT

vantaris_install_packages
vantaris_install_locales
phase_done "install"
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Paths inside the checkout are hashed relative to it, so every clone shares the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$VANTARIS_ROOT}

# The fuzz targets need clang; they are built apart with sanitizers, and the
# unit tests with them in the same tree.
fuzz_dir=""
if command -v clang++ >/dev/null; then
  fuzz_dir="$VANTARIS_ROOT/build-fuzz"
  vantaris_build "$fuzz_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTARIS_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  fuzz_dir="$fuzz_dir/fuzz"
  phase_done "build: sanitized tree (build-fuzz)"
fi

vantaris_build "$VANTARIS_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTARIS_FUZZ_BIN_DIR="$fuzz_dir"
phase_done "build: plain tree (build)"

failed=0
if [ -n "$fuzz_dir" ]; then
  echo "== Unit tests under AddressSanitizer, UBSan and LeakSanitizer (build-fuzz)"
  (cd "$VANTARIS_ROOT/build-fuzz" && ctest --output-on-failure -j "$(vantaris_test_jobs)" "$@") || failed=1
  phase_done "tests: sanitized tree"
fi
echo "== Unit tests and fuzz targets (build)"
(cd "$VANTARIS_ROOT/build" && ctest --output-on-failure -j "$(vantaris_test_jobs)" "$@") || failed=1
phase_done "tests: plain tree and fuzz targets"
exit $failed
