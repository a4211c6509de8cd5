#!/usr/bin/env bash
# Installs what the tool needs, builds it and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" build
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF
cmake --build "$root/build/release"
exe="$root/build/release/ui/OrvOfflineUpd"
if [ ! -x "$exe" ]; then
  echo "Built the libraries; the program itself is not part of this build yet."
  exit 0
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "No display found. Run it under Xvfb:  xvfb-run -a $exe"
  echo "or without any display:              SDL_VIDEODRIVER=offscreen $exe"
  exit 1
fi
exec "$exe" "$@"
