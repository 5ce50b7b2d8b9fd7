#!/usr/bin/env bash
# Checks the code's form on a configured build (build/ci unless another folder is given): every C++ file
# formatted by .clang-format, and the program's own sources clean under .clang-tidy. That every header
# includes what it uses is checked by the build itself (the *_headers targets).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
if [ ! -f "$build/compile_commands.json" ]; then
    echo "check-lint: $build has no compile_commands.json; configure it first" >&2
    exit 2
fi

mapfile -t all < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${all[@]}"; then
    echo "check-lint: FAILED: files not formatted as .clang-format says (clang-format -i FILE mends them)" >&2
    exit 1
fi
echo "check-lint: ${#all[@]} files formatted"

mapfile -t sources < <(git ls-files 'engine/*.cpp' 'cli/*.cpp' 'ui/*.cpp' 'app/*.cpp')
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! printf '%s\n' "${sources[@]}" | xargs -n 4 -P "$(nproc)" clang-tidy -p "$build" --quiet >"$log" 2>/dev/null; then
    grep -E 'error:|warning:' -A 3 "$log" >&2 || cat "$log" >&2
    echo "check-lint: FAILED: clang-tidy found the above" >&2
    exit 1
fi
echo "check-lint: ${#sources[@]} sources clean under clang-tidy"
