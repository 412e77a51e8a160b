#!/usr/bin/env bash
# The bash completion: options, their values and .biz file names, in a folder
# of its own.
# Usage: completion.sh PROGRAM SOURCE_DIR
set -u
source_dir=$2
framework=/usr/share/bash-completion/bash_completion
[ -f "$framework" ] || { echo "skipped: bash-completion is not installed"; exit 77; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 143' TERM INT HUP
cd "$tmp" || exit 1
touch plan.biz old.BIZ notes.txt "with blank.biz"
mkdir projects
touch projects/-dash.biz

# Each case: the line typed so far | the completions offered, sorted, blank-separated.
cases=(
  'kalmeto --rep|--report'
  'kalmeto --f|--format'
  'kalmeto |old.BIZ plan.biz projects with blank.biz'
  'kalmeto pl|plan.biz'
  'kalmeto --report |old.BIZ plan.biz projects with blank.biz'
  'kalmeto --report plan.biz --format |csv json pdf text xlsx'
  'kalmeto --report plan.biz --format j|json'
  'kalmeto --report plan.biz --o|--output'
  'kalmeto --report plan.biz --format pdf --output |notes.txt old.BIZ plan.biz projects with blank.biz'
  'kalmeto --decimal-separator |, .'
  'kalmeto --report plan.biz --t|--target-profit'
  'kalmeto --report plan.biz --target-profit |'
  'kalmeto --report plan.biz --pl|--plan'
  'kalmeto --convert plan.biz new.biz --plan |projects'
  'kalmeto --convert |old.BIZ plan.biz projects with blank.biz'
  'kalmeto --convert plan.biz |notes.txt old.BIZ plan.biz projects with blank.biz'
  'kalmeto -- |old.BIZ plan.biz projects with blank.biz'
  'kalmeto -- -|'
  'kalmeto -- projects/-|projects/-dash.biz'
  'kalmeto --report plan.biz -- --f|'
  'kalmeto --help |'
  'kalmeto --version |'
)

out=$(bash --norc --noprofile -c '
  source "$1" || exit 1
  source "$2" || exit 1
  shift 2
  for line in "$@"; do
    COMP_LINE=$line COMP_POINT=${#line}
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _kalmeto kalmeto "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd " " -
  done' completion "$framework" "$source_dir/resources/completion/kalmeto" "${cases[@]%%|*}" 2>&1)
[ $? -eq 0 ] || { echo "FAIL: the completion script did not load: $out"; exit 1; }

mapfile -t got <<<"$out"
failed=0
for i in "${!cases[@]}"; do
  line=${cases[i]%%|*} want=${cases[i]#*|}
  if [ "${got[i]:-}" != "$want" ]; then
    echo "FAIL: '$line' offers '${got[i]:-}', expected '$want'"
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "completion: ok"
exit $failed
