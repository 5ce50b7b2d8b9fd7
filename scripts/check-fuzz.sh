#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, replays each one's seed corpus and then fuzzes it for a bounded
# time (KELVARO_FUZZ_SECONDS, 30 by default). A crash, a sanitizer report or a broken invariant fails the
# run; the input that did it is kept in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${KELVARO_FUZZ_SECONDS:-30}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

out=build/fuzz/artifacts
mkdir -p "$out"
# New inputs the fuzzer finds go to a copy, so the run never writes into the tree.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a fuzzer with its output in a log, which is shown only when the run fails.
run() { # log fuzzer options...
    local log=$1
    shift
    if ! "$@" >"$log" 2>&1; then
        tail -n 80 "$log" >&2
        echo "check-fuzz: FAILED: $* (whole log: $log)" >&2
        return 1
    fi
    grep -h '^Done' "$log"
}

for target in songname_fuzzer gbk_fuzzer id3v2_fuzzer; do
    fuzzer=build/fuzz/fuzz/$target
    options=(-artifact_prefix="$out/$target-" -timeout=10 -rss_limit_mb=2048 -max_len=4096)
    if [ -f "fuzz/$target.dict" ]; then
        options+=(-dict="fuzz/$target.dict")
    fi
    echo "check-fuzz: $target: replaying fuzz/corpus/$target"
    run "$out/$target-replay.log" "$fuzzer" "${options[@]}" -runs=0 "fuzz/corpus/$target"
    cp -R "fuzz/corpus/$target" "$work/$target"
    echo "check-fuzz: $target: fuzzing for ${seconds}s"
    run "$out/$target-fuzz.log" "$fuzzer" "${options[@]}" -max_total_time="$seconds" "$work/$target"
done
