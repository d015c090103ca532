#!/usr/bin/env bash
# Redraws the golden pictures in tests/golden/ after an intended change of what the game draws:
# builds the program, plays the golden runs and keeps their shots as the new references.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake --preset default
fi
cmake --build --preset default -j "$(nproc)" --target meadowtale test_golden
MT_UPDATE_GOLDEN=1 build/tests/test_golden --gtest_brief=1
git status --short tests/golden
