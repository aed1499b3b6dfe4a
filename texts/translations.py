#!/usr/bin/env python3
"""The lesson's translations, made with po4a from the PO files in po/:

  translations.py update --source DIR
      makes po/lesson/lesson.pot and po/man/man.pot anew from the sources,
      and brings each language's PO files (po/LINGUAS) up to date with them,
      as po4a does: the one step that writes po/.
  translations.py translate --source DIR --out DIR [--language L ...]
      makes each language's masters in OUT/L, from copies of the PO files
      brought up to date (po/ is left as it is); stops, naming the language
      and each entry, where one is not translated or is fuzzy: a text that
      has changed since its translation is not shipped half translated.
  translations.py check --source DIR
      msgfmt --check --statistics of each PO file.

The masters are what texts/lesson.py --masters writes of README.md's and
TEACHING.md's parts and of the plain texts' templates, with
texts/words.ini and the manual page's template beside them.

po4a runs in a folder of its own, below a temporary folder whose path holds
no space: po4a 0.69 hands the paths of its files to msgcat and diff through
a shell without quoting them, and fails in a folder such as "sp ace".
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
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
    run([sys.executable, "-B", source / "texts" / "lesson.py", "--masters",
         "--readme", source / "README.md", "--teaching", source / "TEACHING.md",
         "--templates", source / "texts" / "templates", "--out", masters])
    shutil.copyfile(source / "texts" / "words.ini", masters / "words.ini")
    shutil.copyfile(source / "man" / "logical-operators.1.in", masters / "logical-operators.1.in")


def write_configuration(work, wanted):
    """The po4a configuration in WORK/po4a.cfg, every path in it relative to
    WORK (po4a reads a path with a space in it as two): the masters, and
    the PO files in WORK/po."""
    lines = [
        f"[po4a_langs] {' '.join(wanted)}",
        "[po4a_paths] po/$master/$master.pot $lang:po/$master/$lang.po",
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


def copy_po(source, work, wanted):
    """po/'s templates and the PO files of the languages `wanted`, in WORK/po;
    an empty template where there is none yet, as po4a asks."""
    for domain in ("lesson", "man"):
        (work / "po" / domain).mkdir(parents=True)
        for name in [f"{domain}.pot"] + [f"{language}.po" for language in wanted]:
            if (source / "po" / domain / name).exists():
                shutil.copyfile(source / "po" / domain / name, work / "po" / domain / name)
        (work / "po" / domain / f"{domain}.pot").touch()


def temporary_base():
    """TMPDIR, or /tmp where TMPDIR's path holds what po4a cannot take."""
    base = os.environ.get("TMPDIR", "")
    if not re.fullmatch(r"[A-Za-z0-9/._+-]+", base) or not os.path.isdir(base):
        base = "/tmp"
    return base


def work_folder():
    """A folder for po4a, made afresh, in which it keeps its own temporary
    files too."""
    return tempfile.TemporaryDirectory(prefix="logical-operators-po4a-", dir=temporary_base())


def po4a(work, *arguments):
    run(["po4a", *arguments, "po4a.cfg"], cwd=work, env={**os.environ, "TMPDIR": str(work)})


def update(options):
    with work_folder() as folder:
        update_in(options, Path(folder))


def update_in(options, work):
    write_masters(options.source, work)
    wanted = languages(options.source)
    copy_po(options.source, work, wanted)
    write_configuration(work, wanted)
    po4a(work, "--no-translations")
    for domain in ("lesson", "man"):
        (options.source / "po" / domain).mkdir(parents=True, exist_ok=True)
        for name in [f"{domain}.pot"] + [f"{language}.po" for language in wanted]:
            shutil.copyfile(work / "po" / domain / name, options.source / "po" / domain / name)


def untranslated(po_file):
    """The entries of a PO file that are not translated, or fuzzy."""
    entries = []
    for option in ("--untranslated", "--only-fuzzy"):
        listed = run(["msgattrib", option, "--no-obsolete", "--no-wrap", po_file])
        entries += [line[len('msgid "'):-1] for line in listed.splitlines()
                    if line.startswith('msgid "') and line != 'msgid ""']
    return entries


def translate(options):
    with work_folder() as folder:
        translate_in(options, Path(folder))


def translate_in(options, work):
    write_masters(options.source, work)
    wanted = options.language or languages(options.source)
    # The PO files as the sources stand now, in WORK: what has changed since
    # it was translated shows there as fuzzy or not translated.
    po = work / "po"
    copy_po(options.source, work, wanted)
    write_configuration(work, wanted)
    po4a(work, "--no-translations")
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
    po4a(work, "--no-update", "--keep", "100")
    out = options.out
    staging = out.with_name(out.name + ".part")
    shutil.rmtree(staging, ignore_errors=True)
    staging.mkdir(parents=True)
    try:
        for language in wanted:
            for master in MASTERS + ["words.ini", "logical-operators.1.in"]:
                made = work / language / master
                if not made.exists():
                    fail(f"po4a made no {language} {master}")
                (staging / language).mkdir(exist_ok=True)
                shutil.copyfile(made, staging / language / master)
    except BaseException:
        # A failed make leaves no part of its folder.
        shutil.rmtree(staging, ignore_errors=True)
        raise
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
    parser.add_argument("--out", type=Path)
    parser.add_argument("--language", action="append", default=[])
    options = parser.parse_args()
    for folder in ("source", "out"):
        if getattr(options, folder) is not None:
            setattr(options, folder, getattr(options, folder).resolve())
    try:
        {"update": update, "translate": translate, "check": check}[options.action](options)
    except OSError as error:
        # A full disk or a file it cannot read: one line that says so.
        where = error.filename2 or error.filename
        fail(f"{where}: {error.strerror or error}" if where else str(error))


if __name__ == "__main__":
    main()
