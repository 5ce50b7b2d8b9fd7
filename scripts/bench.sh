#!/usr/bin/env bash
# Builds and runs the benchmarks of reading a folder from its device: kelvaro-cli warm, with the page cache
# dropped, and through a network share's 1 ms round trips (cli_bench), and the ways of keeping many reads in
# flight (inflight_bench), each by turns with the floors of the same work on one thread and on 64.
#   bench.sh [--filter REGEX] [cli | inflight | engine]...     (cli and inflight when none is named)
# Dropping the page cache takes root; the latency layer takes /dev/fuse and fusermount3. A case that cannot
# have them says why and skips. The tests and an install need none of this, and scripts/test.sh does not run it.
# KELVARO_BENCH_CLI=/path/to/kelvaro-cli times another build against the same floors; KELVARO_BENCH_BEFORE=/path
# times an earlier build by turns beside it in the same runs (its figures as before_*): a before and after.
# Each run's figures are printed and kept as JSON in build/ci/bench/results/.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: $0 [--filter REGEX] [cli | inflight | engine]..." >&2
    exit 2
}

filter=
benches=()
while [ $# -gt 0 ]; do
    case "$1" in
        --filter)
            [ $# -ge 2 ] || usage
            filter=$2
            shift
            ;;
        cli | inflight | engine) benches+=("$1") ;;
        *) usage ;;
    esac
    shift
done
[ ${#benches[@]} -gt 0 ] || benches=(cli inflight)

./scripts/setup.sh --tests
cmake --preset ci >/dev/null
targets=()
for bench in "${benches[@]}"; do
    targets+=("${bench}_bench")
done
cmake --build --preset ci --target "${targets[@]}"

build=build/ci/bench
# A layer left mounted by a run that was stopped half-way would hold its folder.
unmount_layers() {
    for mount in "$build"/data/latency-*.mnt; do
        if [ -d "$mount" ] && mountpoint -q "$mount" 2>/dev/null; then
            fusermount3 -u -z "$mount" || true
        fi
    done
}
unmount_layers
trap unmount_layers EXIT

if [ "$(id -u)" -ne 0 ]; then
    echo "bench: not root: the cold cases will skip (dropping the page cache takes root)" >&2
fi

mkdir -p "$build/results"
stamp=$(date +%Y%m%d-%H%M%S)
for bench in "${benches[@]}"; do
    out="$build/results/${bench}-$stamp.json"
    args=(--benchmark_out="$out" --benchmark_out_format=json)
    [ -z "$filter" ] || args+=(--benchmark_filter="$filter")
    echo "bench: ${bench}_bench (figures also in $out)"
    "$build/${bench}_bench" "${args[@]}"
done
