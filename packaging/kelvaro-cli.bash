# bash completion for kelvaro-cli                          -*- shell-script -*-

# COMP_WORDS splits a word at ":" and "=" as well; this puts back together the pieces that touch in the
# line, so that "--number=s" and a folder named "Live: 1999" are one word each. Sets `words` and `cword`.
_kelvaro_cli_words()
{
    local i gap rest offset=0
    words=()
    cword=0
    for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
        rest=${COMP_LINE:offset}
        gap=${rest%%"${COMP_WORDS[i]}"*}
        # The empty word at the cursor touches nothing: the line ends in a blank there.
        if ((i > 0)) && [[ -z $gap && -n ${COMP_WORDS[i]} ]]; then
            words[-1]+=${COMP_WORDS[i]}
        else
            words+=("${COMP_WORDS[i]}")
        fi
        ((i == COMP_CWORD)) && cword=$((${#words[@]} - 1))
        ((offset += ${#gap} + ${#COMP_WORDS[i]}))
    done
}

# Sets REPLY to `1` as the shell will pass it: quotes and backslashes undone, a leading ~ expanded, and
# nothing in it run. A quote still open at the end counts as closed.
_kelvaro_cli_dequote()
{
    local word=$1 c quote='' i end
    REPLY=''
    if [[ $word == "~" || $word == "~/"* ]]; then
        REPLY=$HOME
        word=${word:1}
    elif [[ $word =~ ^~[A-Za-z0-9._-]+(/|$) ]]; then
        local user=${word%%/*}
        eval "REPLY=$user" # only a user name, checked above
        word=${word:${#user}}
    fi
    for ((i = 0; i < ${#word}; i++)); do
        c=${word:i:1}
        if [[ $quote == "'" ]]; then
            [[ $c == "'" ]] && quote='' || REPLY+=$c
        elif [[ $quote == '"' ]]; then
            if [[ $c == '"' ]]; then
                quote=''
            elif [[ $c == '\' && ${word:i+1:1} == [\$\`\"\\] ]]; then
                REPLY+=${word:i+1:1}
                ((i++))
            else
                REPLY+=$c
            fi
        elif [[ $c == '\' ]]; then
            REPLY+=${word:i+1:1}
            ((i++))
        elif [[ $c == "'" || $c == '"' ]]; then
            quote=$c
        elif [[ $c == '$' && ${word:i+1:1} == "'" ]]; then
            # $'...' holds escapes only: the text up to its closing quote expands to nothing but characters.
            for ((end = i + 2; end < ${#word}; end++)); do
                if [[ ${word:end:1} == '\' ]]; then
                    end=$((end + 1))
                elif [[ ${word:end:1} == "'" ]]; then
                    break
                fi
            done
            local escaped=${word:i+2:end-i-2} lone='(^|[^\])(\\\\)*\\$'
            # An escape cut short by the end of the word would swallow the closing quote.
            [[ $escaped =~ $lone ]] && escaped=${escaped%\\}
            eval "REPLY+=\$'$escaped'"
            i=$end
        else
            REPLY+=$c
        fi
    done
}

# The FOLDER of the command line, as the shell will pass it; fails when there is none.
_kelvaro_cli_folder()
{
    local i word ended=''
    for ((i = 1; i < ${#words[@]}; i++)); do
        ((i == cword)) && continue
        word=${words[i]}
        if [[ -z $ended ]]; then
            case $word in
                --) ended=1 && continue ;;
                --number | --encoding | --select | --jobs | -j | -[!-]*j)
                    i=$((i + 1))
                    continue
                    ;;
                -?*) continue ;;
            esac
        fi
        _kelvaro_cli_dequote "$word"
        return 0
    done
    return 1
}

# Offers the MP3 files of the FOLDER whose names start as `1` does, quoted as that word is begun: within
# '...', "..." or $'...', or else with printf %q, which also spells out bytes that are not UTF-8.
_kelvaro_cli_mp3s()
{
    local typed=$1 name quoted names
    _kelvaro_cli_folder || return
    local folder=$REPLY
    _kelvaro_cli_dequote "$typed"
    local start=$REPLY
    # The program takes regular files (and links to them) whose names end in "mp3", in either case, hidden
    # ones too. A subshell keeps the shell options and the working folder of the user's shell as they were.
    mapfile -t -d '' names < <(cd -- "$folder" 2>/dev/null && shopt -s nullglob dotglob &&
        for name in *[mM][pP]3; do [[ -f $name ]] && printf '%s\0' "$name"; done)
    for name in "${names[@]}"; do
        [[ $name == "$start"* ]] || continue
        case $typed in
            "\$'"*) quoted=${name//\\/\\\\} && quoted=${quoted//\'/\\\'} ;;
            "'"*) quoted=${name//\'/\'\\\'\'} ;;
            '"'*) quoted=${name//\\/\\\\} && quoted=${quoted//\$/\\\$} && quoted=${quoted//\`/\\\`} &&
                quoted=${quoted//\"/\\\"} ;;
            *) printf -v quoted %q "$name" ;;
        esac
        COMPREPLY+=("$quoted")
    done
}

# Offers `2...` that start as `1` does, after "--option=" when the shell does not complete that on its own.
_kelvaro_cli_values()
{
    local option=$1 value=$2
    shift 2
    local word
    for word in "$@"; do
        [[ $word == "$value"* ]] && COMPREPLY+=("$option$word")
    done
}

_kelvaro_cli()
{
    local words cword
    _kelvaro_cli_words
    local cur=${words[cword]} prev=${words[cword - 1]} i
    COMPREPLY=()

    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
        fi
    done

    # "--number=s": the shell replaces only what follows "=", unless "=" no longer splits words.
    local option=''
    if [[ $cur == --*=* ]]; then
        prev=${cur%%=*}
        cur=${cur#*=}
        [[ $COMP_WORDBREAKS == *=* ]] || option=$prev=
    fi

    case $prev in
        --number)
            _kelvaro_cli_values "$option" "$cur" none old seq
            return
            ;;
        --encoding)
            _kelvaro_cli_values "$option" "$cur" gbk big5 auto
            return
            ;;
        --select)
            _kelvaro_cli_mp3s "$cur"
            [[ -n $option ]] && COMPREPLY=("${COMPREPLY[@]/#/$option}")
            return
            ;;
        -j | --jobs | -[!-]*j)
            local counts
            mapfile -t counts < <(seq 1 "$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 1)")
            _kelvaro_cli_values "$option" "$cur" "${counts[@]}"
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        _kelvaro_cli_values '' "$cur" --number --id3v2 --encoding --select -r --recursive -j --jobs --rename --undo --yes --json \
            -h --help --version --
        return
    fi

    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
}

complete -F _kelvaro_cli kelvaro-cli
