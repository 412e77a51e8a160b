#!/usr/bin/env bash
# The manual page: groff and man render it without warnings, it has the
# sections a manual page is read for, and its options with their values, its
# exit statuses and the bash completion's options are those of --help.
# Usage: manual.sh PROGRAM SOURCE_DIR
set -u
program=$1 source_dir=$2
build=$(cd "$(dirname "$program")" && pwd)
page=$build/kalmeto.1
for tool in groff man; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -f "$page" ] || { echo "FAIL: no manual page at $page"; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 143' TERM INT HUP
failed=0
fail() { echo "FAIL: $*"; failed=1; }

out=$(groff -man -ww -z "$page" 2>&1)
[ -z "$out" ] || fail "groff -man -ww -z warns: $out"
out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >"$tmp/page.txt")
[ -z "$out" ] || fail "man -l warns: $out"
gzip -dc "$build/kalmeto.1.gz" | cmp -s - "$page" || fail "kalmeto.1.gz is not the page kalmeto.1"

for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" EXAMPLES; do
  grep -qx "\.SH \"\?$section\"\?" "$page" || fail "the manual page has no section $section"
done
version=$(QT_QPA_PLATFORM=offscreen "$program" --version | head -n 1)
grep -q "^\.TH KALMETO 1 \"[0-9-]*\" \"$version\"" "$page" || fail "the page's title line does not name $version"

# Where --help's text is written, for the messages.
usage_file=$(grep -rlE --include='*.cpp' 'char ?\* ?UsageText\(\)' "$source_dir/core" "$source_dir/gui" 2>/dev/null | head -n 1)
usage_file=${usage_file#"$source_dir/"}
usage_at="UsageText() in ${usage_file:-the sources}"

# The options --help names anywhere in its text, "--" alone included.
help=$(QT_QPA_PLATFORM=offscreen "$program" --help) || { echo "FAIL: --help failed"; exit 1; }
help_options=$(tr ' \t[]|' '\n' <<<"$help" | grep -E -x -e '--([a-z0-9][a-z0-9-]*)?' | LC_ALL=C sort -u)
[ -n "$help_options" ] || { echo "FAIL: no options found in --help: $help"; exit 1; }

# The options the page's OPTIONS section describes: the first word after each .TP.
page_options=$(awk '
  /^\.SH / { in_options = ($0 == ".SH OPTIONS"); next }
  in_options && /^\.TP/ { tag = 1; next }
  in_options && tag { tag = 0; sub(/^\.[A-Z]+ /, ""); gsub(/"/, ""); gsub(/\\-/, "-"); print $1 }
' "$page" | LC_ALL=C sort -u)

# The options the completion offers after "-".
completion=$source_dir/resources/completion/kalmeto
framework=/usr/share/bash-completion/bash_completion
completion_options=
if [ -f "$framework" ]; then
  completion_options=$(bash --norc --noprofile -c '
    source "$1" && source "$2" || exit 1
    COMP_WORDS=(kalmeto -) COMP_CWORD=1 COMP_LINE="kalmeto -" COMP_POINT=9 COMPREPLY=()
    _kalmeto kalmeto - kalmeto
    printf "%s\n" "${COMPREPLY[@]}"' completion "$framework" "$completion" | LC_ALL=C sort -u)
else
  echo "note: bash-completion is not installed, the completion's options are not compared"
fi

while read -r option; do
  [ -n "$option" ] || continue
  grep -qx -e "$option" <<<"$page_options" \
    || fail "--help names $option, the manual page does not: add it to the OPTIONS section of resources/man/kalmeto.1.in (.TP, then .B or .BI with the option)"
  # "--" alone ends the options: nothing to complete.
  if [ -n "$completion_options" ] && [ "$option" != -- ] && ! grep -qx -e "$option" <<<"$completion_options"; then
    fail "--help names $option, the bash completion does not: add it to the option list of resources/completion/kalmeto (and its values to the case on \$prev)"
  fi
done <<<"$help_options"
while read -r option; do
  [ -n "$option" ] || continue
  grep -qx -e "$option" <<<"$help_options" \
    || fail "the manual page describes $option, --help does not: add it to $usage_at, or take it out of resources/man/kalmeto.1.in"
done <<<"$page_options"
if [ -n "$completion_options" ]; then
  while read -r option; do
    [ -n "$option" ] || continue
    grep -qx -e "$option" <<<"$help_options" \
      || fail "the bash completion offers $option, --help does not: add it to $usage_at, or take it out of resources/completion/kalmeto"
  done <<<"$completion_options"
fi

# An option whose value is one of a few ("--format json|text|csv"): the page
# and the completion offer the same values.
while read -r option values; do
  [ -n "$option" ] || continue
  want=$(tr '|' '\n' <<<"$values" | LC_ALL=C sort | paste -sd ' ' -)
  page_values=$(awk -v opt="$option" '
    /^\.SH / { in_options = ($0 == ".SH OPTIONS"); next }
    in_options && /^\.TP/ { tag = 1; next }
    in_options && tag { tag = 0; line = $0; sub(/^\.[A-Z]+ /, "", line); gsub(/\\-/, "-", line)
                        gsub(/\\f[RPBI]/, "", line); gsub(/"/, "", line); split(line, w, " ")
                        if (w[1] == opt) print w[2] }
  ' "$page" | tr '|' '\n' | LC_ALL=C sort | paste -sd ' ' -)
  [ "$page_values" = "$want" ] \
    || fail "--help gives $option the values '$want', the manual page '$page_values': change its .BI line in resources/man/kalmeto.1.in"
  if [ -f "$framework" ]; then
    offered=$(bash --norc --noprofile -c '
      source "$1" && source "$2" || exit 1
      COMP_WORDS=(kalmeto "$3" "") COMP_CWORD=2 COMP_LINE="kalmeto $3 " COMP_POINT=${#COMP_LINE} COMPREPLY=()
      _kalmeto kalmeto "" "$3"
      printf "%s\n" "${COMPREPLY[@]}"' completion "$framework" "$completion" "$option" | LC_ALL=C sort | paste -sd ' ' -)
    [ "$offered" = "$want" ] \
      || fail "--help gives $option the values '$want', the completion offers '$offered': change its case on \$prev in resources/completion/kalmeto"
  fi
done < <(sed 's/ | /|/g' <<<"$help" | grep -oE -- '--[a-z0-9-]+ [^] []*\|[^] []*' | sort -u)

# The exit statuses --help lists ("Коды завершения: 0 ..., 1 ...") are the page's.
help_codes=$(grep -o 'Коды завершения:.*' <<<"$help" | grep -oE '(^|[:,] )[0-9]+' | grep -oE '[0-9]+' | sort -u)
page_codes=$(awk '
  /^\.SH / { in_status = ($0 == ".SH \"EXIT STATUS\"" || $0 == ".SH EXIT STATUS"); next }
  in_status && /^\.TP/ { tag = 1; next }
  in_status && tag { tag = 0; sub(/^\.B /, ""); print $1 }
' "$page" | sort -u)
[ "$help_codes" = "$page_codes" ] \
  || fail "exit statuses: --help lists $(echo $help_codes), the manual page's EXIT STATUS $(echo $page_codes)"

[ $failed -eq 0 ] && echo "manual page: ok"
exit $failed
