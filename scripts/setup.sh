#!/usr/bin/env bash
# Shared set-up of ./test.sh and ./run.sh: installs from Debian what the build,
# the program and the tests need (only what is missing), then configures and
# builds. Sourced, not run.

VANTARIS_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  liblcms2-dev liblcms2-utils libeigen3-dev
)

vantaris_install_packages() {
  local missing=()
  local p
  for p in "${VANTARIS_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

vantaris_jobs() {
  nproc 2>/dev/null || echo 2
}

# vantaris_build <build-dir> [cmake options...]
vantaris_build() {
  local dir=$1; shift
  cmake -S "$VANTARIS_ROOT" -B "$dir" -G Ninja "$@" >/dev/null || return 1
  cmake --build "$dir" -j "$(vantaris_jobs)"
}
