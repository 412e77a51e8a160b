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
  python3 - "$tmp/r.json" "$tmp/r.txt" "$pages" "$n" <<'PY'
# The printed report writes figures as an accountant does: digit groups,
# the decimal comma, money with two decimals (half away from zero), a
# per-unit amount with four where two would change it by more than a
# thousandth, percentages with two, quantities with their own decimals.
# The expected texts are worked out here from the JSON report's figures.
import json, re, sys
from decimal import Decimal, ROUND_HALF_EVEN
d = json.load(open(sys.argv[1], encoding="utf-8"))
text = open(sys.argv[2], encoding="utf-8").read().replace("\xa0", " ")
pages = text.split("\f")
count = int(sys.argv[3])
demo = int(sys.argv[4])

def units(t):
    return int((Decimal(t.strip().replace(",", ".")) * 10000).to_integral_value(ROUND_HALF_EVEN))
def written(u, decimals):
    m = abs(u)
    scale = 100 if decimals == 2 else 10000
    if decimals == 2:
        m = (m + 50) // 100
    whole = f"{m // scale:,}".replace(",", " ")
    return ("-" if u < 0 and m else "") + whole + "," + str(m % scale).zfill(decimals)
def numeric(t):
    return re.fullmatch(r"-?\d+([.,]\d+)?", t.strip()) is not None
def money(t):
    return written(units(t), 2) if numeric(t) else t
def per_unit(t):
    if not numeric(t):
        return t
    u = units(t)
    r = abs(u) % 100
    return written(u, 4 if min(r, 100 - r) * 1000 > abs(u) else 2)
def percent(t):
    t = t.strip()
    sign = t.endswith("%")
    t = t.rstrip("%").strip()
    return written(units(t), 2) + (" %" if sign else "")
def quantity(t):
    t = t.strip()
    if not numeric(t):
        return t
    whole, _, fraction = t.replace(".", ",").partition(",")
    neg = whole.startswith("-")
    whole = f"{int(whole.lstrip('-')):,}".replace(",", " ")
    return ("-" if neg else "") + whole + ("," + fraction if fraction else "")

def has(figure, where):
    if not figure:
        return
    pattern = r"(?<![\d,])(?<!\d )" + re.escape(figure) + r"(?![\d])"
    assert re.search(pattern, text), f"{where}: {figure!r} is not in the PDF"

# A few by hand, as a reader checks them.
by_hand = {
    1: ["17 220 154,77", "786 145,23", "3 646 500,00", "1 386,2039", "95,63 %", "4,37 %", "46,48", "13,88",
        "0,4042", "0,0840", "48,00", "10 640 452,29", "-2 416 545,30", "33,39 %", "Сумма: 13,47"],
    2: ["6 290 032,26", "732 462,03", "930 960,00", "48,3979", "89,57 %", "2 150,00", "1 207,44"],
}
for figure in by_hand[demo]:
    has(figure, "by hand")

period = [None, percent] + [money] * 7 + [per_unit]
for table, name in ((d["profit_table"], "profit table"), (d["cost_summary"], "cost summary")):
    for r in table[1:]:
        for c, cell in enumerate(r[1:], start=1):
            if cell:
                has(period[c](cell), f"{name} {r[0]}")
for c, cell in enumerate(d["product_table"][1][2:], start=2):
    has(quantity(cell), "units per period")
for c, cell in enumerate(d["product_table"][2][2:], start=2):
    has(per_unit(cell) if c == 9 else money(cell), "batch value per period")
has(quantity(d["break_even"]["value"]), "break-even")
has(money(d["payback"]["investments"]) + " руб.", "payback")
has(money(d["payback"]["annual_profit"]) + " руб.", "payback")
for label, value in d["payback"]["table"]:
    has(quantity(value), "payback " + label)
has(per_unit(d["product"]["price"]) + " руб.", "price")
# Every cost row, on its page's table: the price per unit, the quantity,
# the cost (per unit on the unit page, a percentage on the last two).
for i, p in enumerate(d["pages"]):
    cost = percent if i >= 9 else per_unit if i == 1 else money
    price = percent if i >= 9 else per_unit
    for row in p["rows"]:
        if row[1]: has(price(row[1]), p["tab"] + " price " + row[0])
        if row[2]: has(quantity(row[2]), p["tab"] + " quantity " + row[0])
        if row[3]: has(cost(row[3]), p["tab"] + " row " + row[0])
    if any(r[3] for r in p["rows"]):
        has("всего: " + cost(p["totals"][2]), p["tab"] + " total")
a = d["analysis"]
has(per_unit(a["margin_per_unit"]), "margin")
has(money(a["fixed_costs_per_year"]) + " руб.", "fixed costs")
has(quantity(a["units_per_year"]), "units")
has(percent(a["margin_of_safety"]["percent"]), "margin of safety")
has(quantity(a["margin_of_safety"]["units"]), "margin of safety")
has(money(a["margin_of_safety"]["revenue_per_year"]) + " руб.", "margin of safety")
has(percent(a["operating_leverage"]), "leverage")
has(per_unit(a["minimum_price"]), "minimum price")
for s in a["sensitivity"]:
    where = f"sensitivity {s['factor']} {s['change_percent']}"
    has(money(s["annual_profit"]), where)
    has(money(s["net_profit"]), where)
    has(quantity(s["break_even"]), where)
    if numeric(s["payback"][0]):
        has(f"{quantity(s['payback'][0])} г. {quantity(s['payback'][1])} мес. {percent(s['payback'][2])} дн.", where)
# No figure of the program's own form is left: four decimals only where a
# per-unit amount needs them, never a long run of digits without groups.
for line in text.splitlines():
    assert not re.search(r"\d{5}", line.replace("2024", "")), f"ungrouped figure: {line.strip()!r}"

assert d["product"]["name"] in text
for title in ("Содержание", "Основные показатели", "Исходные данные", "Результаты", "Анализ", "Чувствительность",
              "Влияние факторов на годовую прибыль", "График безубыточности", "Затраты по категориям"):
    assert title in text, title
# The meanings under the key indicators.
assert "Столько единиц нужно продавать" in pages[0] and "разовые вложения" in pages[0]
# The contents: each section with the page it starts on, and each page's
# header line names the project.
for m in re.finditer(r"^\s*\d+\. (\S.*?)\s*\.*\s+(\d+)$", pages[0], re.M):
    title, page = m.group(1).strip(" ."), int(m.group(2))
    assert title in pages[page - 1], f"{title} is not on page {page}"
for i in range(count):
    assert f"стр. {i + 1} из {count}" in pages[i], f"the footer of page {i + 1}"
    if i > 0:
        assert pages[i].lstrip().startswith(f"Demo{demo}"), f"the header of page {i + 1}"
# The categories' table beside the pie: each name with its share.
for s in d["diagram"]["slices"]:
    name, share = s["label"].strip().rsplit(" ", 1)
    has(percent(share), "category " + name)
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
