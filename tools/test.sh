#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the project and runs every test. Arguments go to the
# configure step (CI passes -DMT_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset default "$@"
cmake --build --preset default -j "$(nproc)"
ctest --preset default -j "$(nproc)"
