#!/usr/bin/env bash
# Shared set-up of ./test.sh and ./run.sh: installs from Debian what the build,
# the program and the tests need (only what is missing), then configures and
# builds. Sourced, not run.

VANTARIS_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  libgtest-dev libgmock-dev libbenchmark-dev
  liblcms2-dev liblcms2-utils libeigen3-dev libgsl-dev
  icc-profiles-free colord-data libgs-common argyll argyll-ref
  locales
  qt6-base-dev qt6-qpa-plugins libqt6test6 fonts-dejavu-core libxcb1-dev libxcb-randr0-dev xvfb xauth x11-utils
  libtiff-tools libtiff-dev libtiff-doc libjpeg-turbo-progs libimage-exiftool-perl
  qhull-bin libqhull-dev
  liblua5.1-0-dev
  libpng-dev pngcheck netpbm
  libxml2-utils
  libjpeg62-turbo-dev imagemagick
  qpdf poppler-utils ghostscript fonts-urw-base35 zlib1g-dev
  libfreetype-dev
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

# The tests of locale-independent numbers need a locale with a decimal comma;
# without one they are skipped.
vantaris_install_locales() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  command -v localedef >/dev/null || return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "de_DE.UTF-8 could not be generated"
}

vantaris_jobs() {
  nproc 2>/dev/null || echo 2
}

# Most window and instrument suites spend their time waiting (keys typed at a
# person's pace, instrument time-outs), not computing: two tests more than
# there are processors keep a small machine busy while they wait.
vantaris_test_jobs() {
  echo $(( $(vantaris_jobs) + 2 ))
}

# vantaris_build <build-dir> [cmake options...]
vantaris_build() {
  local dir=$1; shift
  cmake -S "$VANTARIS_ROOT" -B "$dir" -G Ninja "$@" >/dev/null || return 1
  cmake --build "$dir" -j "$(vantaris_jobs)"
}
