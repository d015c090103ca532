#!/usr/bin/env bash
# Checks that every C++ file the repository tracks is laid out as .clang-format says, without
# changing any: prints each place that differs and fails if there is one.
#   tools/format-check.sh            (CLANG_FORMAT=clang-format-15 picks another binary)
# Reformat with the same binary: git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
format="${CLANG_FORMAT:-clang-format}"
command -v "$format" >/dev/null || { echo "format-check: $format not found (apt-get install clang-format)" >&2; exit 2; }

git ls-files -z '*.cpp' '*.h' | xargs -0 "$format" --dry-run -Werror
echo "format-check: $(git ls-files '*.cpp' '*.h' | wc -l) files laid out as .clang-format says"
