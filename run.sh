#!/usr/bin/env bash
# Builds Vantaris (installing what it needs on a fresh Debian 12 machine) and
# starts it with the given files.
set -euo pipefail
VANTARIS_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$VANTARIS_ROOT/scripts/setup.sh"

vantaris_install_packages
vantaris_build "$VANTARIS_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

program="$VANTARIS_ROOT/build/bin/vantaris"
if [ ! -x "$program" ]; then
  echo "The Vantaris program is not built yet: only its libraries and tests exist so far." >&2
  exit 1
fi
exec "$program" "$@"
