# bash completion for kelvaro-cli                          -*- shell-script -*-

_kelvaro_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}

    case $prev in
        --number)
            mapfile -t COMPREPLY < <(compgen -W 'none old seq' -- "$cur")
            return
            ;;
        --select)
            # A file of the folder named later on the line; offer what the current folder holds.
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
        -j | --jobs)
            mapfile -t COMPREPLY < <(compgen -W "$(seq 1 "$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 1)")" -- "$cur")
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--number --select -r --recursive -j --jobs --rename --yes --json
            -h --help' -- "$cur")
        return
    fi

    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
}

complete -F _kelvaro_cli kelvaro-cli
