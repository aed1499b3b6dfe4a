#!/usr/bin/env python3
"""The lesson's translations, made with po4a from the PO files in po/, and
from the masters that masters.py makes of README.md's and TEACHING.md's
parts, of the plain texts' templates, of words.ini and of the manual page's
template.

Every tool it runs is named by its path (--tool NAME=PATH, as configure
found it), and po4a, which runs gettext's tools and diff by their names,
runs with a PATH that holds links to the tools named alone, so that it runs
those and no others. It runs in a folder of its own, below a temporary folder
whose path holds no space: po4a 0.69 hands the paths of its files to msgcat
and diff through a shell without quoting them, and fails in a folder such as
"sp ace"."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from files import staged_folder
from markup import LessonError
from masters import MANUAL_MASTER, MARKDOWN_MASTERS, MASTERS, WORDS_MASTER, write_masters
from po_entries import translation_faults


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


def write_work_masters(source, work):
    """The masters of the sources in `source`, in WORK/masters, where
    po4a.cfg names them."""
    write_masters(source / "README.md", source / "TEACHING.md", source / "texts" / "templates",
                  source / "texts" / "words.ini", source / "man" / "logical-operators.1.in",
                  work / "masters")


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
    for master in MARKDOWN_MASTERS:
        lines.append(f'[type: text] masters/{master} $lang:$lang/{master} pot=lesson '
                     'opt:"-o markdown"')
    lines.append(f"[type: ini] masters/{WORDS_MASTER} $lang:$lang/{WORDS_MASTER} pot=lesson")
    lines.append(f"[type: man] masters/{MANUAL_MASTER} $lang:$lang/{MANUAL_MASTER} pot=man")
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


def tool(tools, name):
    """The path of the tool `name`, which --tool must have named."""
    if name not in tools:
        fail(f"no --tool {name}=PATH: the path of {name}, which it runs")
    return tools[name]


def po4a(tools, work, *arguments):
    """po4a, run in WORK, with the tools named in a folder of links there,
    which its PATH holds alone."""
    links = work / "tools"
    if not links.exists():
        links.mkdir()
        for name, path in tools.items():
            (links / name).symlink_to(path)
    run([tool(tools, "po4a"), *arguments, "po4a.cfg"], cwd=work,
        env={**os.environ, "TMPDIR": str(work), "PATH": str(links)})


def update(options):
    with work_folder() as folder:
        update_in(options, Path(folder))


def update_in(options, work):
    write_work_masters(options.source, work)
    wanted = languages(options.source)
    copy_po(options.source, work, wanted)
    write_configuration(work, wanted)
    po4a(options.tools, work, "--no-translations")
    for domain in ("lesson", "man"):
        (options.source / "po" / domain).mkdir(parents=True, exist_ok=True)
        for name in [f"{domain}.pot"] + [f"{language}.po" for language in wanted]:
            shutil.copyfile(work / "po" / domain / name, options.source / "po" / domain / name)


def untranslated(tools, po_file):
    """The entries of a PO file that are not translated, or fuzzy."""
    entries = []
    for option in ("--untranslated", "--only-fuzzy"):
        listed = run([tool(tools, "msgattrib"), option, "--no-obsolete", "--no-wrap", po_file])
        entries += [line[len('msgid "'):-1] for line in listed.splitlines()
                    if line.startswith('msgid "') and line != 'msgid ""']
    return entries


def translate(options):
    with work_folder() as folder:
        translate_in(options, Path(folder))


def translate_in(options, work):
    wanted = options.language or languages(options.source)
    # Each translated entry as po/ holds it: an entry that the sources still
    # use and that is translated is the same in the PO files brought up to
    # date below.
    faults = [fault for language in wanted for domain in ("lesson", "man")
              if (options.source / "po" / domain / f"{language}.po").exists()
              for fault in translation_faults(options.source / "po" / domain / f"{language}.po",
                                              domain, language, f"po/{domain}/{language}.po")]
    if faults:
        sys.exit("\n".join(f"translations.py: {fault}" for fault in faults))
    write_work_masters(options.source, work)
    # The PO files as the sources stand now, in WORK: what has changed since
    # it was translated shows there as fuzzy or not translated.
    po = work / "po"
    copy_po(options.source, work, wanted)
    write_configuration(work, wanted)
    po4a(options.tools, work, "--no-translations")
    missing = []
    for language in wanted:
        for domain in ("lesson", "man"):
            for entry in untranslated(options.tools, po / domain / f"{language}.po"):
                missing.append(f"  {language} (po/{domain}/{language}.po): {entry}")
    if missing:
        fail("these entries are not translated, or have changed since they were: a language is "
             "made only where all of it is translated. Bring the PO files up to date with "
             "`cmake --build <build folder> --target update-translations`, translate them, or "
             "leave a language out with -DLOGICAL_OPERATORS_LANGUAGES=...\n" + "\n".join(missing))
    po4a(options.tools, work, "--no-update", "--keep", "100")
    # A failed make leaves no part of its folder.
    with staged_folder(options.out) as staging:
        for language in wanted:
            (staging / language).mkdir()
            for master in MASTERS:
                made = work / language / master
                if not made.exists():
                    fail(f"po4a made no {language} {master}")
                shutil.copyfile(made, staging / language / master)


def check(options):
    for language in languages(options.source):
        for domain in ("lesson", "man"):
            po_file = options.source / "po" / domain / f"{language}.po"
            result = subprocess.run([tool(options.tools, "msgfmt"), "--check", "--statistics",
                                     "-o", "/dev/null", po_file],
                                    capture_output=True, text=True, check=False)
            print(f"{po_file}: {result.stderr.strip()}")
            if result.returncode != 0:
                fail(f"msgfmt --check finds {po_file} wrong")


def named_tool(argument):
    name, _, path = argument.partition("=")
    return name, path


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n", maxsplit=1)[0])
    actions = parser.add_subparsers(dest="action", required=True)
    said = {
        "update": "make po/lesson/lesson.pot and po/man/man.pot anew from the sources, and "
                  "bring each language's PO files (po/LINGUAS) up to date with them, as po4a "
                  "does: the one step that writes po/",
        "translate": "make each language's masters in OUT/LANGUAGE, from copies of the PO "
                     "files brought up to date (po/ is left as it is); stop, naming the language "
                     "and each entry, where one is not translated or is fuzzy: a text that has "
                     "changed since its translation is not shipped half translated",
        "check": "msgfmt --check --statistics of each PO file",
    }
    for action, what in said.items():
        actions.add_parser(action, help=what, description=what)
    translating = actions.choices["translate"]
    translating.add_argument("--out", required=True, type=Path,
                             help="the folder to make, LANGUAGE/MASTER in it")
    translating.add_argument("--language", action="append", default=[],
                             help="a language to make (default: each of po/LINGUAS)")
    for action in actions.choices.values():
        action.add_argument("--source", required=True, type=Path, help="the source tree")
        action.add_argument("--tool", action="append", default=[], type=named_tool,
                            metavar="NAME=PATH", dest="tools",
                            help="a tool that it or po4a runs, by its path: po4a, msgattrib, "
                            "msgfmt, and what po4a runs (gettext's tools and diff)")
    options = parser.parse_args()
    options.tools = dict(options.tools)
    for folder in ("source", "out"):
        if getattr(options, folder, None) is not None:
            setattr(options, folder, getattr(options, folder).resolve())
    try:
        {"update": update, "translate": translate, "check": check}[options.action](options)
    except LessonError as error:
        fail(str(error))
    except OSError as error:
        # A full disk or a file it cannot read: one line that says so.
        where = error.filename2 or error.filename
        fail(f"{where}: {error.strerror or error}" if where else str(error))


if __name__ == "__main__":
    main()
