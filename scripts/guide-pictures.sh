#!/usr/bin/env bash
# Remakes the pictures of the user guide (docs/guide/img) from the program itself, offscreen, on the
# demo installation (made by scripts/demo.sh when missing).
#   bash scripts/guide-pictures.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake --build "$build" --target lumvard-guide-shots lumvard lumvard-config lumvard-mkdb
bash "$repo/scripts/demo.sh" "$build" --prepare-only >/dev/null
LUMVARD_PROGRAM_DIR="$repo/demo" LUMVARD_SETTINGS_FILE="$repo/demo/settings.ini" QT_QPA_PLATFORM=offscreen \
  "$build/packaging/lumvard-guide-shots" "$repo/docs/guide/img"
