#!/usr/bin/env python3
"""Makes every text of the lesson from README.md and TEACHING.md, the one
place where its questions, answers, experiments, output and build commands
are written: the plain texts that ship, each experiment's main.cpp with its
edits applied and what it writes, the manual page and the web pages.

It writes into the folder --out:
  BUILD.txt, teaching.txt, worksheet.txt, answer-key.txt, and lesson.txt
      (posix) or README.txt (windows), each NAME.LANGUAGE.txt in another
      language; for windows, in English, also LICENSE.txt and the lesson's
      sources; for windows all with CR LF line ends, as Windows shows text.
  parts/   what the tests and the web page's programs are made from: the
      parts as Markdown (questions.md, answers.md, build-posix.md, ...),
      output.txt (what the program writes), and for each experiment
      experiments/NN/: title.txt, question.md, answer.md, main.cpp with its
      edits applied, output.txt, and warnings/COMPILER.txt: what each
      compiler that the answer names (```text gcc) warns of it.
  logical-operators.1   the manual page, from --manual.
  page/NAME   each web page, from its template NAME.in (--page).

Where anything is wrong (a byte of a source that is not UTF-8, an
experiment's edit that no longer applies to main.cpp, a reference to an
experiment that is not there, a line wider than 80 columns or Markdown or
HTML left in a plain text, a part of the worksheet longer than two pages,
...), it stops, naming what is wrong, and leaves
none of its files."""

import argparse
import sys
from pathlib import Path

from checks import TEXT_LIMIT, check_english, check_lesson, check_plain, check_sheets
from files import named, read_source, staged_folder, write_text
from manual import manual_page
from markup import LessonError
from masters import read_translation
from page import pages
from plain import plain_texts, sheet_pages
from reader import read_lesson, read_parts, read_templates, read_words


def language_words(argument):
    code, _, words = argument.partition("=")
    return code, Path(words)


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n", maxsplit=1)[0],
                                     epilog=__doc__.split("\n\n", maxsplit=1)[1],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--readme", required=True, type=Path, help="README.md")
    parser.add_argument("--teaching", required=True, type=Path, help="TEACHING.md")
    parser.add_argument("--lesson-source", required=True, type=Path, help="the lesson, main.cpp")
    parser.add_argument("--templates", required=True, type=Path,
                        help="the folder of the plain texts' templates (NAME.md.in)")
    parser.add_argument("--words", required=True, type=Path,
                        help="the English words.ini: the pages' own words")
    parser.add_argument("--platform", required=True, choices=["posix", "windows"])
    parser.add_argument("--version", required=True)
    parser.add_argument("--copyright", required=True, help="the copyright line")
    parser.add_argument("--release-date", required=True, metavar="YYYY-MM-DD")
    parser.add_argument("--out", required=True, type=Path, help="the folder to make")
    parser.add_argument("--platform-file", action="append", default=[], metavar="platform/NAME",
                        help="a file of the platform layer that ships with the lesson's "
                        "source, beside main.cpp (windows)")
    parser.add_argument("--license", type=Path, help="LICENSE, for LICENSE.txt (windows)")
    parser.add_argument("--manual", type=Path, help="the manual page's template")
    parser.add_argument("--page", type=Path, action="append", default=[], metavar="TEMPLATE",
                        help="a web page's template, NAME.in")
    parser.add_argument("--language", default="en", help="the language made (default: en)")
    parser.add_argument("--translation", type=Path, metavar="FOLDER",
                        help="the language's masters, as po4a translated them, and words.ini")
    parser.add_argument("--other-language", action="append", default=[], type=language_words,
                        metavar="CODE=WORDS", help="a language that the pages link to, and its "
                        "words.ini, which names it")
    options = parser.parse_args()
    if options.platform == "windows" and options.license is None:
        parser.error("--platform windows needs --license")
    return options


def read(options):
    """The lesson in the language asked for, read and checked."""
    parts = read_parts(read_source(options.readme),
                       read_source(options.teaching))
    templates = read_templates(options.templates)
    words = read_words(options.words)
    translation = ""
    if options.translation:
        # The language's own words, parts and templates, with English code.
        translation = f"{options.language} (po/lesson/{options.language}.po)"
        parts, templates, words = read_translation(options.translation, parts, translation)
    lesson = read_lesson(parts, templates, words, read_source(options.lesson_source),
                         translation)
    check_lesson(lesson)
    if not options.translation:
        check_english(lesson)
    return lesson


def parts_files(lesson):
    """The files of parts/, by their paths in it."""
    files = {f"{name}.md": markdown for name, markdown in lesson.parts.items()}
    files.update({f"{sheet}.md": markdown for sheet, markdown in lesson.sheets().items()})
    files["output.txt"] = lesson.output
    for experiment in lesson.experiments:
        folder = f"experiments/{experiment.folder}"
        files[f"{folder}/title.txt"] = experiment.title + "\n"
        files[f"{folder}/question.md"] = experiment.question
        if not experiment.is_learners_own:
            files[f"{folder}/answer.md"] = experiment.answer
            files[f"{folder}/main.cpp"] = experiment.edited_source
            files[f"{folder}/output.txt"] = experiment.output
            for compiler, warning in experiment.warnings.items():
                files[f"{folder}/warnings/{compiler}.txt"] = warning
    return files


def write(lesson, options, out):
    """Every output, made in a folder beside `out` and put in its place
    whole, once all are made."""
    other_languages = [(language, read_words(words)["LANGUAGE_NAME"])
                       for language, words in options.other_language]
    crlf = options.platform == "windows"
    with staged_folder(out) as staging:
        texts = plain_texts(lesson, options.platform, options.version, options.copyright,
                            options.language)
        for name, text in texts.items():
            # BUILD.txt's commands are each one line, to be copied whole.
            check_plain(named(name, options.language), text,
                        None if name == "BUILD.txt" else TEXT_LIMIT)
        check_sheets(named("worksheet.txt", options.language),
                     sheet_pages(lesson.sheets()["worksheet"]))
        for name, text in texts.items():
            write_text(staging / named(name, options.language), text, crlf)
        if crlf and options.language == "en":
            write_text(staging / "LICENSE.txt", read_source(options.license), True)
            for source in ["main.cpp"] + options.platform_file:
                path = options.lesson_source.parent / source
                write_text(staging / source, read_source(path), True)
        for name, text in parts_files(lesson).items():
            write_text(staging / "parts" / name, text)
        if options.manual:
            # The lesson's translations, each named in itself, the English left out.
            translations = sorted({**dict(other_languages),
                                   options.language: lesson.words["LANGUAGE_NAME"]}.items())
            write_text(staging / "logical-operators.1", manual_page(
                lesson, read_source(options.manual), options.manual.name,
                options.version, options.release_date, options.copyright,
                [(language, name) for language, name in translations if language != "en"]))
        for name, page in pages(lesson, options.page, options.language, options.version,
                                other_languages).items():
            write_text(staging / "page" / name, page)


def main():
    options = arguments()
    try:
        write(read(options), options, options.out)
    except LessonError as error:
        sys.exit(f"lesson.py: {error}")
    except OSError as error:
        # A file it cannot read or write: one line that says so.
        where = f"{error.filename}: " if error.filename else ""
        sys.exit(f"lesson.py: {where}{error.strerror or error}")


if __name__ == "__main__":
    main()
