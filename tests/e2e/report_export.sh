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

# The workbook of Demo1: the inputs as numbers equal to the report's, every
# result a formula whose stored value is the report's figure (LibreOffice's
# recalculation of the same formulas is WorkbookRecalculation's test).
demo="$source_dir/data/Demos/Demo1.biz"
"$program" --report "$demo" --format json --decimal-separator , >"$tmp/r.json"
"$program" --report "$demo" --format xlsx --decimal-separator , --output "$tmp/r.xlsx"
$python - "$tmp/r.json" "$tmp/r.xlsx" <<'PY'
import json, sys
import openpyxl
d = json.load(open(sys.argv[1], encoding="utf-8"))
book = openpyxl.load_workbook(sys.argv[2])
cached = openpyxl.load_workbook(sys.argv[2], data_only=True)
assert book.sheetnames == ["Исходные данные", "Расчёт", "Категории", "Анализ"], book.sheetnames
def num(text):
    t = text.replace(" ", "").replace("\xa0", "").replace(",", ".")
    return float(t[:-1]) if t.endswith("%") else float(t)
def same(a, b):
    return abs(a - b) <= 1e-9 * max(1.0, abs(b))
def named(name, values=cached):
    sheet, ref = next(values.defined_names[name].destinations)
    return values[sheet][ref.replace("$", "")]

# Nothing hidden, protected or linked; no macros.
for sheet in book.worksheets:
    assert sheet.sheet_state == "visible" and not sheet.protection.sheet, sheet.title
assert not book._external_links
# The inputs: each cost of each page, as the report has it, with one fill.
inputs = book["Исходные данные"]
fill = named("Цена", book).fill.fgColor.rgb
assert named("Цена").value == num(d["product"]["price"])
for p in d["pages"]:
    key = p["tab"].replace(" ", "_")
    sheet, ref = next(book.defined_names["Стоимость_" + key].destinations)
    first, last = (ref.replace("$", "").split(":") + [ref.replace("$", "")])[:2]
    col = "".join(c for c in first if c.isalpha())
    costs = [inputs[f"{col}{r}"].value for r in range(int(first[len(col):]), int(last[len(col):]) + 1)]
    wanted = [num(r[3]) for r in p["rows"] if any(r[1:]) and r[3]]
    assert [c for c in costs if c is not None] == wanted, (p["tab"], costs[:5], wanted[:5])
    assert all(inputs[f"{col}{r}"].fill.fgColor.rgb == fill for r in range(int(first[len(col):]), int(last[len(col):]) + 1) if inputs[f"{col}{r}"].value is not None)
    total = named("Итог_" + key)
    assert book[total.parent.title][total.coordinate].value.startswith("=")
# The results are formulas with the report's figures.
for name, figure in (("Точка_безубыточности", d["break_even"]["value"]), ("Разовые_вложения", d["payback"]["investments"]),
                     ("Годовая_прибыль", d["payback"]["annual_profit"])):
    assert str(named(name, book).value).startswith("="), name
    assert same(named(name).value, num(figure)), (name, named(name).value, figure)
calc = cached["Расчёт"]
rows = {r[0].value: r for r in calc.iter_rows() if r[0].value}
for row in d["profit_table"][1:]:
    cells = rows[row[0]]
    for c, cell in enumerate(row[1:], start=1):
        v = cells[c].value
        assert (v in (None, "") and not cell) or same(v, num(cell)), (row[0], c, v, cell)
        assert str(book["Расчёт"][cells[c].coordinate].value).startswith("="), cells[c].coordinate
cats = cached["Категории"]
names = [r[0].value for r in cats.iter_rows(min_row=3)]
assert names == [s.strip(" \xa0") for s in d["diagram"]["list"]], names
for sheet in book.worksheets:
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
