#!/usr/bin/env python3
"""Every text of the program that is translated so far has its English form.

The catalogue: lupdate collects the marked texts of the code into a copy of
translations/kalmeto_en.ts; a text without its translation there (a new one,
or one left unfinished) fails, and so does a translation whose text is no
longer in the code. Outside Qt: every translatable key of the desktop entry
and of the AppStream metadata has its Russian and its English form.

usage: complete.py LUPDATE SOURCE_DIR [LUPDATE_OPTION...]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

lupdate, source_dir, options = sys.argv[1], sys.argv[2], sys.argv[3:]
problems = []


def short(text):
    first = text.splitlines()[0] if text else ""
    return first if len(first) < 70 else first[:67] + "..."


def catalogue():
    sources = [os.path.join(source_dir, "main.cpp")]
    for folder in ("core", "gui"):
        for root, _, files in os.walk(os.path.join(source_dir, folder)):
            sources += [os.path.join(root, f) for f in files if f.endswith((".cpp", ".h"))]
    work = tempfile.mkdtemp(prefix="kalmeto-translations-")
    try:
        ts = os.path.join(work, "kalmeto_en.ts")
        shutil.copyfile(os.path.join(source_dir, "translations", "kalmeto_en.ts"), ts)
        listing = os.path.join(work, "sources.lst")
        with open(listing, "w", encoding="utf-8") as f:
            f.write("\n".join(sorted(sources)) + "\n")
        run = subprocess.run([lupdate, *options, "@" + listing, "-ts", ts], capture_output=True, text=True)
        if run.returncode != 0:
            problems.append("lupdate failed: " + run.stderr + run.stdout)
            return
        root = ET.parse(ts).getroot()
    finally:
        shutil.rmtree(work)
    count = 0
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            translation = message.find("translation")
            kind = translation.get("type") if translation is not None else "unfinished"
            text = (translation.text or "") if translation is not None else ""
            count += 1
            if kind in ("vanished", "obsolete"):
                problems.append(f"{name}: '{short(source)}' is in the catalogue but no longer in the code")
            elif kind == "unfinished" or not text.strip():
                problems.append(f"{name}: '{short(source)}' has no English form in translations/kalmeto_en.ts")
    if count == 0:
        problems.append("the catalogue holds no text at all")


def desktop_entry():
    path = os.path.join(source_dir, "resources", "desktop", "ru.kalmeto.Kalmeto.desktop")
    group, keys = None, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = line
            elif "=" in line:
                key, value = line.split("=", 1)
                keys[(group, key)] = value
    for (group, key), value in keys.items():
        if key in ("GenericName", "Comment", "Keywords") or (key == "Name" and value != "Kalmeto"):
            if (group, key + "[ru]") not in keys:
                problems.append(f"desktop entry {group} {key} has no Russian form {key}[ru]")
            if not re.fullmatch(r"[\x20-\x7e]*", value):
                problems.append(f"desktop entry {group} {key} is not English: {value}")


def metainfo():
    path = os.path.join(source_dir, "resources", "desktop", "ru.kalmeto.Kalmeto.metainfo.xml.in")
    root = ET.parse(path).getroot()
    lang = "{http://www.w3.org/XML/1998/namespace}lang"
    for tag in ("summary", "description/p", "keywords/keyword"):
        english = [e for e in root.findall(tag) if e.get(lang) is None]
        russian = [e for e in root.findall(tag) if e.get(lang) == "ru"]
        if not english or len(english) != len(russian):
            problems.append(f"metadata {tag}: {len(english)} in English, {len(russian)} in Russian")


catalogue()
desktop_entry()
metainfo()
for p in problems:
    print("FAIL: " + p)
if not problems:
    print("translations: complete")
sys.exit(1 if problems else 0)
