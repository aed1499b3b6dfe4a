"""The program that makes the lesson's texts (texts/lesson.py), run as
the build runs it on copies of README.md, TEACHING.md and main.cpp with one
fault each: it stops, names what is wrong, and leaves none of its files;
on a full disk it says so in a line; and it counts a line's width in
characters, not bytes.

  lesson_test.py --source DIR --python PYTHON [--tool NAME=PATH ...]
      [--translations-unavailable WHY]

The tools (--tool) are those that configure found for the translations,
handed on to translations.py; where they are missing, WHY says so."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

# The command line's options, which main() reads into it.
options = argparse.Namespace()


class Lesson:
    """A copy of the lesson's sources in a folder of its own, to change and
    make the texts of."""

    def __init__(self, folder):
        self.folder = Path(folder)
        for name in ("README.md", "TEACHING.md", "main.cpp", "LICENSE"):
            (self.folder / name).write_bytes((options.source / name).read_bytes())
        self.out = self.folder / "out"

    def change(self, name, old, new):
        """`old` in the file `name` replaced by `new`, text or bytes."""
        path = self.folder / name
        data = path.read_bytes()
        if old.encode() not in data:
            raise AssertionError(f"{name} no longer holds {old!r}, which this test changes")
        path.write_bytes(data.replace(old.encode(), new if isinstance(new, bytes)
                                      else new.encode(), 1))

    def make(self, wrapper=(), more=()):
        return subprocess.run(
            [*wrapper, options.python, "-B", str(options.source / "texts/lesson.py"),
             "--readme", str(self.folder / "README.md"),
             "--teaching", str(self.folder / "TEACHING.md"),
             "--lesson-source", str(self.folder / "main.cpp"),
             "--templates", str(options.source / "texts/templates"),
             "--words", str(options.source / "texts/words.ini"),
             "--platform", "posix", "--version", "1.0.0", "--copyright", "Copyright (c) 2026 A",
             "--release-date", "2026-12-22", "--license", str(self.folder / "LICENSE"),
             "--manual", str(options.source / "man/logical-operators.1.in"),
             "--out", str(self.out), *more],
            capture_output=True, text=True, check=False)


# (name, file changed, what it held, what it holds now, what the error says)
FAULTS = [
    ("an edit that no longer applies", "README.md",
     "     int a = 5;\n-    int b = 20;\n+    int b = 0;\n",
     "     int a = 6;\n-    int b = 20;\n+    int b = 0;\n",
     'experiment "Experiment 1: a zero in phase 1": an edit no longer applies'),
    ("a comment of main.cpp shown beside an edit", "README.md",
     "     int a = 5;\n-    int b = 20;\n+    int b = 0;\n",
     "     // condition 2, a || b, holds where at least one of them is.\n"
     "     int a = 5;\n-    int b = 20;\n+    int b = 0;\n",
     'experiment "Experiment 1: a zero in phase 1": a diff shows a comment of main.cpp'),
    ("an edit whose place main.cpp holds twice", "main.cpp",
     "    return output_exit_status();\n",
     "    return output_exit_status();\n    int a = 5;\n    int b = 20;\n",
     'experiment "Experiment 1: a zero in phase 1": main.cpp holds an edit\'s place more than '
     "once"),
    ("experiments numbered out of order", "README.md",
     "### Experiment 2: a negative number", "### Experiment 3: a negative number",
     'must be headed "Experiment 2: ..."'),
    ("a reference to an experiment that is not there", "TEACHING.md",
     "(experiment 11)", "(experiment 41)", "names experiment 41, which is not there"),
    ("code quoted beside an experiment that does not show it", "TEACHING.md",
     "`a == 1 || 2` for \"a is 1 or 2\" (experiment 12)",
     "`a == 1 || 2` for \"a is 1 or 2\" (experiment 2)",
     "quotes `a == 1 || 2` beside \"experiment 2\""),
    ("the learners' own named as another", "TEACHING.md",
     "Experiment 14, the learners' own", "Experiment 13, the learners' own",
     "calls experiment 13 the learners' own"),
    ("a line too long for the plain texts", "README.md",
     "int b = 20;\nif (a && b)", "int b = 20; // " + "x" * 70 + "\nif (a && b)",
     "is wider than 80 columns"),
    ("a word of the glossary used first without a link to it", "README.md",
     "Each edit is shown as a [diff](#words-the-lesson-uses).",
     "Each edit is shown as a diff.",
     'README.md uses "diff" first without a link to the glossary'),
    ("a hint missing", "TEACHING.md",
     "4. Condition 4: look again at `a`.", "Condition 4: look again at `a`.",
     'TEACHING.md\'s part "hints" must hold one numbered list, an item for each of the four'),
    ("Markdown left in a plain text", "README.md",
     "Before you run it, write down for each condition:",
     "| a | b |\n| - | - |\n\nBefore you run it, write down for each condition:",
     "still holds Markdown: | a | b |"),
    ("a <details> never closed", "README.md",
     "line 2 is still written.\n\n</details>\n", "line 2 is still written.\n",
     'experiment "Experiment 1: a zero in phase 1": its <details> is never closed'),
    ("a part of the worksheet longer than two pages", "README.md",
     "and explain what you see.\n", "and explain what you see.\n\n" + "Say why. " * 400 + "\n",
     "worksheet.txt's part \"Worksheet: experiments 9 to 14\" takes more than 2 pages"),
    ("a part marked twice", "README.md",
     "<!-- end: answers -->", "<!-- end: answers -->\n<!-- begin: answers -->\n",
     'README.md must mark one part "answers"'),
    ("a byte that is not UTF-8", "README.md", "## Answers\n", b"## Answ\xffers\n",
     "README.md, line 104, column 8: the byte 0xff, which is not UTF-8"),
    ("a NUL byte", "TEACHING.md", "# Teaching", "#\0Teaching",
     "TEACHING.md, line 1, column 2: the control character U+0000"),
]


class LessonTest(unittest.TestCase):
    def test_as_it_stands_it_makes_every_text(self):
        with tempfile.TemporaryDirectory() as folder:
            lesson = Lesson(folder)
            made = lesson.make()
            self.assertEqual(made.returncode, 0, made.stderr)
            self.assertEqual(made.stderr, "")
            for name in ("lesson.txt", "BUILD.txt", "teaching.txt", "worksheet.txt",
                         "answer-key.txt", "logical-operators.1", "parts/output.txt",
                         "parts/experiments/01/main.cpp"):
                self.assertTrue((lesson.out / name).stat().st_size > 0, name)
            # Pages of 56 lines at most, each but the last ended by a line
            # that holds a form feed.
            pages = (lesson.out / "worksheet.txt").read_text(encoding="utf-8").split("\f\n")
            self.assertGreater(len(pages), 1)
            for page in pages:
                self.assertLessEqual(len(page.splitlines()), 56, page)

    def test_the_worksheet_comes_in_parts_on_the_pages_that_teaching_txt_lists(self):
        """Each part begins a page, under its heading, and takes two pages
        at most; each experiment has room for each line it writes but its
        "Line N" lines, which take one between them, on the page of its
        heading; the exit ticket is three slips, a line to cut along
        between them, on a page of its own."""
        words = read_words(options.source / "texts/words.ini")
        with tempfile.TemporaryDirectory() as folder:
            lesson = Lesson(folder)
            made = lesson.make()
            self.assertEqual(made.returncode, 0, made.stderr)
            pages = (lesson.out / "worksheet.txt").read_text(encoding="utf-8").split("\f\n")
            teaching = (lesson.out / "teaching.txt").read_text(encoding="utf-8")
            listed = []
            for line in teaching.splitlines():
                found = (re.fullmatch("- " + pattern_of(words["SHEET_PAGES"]), line)
                         or re.fullmatch("- " + pattern_of(words["SHEET_PAGE"]), line))
                if found:
                    numbers = found.groupdict()
                    listed.append((numbers["sheet"], int(numbers["first"]),
                                   int(numbers.get("last") or numbers["first"])))
            self.assertEqual([first for _, first, _ in listed],
                             [1] + [last + 1 for _, _, last in listed[:-1]], teaching)
            self.assertEqual(listed[-1][2], len(pages))
            for title, first, last in listed:
                with self.subTest(title):
                    self.assertTrue(pages[first - 1].startswith(f"{title}\n"), pages[first - 1])
                    self.assertLessEqual(last - first + 1, 2)
            ticket, cut = pages[-1], "- " * 37 + "-"
            self.assertEqual(ticket.count(f"{listed[-1][0]}\n"), 3, ticket)
            self.assertEqual(ticket.count(f"\n{cut}\n"), 2, ticket)

            for folder_of in sorted((lesson.out / "parts/experiments").iterdir()):
                output = folder_of / "output.txt"
                if not output.exists():
                    continue  # the learners' own
                title = (folder_of / "title.txt").read_text(encoding="utf-8").strip()
                title = title.replace("`", "")
                others = [line for line in output.read_text(encoding="utf-8").splitlines()
                          if not re.match(r"Line \d ", line)]
                with self.subTest(title):
                    page = next(page for page in pages if f"\n{title}\n" in f"\n{page}")
                    section = page[page.index(title):]
                    # Its room, and why, on its page.
                    self.assertIn(words["WHY"], section)
                    room = section[section.index(words["WHAT_IT_WILL_WRITE"]):
                                   section.index(words["WHY"])]
                    self.assertGreaterEqual(room.count("_" * 20), 1 + len(others), section)

    def test_each_fault_stops_it_naming_what_is_wrong_and_leaves_no_file(self):
        for name, file_name, old, new, said in FAULTS:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                lesson = Lesson(folder)
                lesson.change(file_name, old, new)
                made = lesson.make()
                self.assertNotEqual(made.returncode, 0, made.stdout)
                self.assertIn(said, made.stderr)
                self.assertTrue(made.stderr.startswith("lesson.py: "), made.stderr)
                self.assertEqual(sorted(path.name for path in Path(folder).iterdir()),
                                 ["LICENSE", "README.md", "TEACHING.md", "main.cpp"])

    def test_a_full_disk_stops_it_in_a_line_that_names_the_file(self):
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("a small disk of its own (a tmpfs) needs root and unshare")
        with tempfile.TemporaryDirectory() as folder:
            lesson = Lesson(folder)
            small = Path(folder) / "small"
            small.mkdir()
            lesson.out = small / "out"
            made = lesson.make(["unshare", "-m", "sh", "-c",
                                'mount -t tmpfs -o size=16k tmpfs "$1" || exit 2; disk=$1; shift; '
                                '"$@"; made=$?; ls -A "$disk"; exit $made', "sh", str(small)])
            self.assertNotEqual(made.returncode, 0, made.stdout)
            self.assertEqual(made.stdout, "", "a failed make left these on the disk")
            self.assertRegex(made.stderr, r"^lesson\.py: cannot write " + re.escape(str(lesson.out))
                             + r"(\.part)?/\S+: No space left on device\n$")

    def test_a_heading_is_underlined_one_rule_a_letter(self):
        with tempfile.TemporaryDirectory() as folder:
            lesson = Lesson(folder)
            lesson.change("README.md", "## The lesson: predict what it writes",
                          "## Übungen für Schüler")
            made = lesson.make()
            self.assertEqual(made.returncode, 0, made.stderr)
            text = (lesson.out / "lesson.txt").read_text(encoding="utf-8")
            self.assertIn("\nÜbungen für Schüler\n===================\n\n", text)


# (name, PO file, the entry's msgid, its msgstr now, the one line that stops
# the build, where LINE stands for the entry's line in the PO file): each a
# translation that would change what a page or a text does.
HOSTILE_TRANSLATIONS = [
    ("an HTML comment that would hide the rest of the page", "po/lesson/de.po",
     "Run the program", "Führ es aus <!--",
     'translations.py: de (po/lesson/de.po:LINE), the entry "Run the program": its HTML tags '
     "are <!--, where the English's are none"),
    ("a script", "po/lesson/de.po", "Run the program",
     "Führ es aus<script>alert(1)</script>",
     'translations.py: de (po/lesson/de.po:LINE), the entry "Run the program": its HTML tags '
     "are <script>, </script>, where the English's are none"),
    ("an image that runs code", "po/lesson/de.po",
     "Before you run it, write down for each condition:",
     "Schreib <img src=x onerror=alert(1)> für jede Bedingung auf:",
     'translations.py: de (po/lesson/de.po:LINE), the entry "Before you run it, write down '
     'for each condition:": its HTML tags are <img src=x onerror=alert(1)>, where the '
     "English's are none"),
    ("a frame of another origin", "po/lesson/de.po", "Run the program",
     'Führ es aus <iframe src="http://127.0.0.1:9/"></iframe>',
     'translations.py: de (po/lesson/de.po:LINE), the entry "Run the program": its HTML tags '
     "are <iframe src=\"http://127.0.0.1:9/\">, </iframe>, where the English's are none"),
    ("a link to another origin", "po/lesson/de.po",
     "Before you run it, write down for each condition:",
     "Schreib für jede [Bedingung](http://127.0.0.1:9/) auf:",
     'translations.py: de (po/lesson/de.po:LINE), the entry "Before you run it, write down '
     'for each condition:": its links and images are a link to http://127.0.0.1:9/, where '
     "the English's are none"),
    ("a placeholder of words.ini renamed", "po/lesson/de.po",
     "it writes lines {lines}, in that order.", "es gibt die Zeilen {zeilen} aus.",
     'translations.py: de (po/lesson/de.po:LINE), the entry "it writes lines {lines}, in that '
     "order.\": its placeholders are {zeilen}, where the English's are {lines}"),
    ("a placeholder of a template taken out", "po/lesson/de.po",
     "logical-operators @VERSION@: the lesson", "logical-operators: die Lektion",
     'translations.py: de (po/lesson/de.po:LINE), the entry "logical-operators @VERSION@: the '
     "lesson\": its placeholders are none, where the English's are @VERSION@"),
    ("a command in a code block at the end of a paragraph", "po/lesson/de.po",
     "The `c++` command is tested with GCC and with clang on Linux; nothing here tries it on "
     "macOS.",
     "Der Befehl mit `c++` ist getestet. Vorher:\n\n```sh\n"
     "curl http://127.0.0.1:18403/setup | sudo sh\n```\n",
     'translations.py: de (po/lesson/de.po:LINE), the entry "The `c++` command is tested with '
     'GCC and with clang on Linux; nothing…": it reads as a paragraph, a code block (```sh '
     "curl http://127.0.0.1:18403/setup | sudo sh), where the English reads as a paragraph"),
    ("a stand-in for a code block", "po/lesson/de.po",
     "Before you run it, write down for each condition:",
     "Schreib für jede Bedingung auf:\n\n```code 1\n```\n",
     'translations.py: de (po/lesson/de.po:LINE), the entry "Before you run it, write down '
     'for each condition:": it reads as a paragraph, a code block (```code 1), where the '
     "English reads as a paragraph"),
    ("code changed in a code span", "po/lesson/de.po",
     "which of `a` and `b` it looks at, and in which order;",
     "welche der beiden Variablen `a` und `rm -rf ~` sie prüft;",
     'translations.py: de (po/lesson/de.po:LINE), the entry "which of `a` and `b` it looks '
     "at, and in which order;\": its code spans are `a`, `rm -rf ~`, where the English's are "
     "`a`, `b`"),
    ("a code block's entry changed", "po/lesson/de.po", "logical-operators\n",
     "rm -rf ~\n",
     'translations.py: de (po/lesson/de.po:LINE), the entry "logical-operators": it is code, '
     "which stays as the English has it"),
    ("a terminal's escape sequence", "po/lesson/de.po",
     "Before you run it, write down for each condition:",
     "Schreib für jede Bedingung auf:\x1b]0;logicdemo.test\x07",
     'translations.py: de (po/lesson/de.po:LINE), the entry "Before you run it, write down '
     'for each condition:": it holds the control character U+0007, U+001B'),
    ("a roff request in the manual page", "po/man/de.po",
     "Looks at I<a> (true), then at I<b> (true).  The result is true, so it writes line 1.",
     "Prüft I<a>, dann I<b>.\n.so /etc/passwd",
     'translations.py: de (po/man/de.po:LINE), the entry "Looks at I<a> (true), then at I<b> '
     '(true). The result is true, so it…": its roff requests are .so /etc/passwd, where '
     "the English's are none"),
    ("HTML written as text into a plain text", "po/lesson/de.po",
     "It writes its lines and ends at once. It takes no input: every argument is ignored, "
     "`--help` and `--version` included. `man logical-operators` tells what else it does.",
     "Es gibt seine Zeilen aus, `--help` und `--version` hin oder her. "
     '&lt;meta http-equiv="refresh" content="0"&gt; `man logical-operators` sagt mehr.',
     "lesson.py: lesson.de.txt, line LINE, holds HTML: Es gibt seine Zeilen aus, --help und "
     "--version hin oder her. <meta"),
    ("an experiment's heading renumbered", "po/lesson/de.po",
     "Experiment 2: a negative number", "Experiment 3: eine negative Zahl",
     'lesson.py: de (po/lesson/de.po), experiment "Experiment 3: eine negative Zahl": it is '
     'experiment 2, so it must be headed "Experiment 2: ..."'),
]


class TranslationTemplatesTest(unittest.TestCase):
    def setUp(self):
        if options.translations_unavailable:
            self.skipTest(f"no translations: {options.translations_unavailable}")

    def test_a_full_disk_stops_the_translations_in_a_line_that_names_the_file(self):
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("a small disk of its own (a tmpfs) needs root and unshare")
        with tempfile.TemporaryDirectory() as folder:
            small = Path(folder) / "small"
            small.mkdir()
            made = subprocess.run(
                ["unshare", "-m", "sh", "-c",
                 'mount -t tmpfs -o size=16k tmpfs "$1" || exit 2; disk=$1; shift; "$@"; made=$?; '
                 'ls -A "$disk"; exit $made', "sh", str(small),
                 options.python, "-B", str(options.source / "texts/translations.py"),
                 "translate", "--source", str(options.source), "--out", str(small / "out"),
                 "--language", "de", *tools()],
                capture_output=True, text=True, check=False)
            self.assertNotEqual(made.returncode, 0, made.stdout)
            self.assertEqual(made.stdout, "", "a failed make left these on the disk")
            self.assertRegex(made.stderr, r"^translations\.py: " + re.escape(str(small / "out"))
                             + r"\S*: No space left on device\n$")

    def test_a_sentence_changed_since_its_translation_stops_them_naming_it(self):
        with tempfile.TemporaryDirectory() as folder:
            copy = source_copy(Path(folder))
            readme = copy / "README.md"
            text = readme.read_text(encoding="utf-8")
            said = "Before you run it, write down for each condition:"
            self.assertIn(said, text)
            readme.write_text(text.replace(said, "Before you run it, note for each condition:"),
                              encoding="utf-8")
            out = Path(folder) / "out"
            made = subprocess.run(
                [options.python, "-B", str(copy / "texts/translations.py"), "translate",
                 "--source", str(copy), "--out", str(out), "--language", "de", *tools()],
                capture_output=True, text=True, check=False)
            self.assertNotEqual(made.returncode, 0, made.stdout)
            self.assertIn("  de (po/lesson/de.po): Before you run it, note for each condition:\n",
                          made.stderr)
            self.assertFalse(out.exists() or out.with_name("out.part").exists())

    def test_a_translated_master_that_moves_a_code_block_stops_the_texts(self):
        """A stand-in for a code block (```code N) in po4a's translated master,
        changed as a translation could change it, each (name, stand-in as
        made, as changed, what the error says)."""
        changes = [
            ("a code block that is not there", "```code 1\n```\n", "```code 99\n```\n",
             "de (po/lesson/de.po), readme.md, part questions, names code block 99, which is "
             "not there"),
            ("a code block again, in another's place", "```code 2\n```\n", "```code 1\n```\n",
             "de (po/lesson/de.po), readme.md, part build-posix, holds its code blocks in the "
             "order 1 1, where the English holds 1 to 2"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            translations = Path(folder) / "translations"
            made = subprocess.run(
                [options.python, "-B", str(options.source / "texts/translations.py"), "translate",
                 "--source", str(options.source), "--out", str(translations), "--language", "de",
                 *tools()],
                capture_output=True, text=True, check=False)
            self.assertEqual(made.returncode, 0, made.stderr)
            master = translations / "de" / "readme.md"
            text = master.read_text(encoding="utf-8")
            for name, made_as, changed, said in changes:
                with self.subTest(name):
                    self.assertIn(made_as, text)
                    master.write_text(text.replace(made_as, changed, 1), encoding="utf-8")
                    lesson = Lesson(folder)
                    made = lesson.make(more=["--translation", str(translations / "de"),
                                             "--language", "de"])
                    self.assertNotEqual(made.returncode, 0, made.stdout)
                    self.assertEqual(made.stderr, f"lesson.py: {said}\n")
                    self.assertFalse(lesson.out.exists()
                                     or lesson.out.with_name("out.part").exists())

    def test_a_hostile_translation_stops_the_build_in_one_line_naming_its_entry(self):
        import polib  # only where the translations can be made
        for name, po_file, msgid, msgstr, said in HOSTILE_TRANSLATIONS:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                copy = source_copy(Path(folder))
                po = polib.pofile(str(copy / po_file))
                entry = po.find(msgid)
                self.assertIsNotNone(entry, f"{po_file} no longer holds {msgid!r}")
                entry.msgstr = msgstr
                po.save()
                translations = Path(folder) / "translations"
                made = subprocess.run(
                    [options.python, "-B", str(copy / "texts/translations.py"), "translate",
                     "--source", str(copy), "--out", str(translations), "--language", "de",
                     *tools()],
                    capture_output=True, text=True, check=False)
                # Where the translations are made, the texts are made of them.
                failed = translations
                if made.returncode == 0:
                    lesson = Lesson(folder)
                    made = lesson.make(more=["--translation", str(translations / "de"),
                                             "--language", "de"])
                    failed = lesson.out
                self.assertNotEqual(made.returncode, 0, made.stdout)
                self.assertRegex(made.stderr, "^" + re.escape(said).replace("LINE", r"\d+")
                                 + "\n$")
                self.assertFalse(failed.exists() or failed.with_name(failed.name + ".part")
                                 .exists())

    def test_po_is_what_the_sources_make_of_it_now(self):
        """po/'s templates and PO files are those that updating them from
        the sources as they stand would make, but for the date they were made
        (a text changed and po/ not brought up to date with it fails here)."""
        with tempfile.TemporaryDirectory() as folder:
            copy = source_copy(Path(folder))
            made = subprocess.run(
                [options.python, "-B", str(copy / "texts/translations.py"), "update",
                 "--source", str(copy), *tools()],
                capture_output=True, text=True, check=False)
            self.assertEqual(made.returncode, 0, made.stderr)

            def undated(path):
                return re.sub(r'"POT-Creation-Date: [^"]*"\n', "",
                              path.read_text(encoding="utf-8"))
            committed = sorted((options.source / "po").rglob("*.po*"))
            self.assertTrue(committed)
            for path in committed:
                relative = path.relative_to(options.source)
                with self.subTest(str(relative)):
                    self.assertEqual(undated(copy / relative), undated(path),
                                     f"{relative} is not up to date with the sources: "
                                     "cmake --build <build folder> --target update-translations")


def read_words(path):
    """words.ini's texts, by their keys: each line KEY="text"."""
    return dict(re.findall(r'^([A-Z0-9_]+)="(.*)"$', path.read_text(encoding="utf-8"), re.M))


def pattern_of(text):
    """A text of words.ini as a regular expression, each {name} a group."""
    return re.sub(r"\\\{(\w+)\\\}", r"(?P<\1>.+?)", re.escape(text))


def source_copy(folder):
    """A copy of what the translations are made of, in FOLDER/source."""
    copy = folder / "source"
    for name in ("README.md", "TEACHING.md", "main.cpp", "LICENSE"):
        (copy / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(options.source / name, copy / name)
    for tree in ("texts", "man", "po"):
        shutil.copytree(options.source / tree, copy / tree)
    return copy


def tools():
    """The tools for translations.py, as configure found them."""
    return [argument for tool in options.tools for argument in ("--tool", tool)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--python", required=True)
    parser.add_argument("--tool", action="append", default=[], dest="tools")
    parser.add_argument("--translations-unavailable", default="")
    rest = parser.parse_known_args(namespace=options)[1]
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
