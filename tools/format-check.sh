#!/usr/bin/env bash
# Checks that every C++ file the repository tracks is laid out as .clang-format says, without
# changing any (clang-format's dry run): lists each file that differs and fails if there is one.
#   tools/format-check.sh            (CLANG_FORMAT=clang-format-15 picks another binary;
#                                     FORMAT_CHECK_VERBOSE=1 also shows where each file differs)
# Reformat a file with the same binary: clang-format -i FILE
set -euo pipefail
cd "$(dirname "$0")/.."
format="${CLANG_FORMAT:-clang-format}"
command -v "$format" >/dev/null || { echo "format-check: $format not found (apt-get install clang-format)" >&2; exit 2; }

differ=$(git ls-files -z '*.cpp' '*.h' |
  xargs -0 -P "$(nproc)" -I{} sh -c '"$1" --dry-run -Werror "$2" >/dev/null 2>&1 || echo "$2"' _ "$format" {} |
  sort)
total=$(git ls-files '*.cpp' '*.h' | wc -l)
if [[ -z "$differ" ]]; then
  echo "format-check: all $total files laid out as .clang-format says"
  exit 0
fi
echo "$differ"
if [[ "${FORMAT_CHECK_VERBOSE:-}" == 1 ]]; then
  echo "$differ" | tr '\n' '\0' | xargs -0 "$format" --dry-run -Werror || true
fi
echo "format-check: $(echo "$differ" | wc -l) of $total files differ from .clang-format" >&2
exit 1
