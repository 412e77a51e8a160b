#!/usr/bin/env bash
# The window's export under a Russian locale, with the keyboard: the program
# runs with LANG and LC_ALL ru_RU.UTF-8 (its start takes the user's locale),
# Demo1 open, Файл > Экспорт > Таблица Excel writes the workbook the dialog
# proposes; its numbers have a full stop, as a spreadsheet reads them, and
# are those of the headless export of the same project (a screenshot of the
# export dialog is kept).
# usage: export_russian_locale.sh PROGRAM SOURCE_DIR    (exit 77: no X server to run in)
set -u
program=$1
session_name=export_russian_locale
press_pause=0.15
source "$(dirname "$0")/lib/session.sh" import python3
locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8' ||
    fail "the locale ru_RU.UTF-8 is not generated (scripts/install-deps --tests)"
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
project="$work/projects/Demo1.biz"
cp "$build_dir/Demos/Demo1.biz" "$project"
book="$work/projects/Demo1.xlsx"

start_program Escape '^Demo1 — Kalmeto$' "$project"
for _ in 1 2 3; do
    open_file_menu "$main" || fail "the Файл menu did not open"
    press "$main" Cyrillic_e Cyrillic_te
    dialog=$(wait_window '^Экспорт$' 5) && break
    press "$main" Escape Escape Escape
done
[ -n "${dialog:-}" ] || fail "Файл > Экспорт > Таблица Excel did not open the export dialog"
sleep 0.5
import -window root "$out_dir/export_dialog.png" || fail "no screenshot of the export dialog"
press "$dialog" Return
for _ in $(seq 100); do [ -s "$book" ] && break; sleep 0.1; done
[ -s "$book" ] || fail "the window wrote no workbook"
sleep 0.5
cp "$book" "$out_dir/window.xlsx"
quit_from_file_menu "$main" "$app_pid" || fail "the program did not end"
app_pid=

"$kalmeto" --report "$project" --format xlsx --output "$work/headless.xlsx" || fail "the headless export failed"
python3 - "$book" "$work/headless.xlsx" <<'PY' || fail "the window's workbook holds numbers a spreadsheet cannot read"
import re, sys, zipfile
def values(path):
    found = []
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            if not name.endswith(".xml"):
                continue
            xml = z.read(name).decode("utf-8")
            bad = re.findall(r'="[-+]?[0-9]*,[0-9]+"', xml)
            assert not bad, f"{path}: {name}: {bad[:3]}"
            for attributes, v in re.findall(r"<c( [^>]*)>(?:<f>[^<]*</f>)?<v>([^<]*)</v>", xml):
                if ' t="str"' in attributes:
                    continue  # a formula's cached text
                assert re.fullmatch(r"-?[0-9]+(\.[0-9]+)?(E[-+][0-9]+)?", v), f"{path}: {name}: <v>{v}</v>"
                found.append((name, v))
    return found
window = values(sys.argv[1])
assert any("." in v for _, v in window), "no fraction in the window's workbook"
assert window == values(sys.argv[2]), "the window's workbook holds other numbers than the headless one"
print(f"{len(window)} numbers, all with a full stop")
PY
# A spreadsheet reader takes it (Debian's openpyxl, where it is installed), with
# the figures of the headless book.
python=python3
$python -c "import openpyxl" 2>/dev/null || python=/usr/bin/python3
if $python -c "import openpyxl" 2>/dev/null; then
    $python - "$book" "$work/headless.xlsx" <<'PY' || fail "openpyxl does not read the window's workbook as the headless one"
import sys
import openpyxl
def cells(path):
    book = openpyxl.load_workbook(path, data_only=True)
    return [[c.value for c in row] for sheet in book.worksheets for row in sheet.iter_rows()]
window = cells(sys.argv[1])
assert window == cells(sys.argv[2])
book = openpyxl.load_workbook(sys.argv[1], data_only=True)
sheet, ref = next(book.defined_names["Точка_безубыточности"].destinations)
value = book[sheet][ref.replace("$", "")].value
assert value == 1386.2039, value
print("openpyxl reads it: break-even", value)
PY
fi
