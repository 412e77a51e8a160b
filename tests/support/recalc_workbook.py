#!/usr/bin/env python3
# Recalculates workbooks with LibreOffice Calc headless and compares every
# formula cell's recalculated value with the value the program stored in it.
#   recalc_workbook.py OUT_DIR BOOK.xlsx...      prints one line per book, status 1 on a difference
#   recalc_workbook.py --set NAME=VALUE ...   changes a defined name's cell first
# With --read NAME the recalculated value of that defined name is printed (with or without --set).
import argparse, os, shutil, subprocess, sys, tempfile
import openpyxl

XCU = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="ODFRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
"""


def recalculate(books, out_dir):
    """LibreOffice opens each book (recalculating it, as the profile asks) and saves it again."""
    profile = tempfile.mkdtemp(prefix="lo-profile-", dir=os.environ.get("TMPDIR"))
    try:
        user = os.path.join(profile, "user")
        os.makedirs(user)
        with open(os.path.join(user, "registrymodifications.xcu"), "w", encoding="utf-8") as f:
            f.write(XCU)
        soffice = shutil.which("soffice") or shutil.which("libreoffice")
        if not soffice:
            sys.exit("LibreOffice (soffice) is not installed")
        cmd = [soffice, "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
               "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", out_dir] + books
        env = dict(os.environ, HOME=profile)
        env.pop("DISPLAY", None)
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, timeout=600)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    return [os.path.join(out_dir, os.path.basename(b)) for b in books]


def name_cell(book, name):
    dn = book.defined_names[name]
    sheet, ref = next(dn.destinations)
    return book[sheet][ref.replace("$", "")]


def read(book, name):
    """A defined name's value (None for an empty cell or text); NAME> the value of the cell right of it;
    SHEET!A1 a cell's."""
    if "!" in name:  # SHEET!A1: a cell
        sheet, ref = name.split("!", 1)
        return book[sheet][ref].value
    beside = name.endswith(">")
    name = name.rstrip(">")
    try:
        cell = name_cell(book, name)
    except KeyError:
        return "no such name"
    return cell.offset(column=1).value if beside else cell.value


def same(a, b):
    if isinstance(b, str) or isinstance(a, str) or a is None or b is None:
        return (a or "") == (b or "")
    return abs(a - b) <= 0.0001 or abs(a - b) <= 1e-9 * abs(b)


def compare(original, recalculated):
    formulas = openpyxl.load_workbook(original)
    cached = openpyxl.load_workbook(original, data_only=True)
    fresh = openpyxl.load_workbook(recalculated, data_only=True)
    wrong, count = [], 0
    for sheet in formulas.worksheets:
        for row in sheet.iter_rows():
            for cell in row:
                if cell.data_type != "f":
                    continue
                count += 1
                want = cached[sheet.title][cell.coordinate].value
                got = fresh[sheet.title][cell.coordinate].value
                if isinstance(got, str) and got.startswith("#") or not same(got, want):
                    wrong.append(f"{sheet.title}!{cell.coordinate} {cell.value}: program {want!r}, LibreOffice {got!r}")
    return count, wrong


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out_dir")
    ap.add_argument("books", nargs="+")
    ap.add_argument("--set", action="append", default=[], help="NAME=VALUE: a defined name's cell changed first")
    ap.add_argument("--read", action="append", default=[],
                    help="a defined name whose recalculated value is printed (NAME>: the cell right of it)")
    args = ap.parse_args()
    if args.set or args.read:
        changed = []
        for b in args.books:
            book = openpyxl.load_workbook(b)
            for s in args.set:
                name, value = s.split("=", 1)
                name_cell(book, name).value = float(value)
            path = os.path.join(args.out_dir, "changed-" + os.path.basename(b))
            book.save(path)
            changed.append(path)
        sub = os.path.join(args.out_dir, "recalculated")
        os.makedirs(sub, exist_ok=True)
        for path in recalculate(changed, sub):
            book = openpyxl.load_workbook(path, data_only=True)
            print(f"sheets={book.sheetnames!r}")
            for n in args.read:
                print(f"{n}={read(book, n)!r}")
        return 0
    sub = os.path.join(args.out_dir, "recalculated")
    os.makedirs(sub, exist_ok=True)
    status = 0
    for original, fresh in zip(args.books, recalculate(args.books, sub)):
        count, wrong = compare(original, fresh)
        print(f"{os.path.basename(original)}: {count} formulas, {len(wrong)} differ")
        for w in wrong[:40]:
            print("  " + w)
        if wrong or count == 0:
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
