#!/usr/bin/env bash
# Builds the Debian package from a built tree (build/ci unless another folder is given) and checks
# what it installs: desktop entry, AppStream data, manual pages, lintian, and the packaged kelvaro-cli.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "check-package: $build is not a configured build folder" >&2
    exit 2
fi

fail() {
    echo "check-package: $*" >&2
    exit 1
}

cmake --build "$build" --target kelvaro kelvaro-cli app_icons compressed_docs >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! (cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack failed"
fi
debs=("$work"/out/kelvaro_*_amd64.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "no kelvaro_<version>_amd64.deb was made"
echo "check-package: built $(basename "$deb")"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/kelvaro usr/bin/kelvaro-cli \
    usr/share/applications/org.example.kelvaro.desktop \
    usr/share/metainfo/org.example.kelvaro.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/org.example.kelvaro.svg \
    usr/share/man/man1/kelvaro.1.gz usr/share/man/man1/kelvaro-cli.1.gz \
    usr/share/bash-completion/completions/kelvaro-cli \
    usr/share/doc/kelvaro/copyright usr/share/doc/kelvaro/changelog.gz; do
    [ -f "$root/$file" ] || fail "the package lacks /$file"
done
for size in 16 24 32 48 64 128 256; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/org.example.kelvaro.png"
    file -b "$png" | grep -q "PNG image data, $size x $size," || fail "no ${size}px icon in the package"
done
not_root=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')
[ -z "$not_root" ] || fail "files not owned by root: $not_root"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in 'fonts-noto-cjk | fonts-arphic-uming' libqt6svg6 libqt6widgets6; do
    [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

desktop-file-validate "$root/usr/share/applications/org.example.kelvaro.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.kelvaro.metainfo.xml"
for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -ww -z 2>&1)
    warnings+=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
bash -n "$root/usr/share/bash-completion/completions/kelvaro-cli"
bash tests/packaging/completion_test.sh "$root/usr/share/bash-completion/completions/kelvaro-cli" >/dev/null ||
    fail "the packaged completion of kelvaro-cli offers the wrong words"
lint_status=0
lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 || lint_status=$?
grep -v 'running with root privileges' "$work/lintian.txt" || true
[ "$lint_status" -eq 0 ] || fail "lintian found errors"

"$root/usr/bin/kelvaro-cli" --help >"$work/help.txt" || fail "the packaged kelvaro-cli --help failed"
grep -q '^Usage: kelvaro-cli' "$work/help.txt" || fail "the packaged kelvaro-cli --help printed no usage"
version=$("$root/usr/bin/kelvaro-cli" --version) || fail "the packaged kelvaro-cli --version failed"
[ "$version" = "kelvaro-cli $(dpkg-deb -f "$deb" Version)" ] || fail "kelvaro-cli --version says '$version'"
echo "check-package: the package passes"
