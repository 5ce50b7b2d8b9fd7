#!/usr/bin/env bash
# The one place that installs Debian packages for Kelvaro, and only what this machine lacks:
#   setup.sh             what building and running Kelvaro take (./scripts/run.sh)
#   setup.sh --package   that, and what building its Debian package takes (./scripts/install.sh)
#   setup.sh --tests     everything the tests and checks use (./scripts/test.sh)
#   setup.sh --deb FILE  a built Kelvaro package (./scripts/install.sh)
# Runs apt-get update at most once, and only when something is missing. When another apt-get or dpkg
# holds its lock, says so and waits for it, up to ten minutes, instead of failing.
set -euo pipefail

build=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev qt6-svg-dev
    nlohmann-json3-dev libuchardet-dev
    fonts-noto-cjk fonts-arphic-uming
)
# cpack's Debian package: dpkg-buildflags and dpkg-shlibdeps, and file to find the programs in it.
package=(dpkg-dev file)
# The benchmarks' latency layer (libfuse3) and their io_uring prototype (liburing) are built with the rest.
tests=(
    libgtest-dev libgmock-dev libbenchmark-dev libfuse3-dev fuse3 liburing-dev
    clang libclang-rt-14-dev clang-format clang-tidy git
    desktop-file-utils appstream lintian groff-base man-db
    xvfb xauth
)

usage() {
    echo "usage: $0 [--package | --tests | --deb FILE]" >&2
    exit 2
}

deb=
case "${1:-}" in
    '') wanted=("${build[@]}") ;;
    --package) wanted=("${build[@]}" "${package[@]}") ;;
    --tests) wanted=("${build[@]}" "${package[@]}" "${tests[@]}") ;;
    --deb)
        [ $# -eq 2 ] || usage
        deb=$2
        ;;
    *) usage ;;
esac

# Whether a process holds a lock on the file: the kernel lists every lock with the file's device and
# inode in /proc/locks, which anyone may read.
held() {
    local dev inode
    read -r dev inode < <(stat -c '%D %i' "$1" 2>/dev/null) || return 1
    dev=$((16#$dev))
    printf -v dev '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) "$inode"
    grep -q " $dev " /proc/locks 2>/dev/null
}

apt_get() {
    local lock=/var/lib/dpkg/lock-frontend waited=0
    [ "$1" = update ] && lock=/var/lib/apt/lists/lock
    if held "$lock"; then
        echo "setup: another apt-get or dpkg holds $lock; waiting for it to finish (up to 10 minutes)" >&2
        # DPkg::Lock::Timeout makes apt-get wait for dpkg's lock, but not for the one update takes.
        while [ "$1" = update ] && [ $waited -lt 600 ] && held "$lock"; do
            sleep 2
            waited=$((waited + 2))
        done
    fi
    # Through env: sudo leaves DEBIAN_FRONTEND behind.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

missing=()
if [ -n "$deb" ]; then
    missing=("$deb")
else
    for p in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
fi

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "setup: installing ${missing[*]} needs root, and neither root nor sudo is available" >&2
    exit 1
fi

if [ -n "$deb" ]; then
    # apt-get reads a path only when it looks like one.
    [[ $deb == */* ]] || deb=./$deb
    apt_get install -y --no-install-recommends "$deb"
    exit 0
fi
echo "setup: installing ${missing[*]}"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
