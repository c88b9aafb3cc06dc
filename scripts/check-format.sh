#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from what clang-format
# makes of it with the checked-in .clang-format; lists the files.
# Needs clang-format (a tool of the checks only: .ci/run installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
FORMAT="${CLANG_FORMAT:-clang-format}"
if ! command -v "$FORMAT" > /dev/null; then
  echo "check-format: $FORMAT not found; install clang-format" >&2
  exit 1
fi
failed=0
while IFS= read -r -d '' file; do
  if ! "$FORMAT" --dry-run -Werror "$file" > /dev/null 2>&1; then
    echo "check-format: $file differs; run: $FORMAT -i $file" >&2
    failed=1
  fi
done < <(git ls-files -z -- '*.cpp' '*.h')
[ "$failed" -eq 0 ] && echo "check-format: every C++ file is formatted"
exit "$failed"
