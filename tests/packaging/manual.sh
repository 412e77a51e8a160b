#!/usr/bin/env bash
# The manual pages, English and Russian: groff and man render each without
# warnings, it has the sections a manual page is read for, and its options
# with their values and its exit statuses are those of --help in its
# language; the bash completion's options and values are those of --help.
# Usage: manual.sh PROGRAM SOURCE_DIR
set -u
program=$1 source_dir=$2
build=$(cd "$(dirname "$program")" && pwd)
for tool in groff man; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 143' TERM INT HUP
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Where --help's text is written, for the messages.
usage_file=$(grep -rlE --include='*.cpp' 'std::string UsageText\(\) \{' "$source_dir/core" "$source_dir/gui" 2>/dev/null | head -n 1)
usage_file=${usage_file#"$source_dir/"}
usage_at="UsageText() in ${usage_file:-the sources} (and its English form in translations/kalmeto_en.ts)"
version=$(QT_QPA_PLATFORM=offscreen "$program" --version | head -n 1)

# The options a --help text names anywhere, "--" alone included.
options_of_help() { tr ' \t[]|' '\n' <<<"$1" | grep -E -x -e '--([a-z0-9][a-z0-9-]*)?' | LC_ALL=C sort -u; }
# An option whose value is one of a few ("--format json|text|csv"), with them.
valued_options_of_help() { sed 's/ | /|/g' <<<"$1" | grep -oE -- '--[a-z0-9-]+ [^] []*\|[^] []*' | sort -u; }
# "b|a" as "a b".
sorted_values() { tr '|' '\n' | LC_ALL=C sort | paste -sd ' ' -; }

# check_page PAGE SOURCE LANGUAGE OPTIONS_SECTION STATUS_SECTION CODES_PREFIX SECTION...
check_page() {
  local page=$1 source=$2 language=$3 options_section=$4 status_section=$5 codes_prefix=$6
  shift 6
  [ -f "$page" ] || { fail "no manual page at $page"; return; }
  local out
  out=$(groff -k -Tutf8 -man -ww -z "$page" 2>&1)
  [ -z "$out" ] || fail "$source: groff -man -ww -z warns: $out"
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >"$tmp/page.txt")
  [ -z "$out" ] || fail "$source: man -l warns: $out"
  gzip -dc "$page.gz" | cmp -s - "$page" || fail "$page.gz is not the page $page"
  local section
  for section in "$@"; do
    grep -qx "\.SH \"\?$section\"\?" "$page" || fail "$source has no section $section"
  done
  grep -q "^\.TH KALMETO 1 \"[0-9-]*\" \"$version\"" "$page" || fail "$source: the title line does not name $version"

  local help help_options page_options option values want page_values
  help=$(QT_QPA_PLATFORM=offscreen "$program" --language "$language" --help) || { fail "--help failed"; return; }
  help_options=$(options_of_help "$help")
  [ -n "$help_options" ] || { fail "no options found in --help: $help"; return; }
  # The options the page's options section describes: the first word after each .TP.
  page_options=$(awk -v head=".SH $options_section" '
    /^\.SH / { in_options = ($0 == head); next }
    in_options && /^\.TP/ { tag = 1; next }
    in_options && tag { tag = 0; sub(/^\.[A-Z]+ /, ""); gsub(/"/, ""); gsub(/\\-/, "-"); print $1 }
  ' "$page" | LC_ALL=C sort -u)
  while read -r option; do
    [ -n "$option" ] || continue
    grep -qx -e "$option" <<<"$page_options" \
      || fail "--help names $option, the manual page does not: add it to the $options_section section of $source (.TP, then .B or .BI with the option)"
  done <<<"$help_options"
  while read -r option; do
    [ -n "$option" ] || continue
    grep -qx -e "$option" <<<"$help_options" \
      || fail "$source describes $option, --help does not: add it to $usage_at, or take it out of $source"
  done <<<"$page_options"
  while read -r option values; do
    [ -n "$option" ] || continue
    want=$(sorted_values <<<"$values")
    page_values=$(awk -v opt="$option" -v head=".SH $options_section" '
      /^\.SH / { in_options = ($0 == head); next }
      in_options && /^\.TP/ { tag = 1; next }
      in_options && tag { tag = 0; line = $0; sub(/^\.[A-Z]+ /, "", line); gsub(/\\-/, "-", line)
                          gsub(/\\f[RPBI]/, "", line); gsub(/"/, "", line); split(line, w, " ")
                          if (w[1] == opt) print w[2] }
    ' "$page" | sorted_values)
    [ "$page_values" = "$want" ] \
      || fail "--help gives $option the values '$want', $source '$page_values': change its .BI line"
  done < <(valued_options_of_help "$help")

  # The exit statuses --help lists ("Exit status: 0 ..., 1 ...") are the page's.
  local help_codes page_codes
  help_codes=$(grep -o "$codes_prefix.*" <<<"$help" | grep -oE '(^|[:,] )[0-9]+' | grep -oE '[0-9]+' | sort -u)
  page_codes=$(awk -v a=".SH \"$status_section\"" -v b=".SH $status_section" '
    /^\.SH / { in_status = ($0 == a || $0 == b); next }
    in_status && /^\.TP/ { tag = 1; next }
    in_status && tag { tag = 0; sub(/^\.B /, ""); print $1 }
  ' "$page" | sort -u)
  [ -n "$help_codes" ] && [ "$help_codes" = "$page_codes" ] \
    || fail "exit statuses: --help lists $(echo $help_codes), the $status_section of $source $(echo $page_codes)"
}

check_page "$build/kalmeto.1" resources/man/kalmeto.1.in en OPTIONS "EXIT STATUS" "Exit status:" \
  NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" EXAMPLES
check_page "$build/kalmeto.ru.1" resources/man/kalmeto.ru.1.in ru ПАРАМЕТРЫ "КОД ЗАВЕРШЕНИЯ" "Коды завершения:" \
  ИМЯ ОБЗОР ОПИСАНИЕ ПАРАМЕТРЫ ФАЙЛЫ "КОД ЗАВЕРШЕНИЯ" ПРИМЕРЫ

# The options the completion offers after "-", and the values after one that
# takes a few: those of --help.
completion=$source_dir/resources/completion/kalmeto
framework=/usr/share/bash-completion/bash_completion
if [ -f "$framework" ]; then
  help=$(QT_QPA_PLATFORM=offscreen "$program" --language en --help)
  help_options=$(options_of_help "$help")
  completion_options=$(bash --norc --noprofile -c '
    source "$1" && source "$2" || exit 1
    COMP_WORDS=(kalmeto -) COMP_CWORD=1 COMP_LINE="kalmeto -" COMP_POINT=9 COMPREPLY=()
    _kalmeto kalmeto - kalmeto
    printf "%s\n" "${COMPREPLY[@]}"' completion "$framework" "$completion" | LC_ALL=C sort -u)
  while read -r option; do
    # "--" alone ends the options: nothing to complete.
    [ -n "$option" ] && [ "$option" != -- ] || continue
    grep -qx -e "$option" <<<"$completion_options" \
      || fail "--help names $option, the bash completion does not: add it to the option list of resources/completion/kalmeto (and its values to the case on \$prev)"
  done <<<"$help_options"
  while read -r option; do
    [ -n "$option" ] || continue
    grep -qx -e "$option" <<<"$help_options" \
      || fail "the bash completion offers $option, --help does not: add it to $usage_at, or take it out of resources/completion/kalmeto"
  done <<<"$completion_options"
  while read -r option values; do
    [ -n "$option" ] || continue
    want=$(sorted_values <<<"$values")
    offered=$(bash --norc --noprofile -c '
      source "$1" && source "$2" || exit 1
      COMP_WORDS=(kalmeto "$3" "") COMP_CWORD=2 COMP_LINE="kalmeto $3 " COMP_POINT=${#COMP_LINE} COMPREPLY=()
      _kalmeto kalmeto "" "$3"
      printf "%s\n" "${COMPREPLY[@]}"' completion "$framework" "$completion" "$option" | sorted_values)
    [ "$offered" = "$want" ] \
      || fail "--help gives $option the values '$want', the completion offers '$offered': change its case on \$prev in resources/completion/kalmeto"
  done < <(valued_options_of_help "$help")
else
  echo "note: bash-completion is not installed, the completion's options are not compared"
fi

[ $failed -eq 0 ] && echo "manual pages: ok"
exit $failed
