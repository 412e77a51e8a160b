#!/usr/bin/env bash
# The built program's --report as a PDF and as a workbook: the PDF of each demo
# holds the figures of its JSON report, the workbook stores them as numbers
# with formulas for the page totals; a file that cannot be written gives
# status 3 and leaves what was there.
set -euo pipefail
program=$1
source_dir=$2
for tool in python3 pdftotext pdfinfo pdffonts; do command -v $tool >/dev/null || exit 77; done
# The workbook is read with Debian's python3-openpyxl, which another python3
# first on the path may not see.
python=python3
$python -c "import openpyxl" 2>/dev/null || python=/usr/bin/python3
$python -c "import openpyxl" 2>/dev/null || exit 77
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 143' TERM INT HUP
export QT_QPA_PLATFORM=  # the program picks the offscreen platform itself
unset DISPLAY WAYLAND_DISPLAY

for n in 1 2; do
  demo="$source_dir/data/Demos/Demo$n.biz"
  "$program" --report "$demo" --format json --decimal-separator , >"$tmp/r.json"
  "$program" --report "$demo" --format pdf --decimal-separator , --output "$tmp/r.pdf" 2>"$tmp/err"
  pdftotext -layout "$tmp/r.pdf" "$tmp/r.txt"
  pages=$(pdfinfo "$tmp/r.pdf" | awk '/^Pages:/ {print $2}')
  pdffonts "$tmp/r.pdf" | awk 'NR > 2 && $(NF-4) != "yes" {print "font not embedded: " $0; bad=1} END {exit bad}'
  python3 - "$tmp/r.json" "$tmp/r.txt" "$pages" <<'PY'
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
text = open(sys.argv[2], encoding="utf-8").read()
pages = text.split("\f")
count = int(sys.argv[3])
words = set(text.split())
def has(figure, where):
    assert figure in words, f"{where}: {figure!r} is not in the PDF"
for r in d["profit_table"][1:]:
    for cell in r[1:]:
        if cell: has(cell, "profit table")
has(d["break_even"]["value"], "break-even")
has(d["payback"]["investments"], "payback")
has(d["payback"]["annual_profit"], "payback")
for label, value in d["payback"]["table"]:
    has(value, "payback " + label)
# Every cost row, on its page's table, in the order of the page.
for p in d["pages"]:
    for row in p["rows"]:
        if row[3]: has(row[3], p["tab"] + " row " + row[0])
    if any(r[3] for r in p["rows"]):
        has(p["totals"][2], p["tab"] + " total")
assert d["product"]["name"] in text
assert "Исходные данные" in pages[0] and "Результаты" in text and "Затраты по категориям" in text
for i in range(count):
    assert f"стр. {i + 1} из {count}" in pages[i], f"the footer of page {i + 1}"
# The categories' table beside the pie: each name with its share.
for s in d["diagram"]["slices"]:
    name, share = s["label"].strip().rsplit(" ", 1)
    has(share, "category " + name)
    assert name in text, name
PY
done

# The workbook of Demo1: numbers as numbers, equal to the report's figures,
# the page totals as formulas over the page's costs.
demo="$source_dir/data/Demos/Demo1.biz"
"$program" --report "$demo" --format json --decimal-separator , >"$tmp/r.json"
"$program" --report "$demo" --format xlsx --decimal-separator , --output "$tmp/r.xlsx"
$python - "$tmp/r.json" "$tmp/r.xlsx" <<'PY'
import json, re, sys
import openpyxl
d = json.load(open(sys.argv[1], encoding="utf-8"))
book = openpyxl.load_workbook(sys.argv[2])
cached = openpyxl.load_workbook(sys.argv[2], data_only=True)
assert book.sheetnames == ["Итоги", "Затраты", "Прибыль по периодам", "Затраты по периодам", "Категории"], book.sheetnames
def num(text):
    t = text.replace(" ", "").replace("\xa0", "").replace(",", ".")
    return float(t[:-1]) / 100 if t.endswith("%") else float(t)
def same(a, b):
    return abs(a - b) <= 1e-9 * max(1.0, abs(b))

costs = book["Затраты"]
assert costs.freeze_panes == "A2", costs.freeze_panes
assert all(c.font.b for c in costs[1] if c.value)
rows = list(costs.iter_rows(min_row=2))
i = 0
for p in d["pages"]:
    shown = [r for r in p["rows"] if any(r[1:])]
    if not shown:
        continue
    first = rows[i][0].row
    for r in shown:
        cells = rows[i]
        assert cells[0].value == p["tab"], (cells[0].value, p["tab"])
        for col in (2, 3, 4):  # price, quantity, cost
            if r[col - 1]:
                v = cells[col].value
                assert isinstance(v, (int, float)), (p["tab"], r, v)
                assert same(v, num(r[col - 1])), (p["tab"], r, v)
        assert (cells[5].value or "") == r[4] and (cells[6].value or "") == r[5]
        i += 1
    last = rows[i - 1][0].row
    total_row, share_row, all_row = rows[i], rows[i + 1], rows[i + 2]
    formula = total_row[4].value
    assert formula == f"=SUM(E{first}:E{last})", formula
    # The formula worked out over the sheet's own cells gives the page's sum.
    m = re.fullmatch(r"=SUM\(E(\d+):E(\d+)\)", formula)
    total = sum(costs[f"E{k}"].value or 0 for k in range(int(m.group(1)), int(m.group(2)) + 1))
    assert same(round(total, 4), num(p["totals"][0])), (p["tab"], total, p["totals"][0])
    c = cached["Затраты"]
    assert same(c.cell(total_row[4].row, 5).value, num(p["totals"][0]))
    assert same(c.cell(share_row[4].row, 5).value, num(p["totals"][1] or "0"))
    assert same(c.cell(all_row[4].row, 5).value, num(p["totals"][2]))
    if p["unforeseen_enabled"]:
        assert same(round(total * share_row[2].value, 4), num(p["totals"][1])), p["tab"]
    assert all_row[4].value == f"=E{total_row[4].row}+E{share_row[4].row}", all_row[4].value
    i += 4

profit = book["Прибыль по периодам"]
for r, row in enumerate(d["profit_table"][1:], start=2):
    for c, cell in enumerate(row[1:], start=2):
        v = profit.cell(r, c).value
        assert isinstance(v, (int, float)) and same(v, num(cell)), (r, c, v, cell)
summary = book["Итоги"]
values = {row[0].value: row[1].value for row in summary.iter_rows(min_row=2) if row[0].value}
assert same(values["Точка безубыточности"], num(d["break_even"]["value"]))
assert same(values["Разовые вложения"], num(d["payback"]["investments"]))
assert same(values["Годовая прибыль"], num(d["payback"]["annual_profit"]))
cats = book["Категории"]
assert [r[0].value for r in cats.iter_rows(min_row=2)] == [s.strip(" \xa0") for s in d["diagram"]["list"]]
for sheet in book.worksheets:
    assert sheet.freeze_panes, sheet.title
    assert all(sheet.column_dimensions[k].width >= 6 for k in sheet.column_dimensions), sheet.title
PY

# Refused and unwritable.
set +e
"$program" --report "$demo" --format pdf >"$tmp/out" 2>"$tmp/err"; status=$?
[ "$status" -eq 1 ] || { echo "pdf without --output: status $status"; exit 1; }
"$program" --report "$demo" --format xlsx >"$tmp/out" 2>"$tmp/err"; status=$?
[ "$status" -eq 1 ] || { echo "xlsx without --output: status $status"; exit 1; }
echo old >"$tmp/old.pdf"
head -c 1000 "$demo" >"$tmp/cut.biz"
"$program" --report "$tmp/cut.biz" --format pdf --output "$tmp/old.pdf" 2>"$tmp/err"; status=$?
[ "$status" -eq 2 ] || { echo "damaged project: status $status"; exit 1; }
echo plain >"$tmp/file"
for format in pdf xlsx json; do
  "$program" --report "$demo" --format $format --output "$tmp/file/r.$format" 2>"$tmp/err"; status=$?
  [ "$status" -eq 3 ] || { echo "$format into a file's folder: status $status"; exit 1; }
  grep -q "файл не записан" "$tmp/err"
done
mkdir "$tmp/folder.xlsx"
"$program" --report "$demo" --format xlsx --output "$tmp/folder.xlsx" 2>"$tmp/err"; status=$?
[ "$status" -eq 3 ] || { echo "xlsx over a folder: status $status"; exit 1; }
set -e
[ "$(cat "$tmp/old.pdf")" = old ]
[ "$(cat "$tmp/file")" = plain ]
[ -d "$tmp/folder.xlsx" ] && [ -z "$(ls -A "$tmp/folder.xlsx")" ]
# No temporary file is left beside the targets.
[ -z "$(ls -A "$tmp" | grep '\.tmp$')" ]

# --output for the text formats, replacing the old file.
echo old >"$tmp/r.csv"
"$program" --report "$demo" --format csv --output "$tmp/r.csv" >"$tmp/out"
[ ! -s "$tmp/out" ]
grep -q "Прибыль" "$tmp/r.csv"
