#!/usr/bin/env python3
"""The lesson's translations, made with po4a from the PO files in po/:

  translations.py update --source DIR --work DIR
      makes po/lesson/lesson.pot and po/man/man.pot anew from the sources,
      and brings each language's PO files (po/LINGUAS) up to date with them,
      as po4a does: the one step that writes po/.
  translations.py translate --source DIR --work DIR --out DIR [--language L ...]
      makes each language's masters in OUT/L, from PO files brought up to
      date in WORK (po/ is left as it is); stops, naming the language and
      each entry, where one is not translated or is fuzzy: a text that has
      changed since its translation is not shipped half translated.
  translations.py check --source DIR
      msgfmt --check --statistics of each PO file.

The masters are what packaging/lesson.py --masters writes of README.md's and
TEACHING.md's parts and of the plain texts' templates, with
packaging/words.ini and the manual page's template beside them.
"""

import argparse
import shutil
import subprocess
import sys
from pathlib import Path

MASTERS = ["readme.md", "teaching.md", "lesson.txt.md", "README.txt.md", "BUILD.txt.md",
           "worksheet.md", "answer-key.md"]


def fail(message):
    sys.exit(f"translations.py: {message}")


def run(command, **options):
    result = subprocess.run(command, capture_output=True, text=True, check=False, **options)
    if result.returncode != 0:
        fail(f"{' '.join(map(str, command))} failed ({result.returncode}):\n"
             f"{result.stdout}{result.stderr}")
    return result.stdout


def languages(source):
    """The languages that po/LINGUAS lists, one or more a line."""
    listed = (source / "po" / "LINGUAS").read_text(encoding="utf-8")
    return [word for line in listed.splitlines() if not line.startswith("#")
            for word in line.split()]


def write_masters(source, work):
    """The masters, in WORK/masters, and the po4a configuration that names
    them and the PO files in `po`, in WORK/po4a.cfg."""
    masters = work / "masters"
    run([sys.executable, "-B", source / "packaging" / "lesson.py", "--masters",
         "--readme", source / "README.md", "--teaching", source / "TEACHING.md",
         "--templates", source / "packaging", "--out", masters])
    shutil.copyfile(source / "packaging" / "words.ini", masters / "words.ini")
    shutil.copyfile(source / "man" / "logical-operators.1.in", masters / "logical-operators.1.in")


def write_configuration(work, po, wanted):
    lines = [
        f"[po4a_langs] {' '.join(wanted)}",
        f"[po4a_paths] {po}/$master/$master.pot $lang:{po}/$master/$lang.po",
        # po4a's own comments go out, as the translated masters are no one's
        # to read; the PO files' references name the masters, not the build.
        "[options] --master-charset UTF-8 --localized-charset UTF-8 --porefs file "
        "--msgid-bugs-address maintainers@logicdemo.test --package-name logical-operators "
        "--copyright-holder 'The logical-operators authors'",
    ]
    for master in MASTERS:
        lines.append(f'[type: text] masters/{master} $lang:$lang/{master} pot=lesson '
                     'opt:"-o markdown"')
    lines.append("[type: ini] masters/words.ini $lang:$lang/words.ini pot=lesson")
    lines.append("[type: man] masters/logical-operators.1.in $lang:$lang/logical-operators.1.in "
                 "pot=man")
    (work / "po4a.cfg").write_text("\n".join(lines) + "\n", encoding="utf-8")


def update(options):
    work = options.work
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    write_masters(options.source, work)
    po = options.source / "po"
    for domain in ("lesson", "man"):
        (po / domain).mkdir(exist_ok=True)
        pot = po / domain / f"{domain}.pot"
        if not pot.exists():
            pot.write_text("", encoding="utf-8")
    write_configuration(work, po.resolve(), languages(options.source))
    run(["po4a", "--no-translations", "po4a.cfg"], cwd=work)


def untranslated(po_file):
    """The entries of a PO file that are not translated, or fuzzy."""
    entries = []
    for option in ("--untranslated", "--only-fuzzy"):
        listed = run(["msgattrib", option, "--no-obsolete", "--no-wrap", po_file])
        entries += [line[len('msgid "'):-1] for line in listed.splitlines()
                    if line.startswith('msgid "') and line != 'msgid ""']
    return entries


def translate(options):
    work = options.work
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    write_masters(options.source, work)
    wanted = options.language or languages(options.source)
    # The PO files as the sources stand now, in WORK: what has changed since
    # it was translated shows there as fuzzy or not translated.
    po = work / "po"
    for domain in ("lesson", "man"):
        (po / domain).mkdir(parents=True)
        shutil.copyfile(options.source / "po" / domain / f"{domain}.pot",
                        po / domain / f"{domain}.pot")
        for language in wanted:
            shutil.copyfile(options.source / "po" / domain / f"{language}.po",
                            po / domain / f"{language}.po")
    write_configuration(work, po, wanted)
    run(["po4a", "--no-translations", "po4a.cfg"], cwd=work)
    missing = []
    for language in wanted:
        for domain in ("lesson", "man"):
            for entry in untranslated(po / domain / f"{language}.po"):
                missing.append(f"  {language} (po/{domain}/{language}.po): {entry}")
    if missing:
        fail("these entries are not translated, or have changed since they were: a language is "
             "made only where all of it is translated. Bring the PO files up to date with "
             "`cmake --build <build folder> --target update-translations`, translate them, or "
             "leave a language out with -DLOGICAL_OPERATORS_LANGUAGES=...\n" + "\n".join(missing))
    run(["po4a", "--no-update", "--keep", "100", "po4a.cfg"], cwd=work)
    out = options.out
    staging = out.with_name(out.name + ".part")
    shutil.rmtree(staging, ignore_errors=True)
    staging.mkdir(parents=True)
    for language in wanted:
        for master in MASTERS + ["words.ini", "logical-operators.1.in"]:
            made = work / language / master
            if not made.exists():
                fail(f"po4a made no {language} {master}")
            (staging / language).mkdir(exist_ok=True)
            shutil.copyfile(made, staging / language / master)
    shutil.rmtree(out, ignore_errors=True)
    staging.rename(out)


def check(options):
    for language in languages(options.source):
        for domain in ("lesson", "man"):
            po_file = options.source / "po" / domain / f"{language}.po"
            result = subprocess.run(["msgfmt", "--check", "--statistics", "-o", "/dev/null",
                                     po_file], capture_output=True, text=True, check=False)
            print(f"{po_file}: {result.stderr.strip()}")
            if result.returncode != 0:
                fail(f"msgfmt --check finds {po_file} wrong")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("action", choices=["update", "translate", "check"])
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--work", type=Path)
    parser.add_argument("--out", type=Path)
    parser.add_argument("--language", action="append", default=[])
    options = parser.parse_args()
    for folder in ("source", "work", "out"):
        if getattr(options, folder) is not None:
            setattr(options, folder, getattr(options, folder).resolve())
    {"update": update, "translate": translate, "check": check}[options.action](options)


if __name__ == "__main__":
    main()
