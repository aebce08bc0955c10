#!/usr/bin/env bash
# Renders the main window with the demo account of the provider sandbox into docs/*.png
# (offscreen; set QT_QPA_PLATFORM to render on a display instead).
set -euo pipefail
build="${1:?usage: screenshots.sh BUILD_DIR}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmake --build "$build" -j 2 --target take_screenshots
"$build/bin/take_screenshots" "$root/docs"
