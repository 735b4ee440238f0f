#!/usr/bin/env bash
# The bash completion of ponteva: the commands (the same as the program's --help lists), each command's
# options, their values, and the files each command takes.
#
#   completion.sh <completion file> <ponteva program>
set -euo pipefail
completion="${1:?the completion file}"
program="${2:?the ponteva program}"
# shellcheck source=/dev/null
source "$completion"

failures=0
# complete "WORDS..." "EXPECTED": the words typed (the last one being completed; empty for a new word)
# and the completions expected, sorted, one blank between.
complete_as() {
    local typed=$1 expected=$2
    read -r -a COMP_WORDS <<<"$typed"
    [[ $typed == *" " ]] && COMP_WORDS+=("")
    COMP_WORDS[0]=$program
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _ponteva
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
    if [[ $got != "$expected" ]]; then
        echo "FAIL: '$typed' completes to '$got', not '$expected'"
        failures=$((failures + 1))
    else
        echo "ok: '$typed' -> '$got'"
    fi
}

commands=$(QT_QPA_PLATFORM=offscreen "$program" --help 2>/dev/null |
    sed -n '/^Commands/,/^$/s/^  \([a-z]*\).*/\1/p' | sort | tr '\n' ' ' | sed 's/ $//')
[[ -n $commands ]] || { echo "FAIL: $program --help lists no commands"; exit 1; }
complete_as "ponteva " "$commands"
window_options=$(QT_QPA_PLATFORM=offscreen "$program" --help 2>/dev/null | sed -n '/^Options:/,/^$/p' |
    grep -o -- '--[a-z-]*' | sort -u | tr '\n' ' ' | sed 's/ $//')
complete_as "ponteva --" "$window_options"
complete_as "ponteva fl" "flash"
complete_as "ponteva re" "record replay"
complete_as "ponteva --s" "--screenshot --settings"
complete_as "ponteva flash --y" "--yes"
complete_as "ponteva download --" "--help --quiet --settings --tcp-port --udp"
complete_as "ponteva record x.txt --s" "--seconds --settings"
complete_as "ponteva query --com " "1 2 3 4"
complete_as "ponteva query --udp " ""

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/firmware"
touch "$work/new.hex" "$work/OLD.HEX" "$work/site.txt"
cd "$work"
complete_as "ponteva flash " "OLD.HEX firmware new.hex"
complete_as "ponteva replay s" "site.txt"
complete_as "ponteva upload --settings s" "site.txt"

((failures == 0)) || { echo "$failures completion(s) wrong"; exit 1; }
