#!/usr/bin/env bash
# kv3's bash completion, run as bash runs it (COMP_WORDS split as readline splits the line): commands,
# the options of each command and the -m algorithms as kv3 itself takes them, and the member names of a
# real archive for x, whose names are never run as shell text.
# Usage: completion_test.sh SOURCE_DIR BIN_DIR
set -uo pipefail
src=$1
kv3=$(cd "$2" && pwd)/kv3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# shellcheck source=../kv3.bash-completion
source "$src/cli/kv3.bash-completion"
complete -p kv3 >/dev/null || fail "no completion registered for kv3"

# The candidates for the words given, the last one being the word under the cursor, sorted.
candidates() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _kv3 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort | paste -sd'|'
}
expect() {
  local want=$1
  shift
  local got
  got=$(candidates "$kv3" "$@")
  [ "$got" = "$want" ] || fail "kv3 $*<TAB>: got '$got', want '$want'"
}

# An archive whose members carry a blank, a directory, and shell text in a name.
export KV_CONFIG_DIR="$tmp/config"
cd "$tmp"
mkdir -p in/docs
printf 'a\n' >"in/docs/report one.txt"
printf 'b\n' >'in/docs/$(touch pwned)'
printf 'c\n' >in/notes.txt
printf 'pw\n' >pw
(cd in && "$kv3" a -q -r -m des --password-file=../pw ../arch.kv3 docs notes.txt >/dev/null) || fail "cannot make the archive"

expect 'a|l|salvage|t|wipe|x' ''
expect 'a|l|salvage|t|wipe|x' -q ''
expect 'des|des2|des3|srotor' a -m ''
expect 'des|des2|des3' a --method = d
expect 'des|des2|des3|srotor' a --method =
expect '--flat' x --f
expect '' x --m
expect '--method=' a --me
expect '--delete' wipe --de
# (a name without an extension found in a directory is stored with a final '.')
expect 'docs/$(touch pwned).|docs/report one.txt|notes.txt' x arch.kv3 ''
expect 'docs/report one.txt' x arch.kv3 docs/r
expect 'docs/report one.txt' x arch.kv3 'docs/report\ o'
expect 'docs/report one.txt' x arch.kv3 "'docs/report o"
expect 'notes.txt' -q x -o out arch.kv3 no
expect 'notes.txt' x --output = out arch.kv3 'docs/report\ one.txt' n
expect '' x missing.kv3 ''
expect '' l ''
[ ! -e pwned ] && [ ! -e in/pwned ] || fail "a member name was run as shell text"

# The lists agree with kv3 itself: the commands and methods its messages name, and for every command
# each option that kv3 accepts there (asked without operands, so nothing runs).
commands=$("$kv3" 2>&1 | sed -n 's/.*no command given (\(.*\)).*/\1/p' | sed 's/ or /, /' | tr -d ' ' | tr ',' '\n' | LC_ALL=C sort | paste -sd'|')
[ "$commands" = "$(candidates "$kv3" '')" ] || fail "kv3 names the commands $commands"
methods=$("$kv3" a -m zz 2>&1 | sed -n "s/.*unknown method 'zz' (\(.*\)).*/\1/p" | tr -d ' ' | tr ',' '\n' | LC_ALL=C sort | paste -sd'|')
[ "$methods" = "$(candidates "$kv3" a -m '')" ] || fail "kv3 takes the methods $methods"
options=$("$kv3" --help | grep -oE -- '(^| )(-[a-zA-Z]|--[a-z-]+)' | tr -d ' ' | LC_ALL=C sort -u)
[ -n "$options" ] || fail "no options in kv3 --help"
for command in ${commands//|/ }; do
  offered="|$(candidates "$kv3" "$command" -)|"
  for option in $options; do
    verdict=$("$kv3" "$command" "$option" 2>&1 </dev/null)
    [[ $verdict == *"needs a value"* ]] && verdict=$("$kv3" "$command" "$option" 1 2>&1 </dev/null)
    [[ $verdict == *"does not apply"* || $verdict == *"unknown option"* ]] && accepted=0 || accepted=1
    if [[ $offered == *"|$option|"* || $offered == *"|$option=|"* ]]; then
      ((accepted)) || fail "$command: completion offers $option, which kv3 refuses"
    else
      ((accepted)) && fail "$command: kv3 takes $option, completion does not offer it"
    fi
  done
done
[ $failures -eq 0 ] || exit 1
echo "completion: commands, options, methods and member names as kv3 has them"
