#!/usr/bin/env bash
# Runs kelvaro-cli's bash completion (the file given) on command lines split into words as bash splits
# them, and checks what it offers.
set -u
export LC_ALL=C.UTF-8
# shellcheck source=/dev/null
source "$1"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir -- "my album" "Live: 1999" -x "my album/d.mp3"
for name in "a b.mp3" $'\xff名.mp3' "c.MP3" "it's.mp3" ".hidden.mp3" "notes.txt"; do
    : >"my album/$name"
done
ln -s "a b.mp3" "my album/link.mp3"
ln -s "gone.mp3" "my album/dangling.mp3"
: >"Live: 1999/1.mp3"
: >-x/x.mp3
: >cwd.mp3

failures=0

# Completes word CWORD of LINE, split into the words that follow; prints the offers one a line, sorted.
offers() {
    local COMP_CWORD=$1 COMP_LINE=$2
    local COMP_POINT=${#COMP_LINE}
    shift 2
    local COMP_WORDS=("$@")
    COMPREPLY=()
    _kelvaro_cli
    ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

# check LABEL EXPECTED ACTUAL
check() {
    if [[ $2 != "$3" ]]; then
        printf 'FAILED: %s\n  expected: %q\n  offered:  %q\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}

lines() { printf '%s\n' "$@"; }

check "--number then a blank" "$(lines none old seq)" \
    "$(offers 2 'kelvaro-cli --number ' kelvaro-cli --number '')"
check "--number=" "$(lines none old seq)" \
    "$(offers 2 'kelvaro-cli --number=' kelvaro-cli --number =)"
check "--number=s" seq "$(offers 3 'kelvaro-cli --number=s' kelvaro-cli --number = s)"
check "--number=s where = splits no words" --number=seq \
    "$(COMP_WORDBREAKS=' ' offers 1 'kelvaro-cli --number=s' kelvaro-cli --number=s)"
check "--number o" old "$(offers 3 'kelvaro-cli -r --number o' kelvaro-cli -r --number o)"
check "--encoding then a blank" "$(lines auto big5 gbk)" \
    "$(offers 2 'kelvaro-cli --encoding ' kelvaro-cli --encoding '')"
check "--encoding=b" big5 "$(offers 3 'kelvaro-cli --encoding=b' kelvaro-cli --encoding = b)"
check "--encoding=a where = splits no words" --encoding=auto \
    "$(COMP_WORDBREAKS=' ' offers 1 'kelvaro-cli --encoding=a' kelvaro-cli --encoding=a)"

# Every MP3 file of the FOLDER and nothing else, each quoted so that the shell passes its exact bytes.
all=$(lines "\$'\\377名.mp3'" .hidden.mp3 'a\ b.mp3' c.MP3 "it\\'s.mp3" link.mp3 | LC_ALL=C sort)
offered=$(offers 2 "kelvaro-cli --select  'my album'" kelvaro-cli --select '' "'my album'")
check "--select before the FOLDER" "$all" "$offered"
while IFS= read -r quoted; do
    eval "name=$quoted"
    # shellcheck disable=SC2154 # set by eval
    [[ -f "my album/$name" ]] || check "the shell reads $quoted as a file of the folder" yes no
done <<<"$offered"
check "--select= before the FOLDER" "$all" \
    "$(offers 2 "kelvaro-cli --select= 'my album'" kelvaro-cli --select = "'my album'")"
check "--select after the FOLDER, a name begun" 'a\ b.mp3' \
    "$(offers 3 'kelvaro-cli my\ album --select a' kelvaro-cli 'my\ album' --select a)"
check "a name begun with a space escaped" 'a\ b.mp3' \
    "$(offers 2 'kelvaro-cli --select a\  my\ album' kelvaro-cli --select 'a\ ' 'my\ album')"
check "within single quotes" "$(lines 'a b.mp3')" \
    "$(offers 2 "kelvaro-cli --select 'a my\\ album" kelvaro-cli --select "'a" 'my\ album')"
check "a quote within single quotes" "it'\\''s.mp3" \
    "$(offers 2 "kelvaro-cli --select 'i my\\ album" kelvaro-cli --select "'i" 'my\ album')"
check "within double quotes" "it's.mp3" \
    "$(offers 2 'kelvaro-cli --select "i my\ album' kelvaro-cli --select '"i' 'my\ album')"
check "a byte that is not UTF-8, begun as \$'\\377" $'\xff名.mp3' \
    "$(offers 2 "kelvaro-cli --select \$'\\377 my\\ album" kelvaro-cli --select "\$'\\377" 'my\ album')"
check "a byte that is not UTF-8, begun as itself" "\$'\\377名.mp3'" \
    "$(offers 2 $'kelvaro-cli --select \xff my\\ album' kelvaro-cli --select $'\xff' 'my\ album')"
check "a FOLDER with a colon, which bash splits" 1.mp3 \
    "$(offers 2 'kelvaro-cli --select  Live:\ 1999' kelvaro-cli --select '' Live : '\ 1999')"
check "a FOLDER after options and their values" 1.mp3 \
    "$(offers 7 "kelvaro-cli -j 2 --number=old --select  'Live: 1999'" kelvaro-cli -j 2 --number = old --select '' \
        "'Live: 1999'")"
check "the value of --encoding is no FOLDER" 1.mp3 \
    "$(offers 4 "kelvaro-cli --encoding big5 --select  'Live: 1999'" kelvaro-cli --encoding big5 --select '' \
        "'Live: 1999'")"
check "a FOLDER after --" x.mp3 "$(offers 2 'kelvaro-cli --select  -- -x' kelvaro-cli --select '' -- -x)"
check "no FOLDER yet: not the current folder's files" "" "$(offers 2 'kelvaro-cli --select ' kelvaro-cli --select '')"
check "a FOLDER that is missing" "" \
    "$(offers 2 'kelvaro-cli --select  missing' kelvaro-cli --select '' missing)"

check "options" "$(lines --version)" "$(offers 1 'kelvaro-cli --v' kelvaro-cli --v)"
check "undo" "$(lines --undo)" "$(offers 1 'kelvaro-cli --u' kelvaro-cli --u)"
check "ID3v2" "$(lines --id3v2)" "$(offers 1 'kelvaro-cli --i' kelvaro-cli --i)"
check "encoding" "$(lines --encoding)" "$(offers 1 'kelvaro-cli --e' kelvaro-cli --e)"
check "after --, a word with a dash is a FOLDER" -x "$(offers 2 'kelvaro-cli -- -' kelvaro-cli -- -)"
check "folders" "$(lines 'Live: 1999' 'my album')" "$(offers 1 'kelvaro-cli ' kelvaro-cli '' | grep -v '^-x$')"
check "-j offers counts from 1" 1 "$(offers 2 'kelvaro-cli -j ' kelvaro-cli -j '' | head -n 1)"

if ((failures > 0)); then
    echo "completion_test: $failures failed"
    exit 1
fi
echo "completion_test: passed"
