#!/usr/bin/env bash
# Builds Vantaris (installing what it needs on a fresh Debian 12 machine) and
# starts it with the given files.
set -euo pipefail
VANTARIS_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$VANTARIS_ROOT/scripts/setup.sh"

vantaris_install_packages
vantaris_build "$VANTARIS_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

exec "$VANTARIS_ROOT/build/bin/vantaris" "$@"
