#!/usr/bin/env bash
# The built program's --report on the shipped demos: valid JSON with the
# picture's parts, a readable text and CSV; a damaged file gives status 2.
set -euo pipefail
program=$1
source_dir=$2
command -v python3 >/dev/null || exit 77
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 143' TERM INT HUP

for n in 1 2; do
  demo="$source_dir/data/Demos/Demo$n.biz"
  "$program" --report "$demo" --format json --decimal-separator , >"$tmp/r.json" 2>"$tmp/err"
  [ ! -s "$tmp/err" ] || { cat "$tmp/err"; exit 1; }
  python3 - "$tmp/r.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
assert d["format_version"] == 3 and d["calculation_error"] is False
assert len(d["calendar"]) == 5 and all(len(r) == 2 for r in d["calendar"])
assert len(d["pages"]) == 11
for p in d["pages"]:
    assert p["rows"] and all(len(r) == 6 for r in p["rows"]), p["tab"]
    assert len(p["totals"]) == 3
assert len(d["profit_table"]) == 4 and all(len(r) == 10 for r in d["profit_table"])
assert len(d["cost_summary"]) == 12 and all(len(r) == 10 for r in d["cost_summary"])
assert len(d["product_table"]) == 3
assert len(d["payback"]["table"]) == 3
net = float(d["profit_table"][3][2].replace(",", "."))
assert net > 0, net
assert d["categories"] and d["diagram"]["slices"]
for s in d["diagram"]["slices"]:
    assert s["color"].startswith("#") and len(s["color"]) == 7
PY
  "$program" --report "$demo" >"$tmp/r.txt"
  grep -q "Чистая прибыль" "$tmp/r.txt"
  "$program" --report "$demo" --format csv >"$tmp/r.csv"
  python3 -c "import csv,sys; rows=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline=''))); assert len(rows) > 50" "$tmp/r.csv"
done

head -c 1000 "$source_dir/data/Demos/Demo1.biz" >"$tmp/cut.biz"
set +e
"$program" --report "$tmp/cut.biz" >"$tmp/out" 2>"$tmp/err"
status=$?
set -e
[ "$status" -eq 2 ] || { echo "status $status"; exit 1; }
[ ! -s "$tmp/out" ]
grep -q "файл повреждён" "$tmp/err"
