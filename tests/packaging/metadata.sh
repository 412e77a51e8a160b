#!/usr/bin/env bash
# The metadata software centres and desktops read: the AppStream file and the
# desktop entry pass their validators and agree with each other, with the MIME
# type, the licence and the program's version.
# Usage: metadata.sh PROGRAM SOURCE_DIR
set -u
program=$1 source_dir=$2
build=$(cd "$(dirname "$program")" && pwd)
id=ru.kalmeto.Kalmeto
metainfo=$build/$id.metainfo.xml
desktop=$source_dir/resources/desktop/$id.desktop
for tool in appstreamcli desktop-file-validate xmllint; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 143' TERM INT HUP
failed=0
fail() { echo "FAIL: $*"; failed=1; }

[ -f "$metainfo" ] || { echo "FAIL: no $metainfo"; exit 1; }
[ -f "$desktop" ] || { echo "FAIL: no $desktop"; exit 1; }

# The validator reads the file name for the id: a copy under its own name.
cp "$metainfo" "$tmp/$id.metainfo.xml"
out=$(appstreamcli validate --no-net --explain "$tmp/$id.metainfo.xml" 2>&1) \
  || fail "appstreamcli validate --no-net: $out"
out=$(desktop-file-validate "$desktop" 2>&1)
[ $? -eq 0 ] && [ -z "$out" ] || fail "desktop-file-validate: $out"

x() { xmllint --xpath "$1" "$metainfo" 2>/dev/null; }
[ "$(x 'string(/component/id)')" = "$id" ] || fail "the AppStream id is '$(x 'string(/component/id)')', not $id"
[ "$(x 'string(/component/launchable[@type="desktop-id"])')" = "$id.desktop" ] \
  || fail "the launchable is not $id.desktop"
for lang in en ru; do
  if [ $lang = en ]; then sel='not(@xml:lang)'; else sel='@xml:lang="ru"'; fi
  [ -n "$(x "string(/component/summary[$sel])")" ] || fail "no $lang summary"
  [ "$(x "count(/component/description/p[$sel])")" -ge 1 ] || fail "no $lang description"
done

mime=$(x 'string(/component/provides/mediatype)')
[ "$mime" = application/x-kalmeto-project ] || fail "the metadata provides '$mime'"
grep -qx "MimeType=$mime;" "$desktop" || fail "the desktop entry does not open $mime"
grep -q "type=\"$mime\"" "$source_dir/resources/desktop/kalmeto-mime.xml" \
  || fail "the MIME package does not define $mime"

version=$(QT_QPA_PLATFORM=offscreen "$program" --version | head -n 1)
[ "kalmeto $(x 'string(/component/releases/release[1]/@version)')" = "$version" ] \
  || fail "the newest release is not the program's $version"
date=$(x 'string(/component/releases/release[1]/@date)')
for page in kalmeto.1 kalmeto.ru.1; do
  grep -q "^\.TH KALMETO 1 \"$date\"" "$build/$page" || fail "the manual page $page is not dated $date, the release"
done
[ -n "$(x 'string(/component/content_rating/@type)')" ] || fail "no content rating"

# The licence, as the sources' LICENSE and the package's copyright file state it.
[ "$(x 'string(/component/project_license)')" = GPL-3.0-or-later ] \
  || fail "the project licence is '$(x 'string(/component/project_license)')', not GPL-3.0-or-later"
grep -q '^ *Version 3, 29 June 2007$' "$source_dir/LICENSE" || fail "LICENSE is not the GPL version 3"

# The metadata takes a screenshot only by a web address, and none is
# published yet: it names none (the picture ships beside the program).
[ "$(x 'count(//screenshot)')" = 0 ] || fail "the metadata names a screenshot: $(x 'string(//screenshot/image)')"

[ $failed -eq 0 ] && echo "metadata: ok"
exit $failed
