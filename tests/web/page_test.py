"""The web pages as a learner and a teacher meet them, in Debian's Chromium:
opened from its folder (file://) and from a web server, the learner's page
shows nothing a program writes until that program's Run; then exactly what
the program wrote, the title it gave the tab and its exit status; each
experiment's program writes the README's output for it; the predictions are
kept across a reload, in every tab, apart from another copy's, and marked
against what the program wrote, as a learner writes them, with what to look
at again where they are not so; Enter in a field sends nothing; a full
storage is said once; a shared computer's answers can be cleared; main.cpp
is folded until opened; no code line wraps on a phone; with JavaScript off
the answers can still be read; the page asks for nothing but its own files;
each link within a page leads to an element of it; and it prints the lesson
as it stands, each note whole, or the worksheet, part by part, in the pages
that Chromium prints (pdfinfo, pdftotext), never the answer key, which the
teacher's page prints, and shows folded, with its notes, what the first
Build fetches, and a view for a projector; and no print of either page, in
any language, says what only the screen can show.

  page_test.py --page DIR --parts DIR --source main.cpp --words words.ini
      --translations DIR [--language CODE]... [--unavailable WHY]

DIR of --parts is the lesson's parts that the page was made from, whose
experiments/NN/output.txt give the README's output of each experiment and
hints.md what to look at again; main.cpp, the lesson's source, which the
page shows folded; words.ini, the page's own words, in which every test
reads what the page says; --translations, each language's words.ini, in
LANG/, for each --language."""

import argparse
import html
import json
import re
import shutil
import sys
import tempfile
import unittest
from pathlib import Path
from urllib.parse import urlsplit

from browser import (EXPECTED_LINES, EXPECTED_TITLE, PAPERS, PDF_TOOLS, Browser,
                     BrowserTestCase, editor_made, page_url, read_words, said,
                     skip_unless_available, without_compiler)

# The command line's options, which main() reads into it.
options = argparse.Namespace()
# The page's words (words.ini), which main() reads into it.
words = {}


def experiments_with_output(warning=False):
    """(section id, README's output lines) for each experiment with a
    program; with `warning`, a third item: whether the README says that the
    compiler warns of it."""
    cases = []
    for folder in sorted((options.parts / "experiments").glob("[0-9][0-9]")):
        output = folder / "output.txt"
        if output.exists():
            case = (f"experiment-{folder.name}", output.read_text(encoding="utf-8").splitlines())
            cases.append(case + ((folder / "warnings").exists(),) if warning else case)
    return cases


def alternatives(names):
    """What the lesson's parts `names` give the page in place of a paragraph
    (<!-- page: KEY --> and <!-- paper: KEY --> before it): the keys of its
    words for the screen and for paper, and the paragraphs that paper
    keeps, where it has no words of its own, as a reader reads them."""
    screen, paper, kept = set(), set(), []
    for name in names:
        text = (options.parts / f"{name}.md").read_text(encoding="utf-8")
        for lines, paragraph in re.findall(
                r"^((?:<!-- (?:page|paper): [A-Z_]+ -->\n)+)(.+?)(?=\n\n|\n?\Z)", text,
                re.MULTILINE | re.DOTALL):
            keys = dict(re.findall(r"<!-- (page|paper): ([A-Z_]+) -->", lines))
            screen |= {keys["page"]} if "page" in keys else set()
            paper |= {keys["paper"]} if "paper" in keys else set()
            if "paper" not in keys:
                kept.append(" ".join(paragraph.replace("`", "").split()))
    return screen, paper, kept


def line_numbers(lines):
    """The numbers of `lines`, as "2" for "Line 2 - ...", or None where one
    of them is not such a line."""
    found = [re.match(r"Line (\d) ", line) for line in lines]
    return [match.group(1) for match in found] if all(found) else None


def said_of_lines(section, lines, verdict):
    """What the page says of a prediction of `lines`, the lines that the
    program of `section` writes, once it has run: `verdict` is
    ("SAME_LINES", None) where the prediction is those lines, ("OTHER_LINE",
    n) where it differs first at their line n, ("OTHER_COUNT", n) where it
    names n lines more than they are, ("NONE", None) where it is empty. The
    main question says which lines the program wrote, whatever differs."""
    key, value = verdict
    if section == "run-lesson":
        fact = said(words, "LINES_WRITTEN", lines=", ".join(line_numbers(lines)))
        if key == "NONE":
            return said(words, "NO_PREDICTION", fact=fact)
    elif key == "NONE":
        return said(words, "NO_EXPERIMENT_PREDICTION")
    elif key == "OTHER_LINE":
        fact = said(words, key, ordinal=said(words, "ORDINALS").split()[value - 1], line=lines[value - 1])
    elif key == "OTHER_COUNT":
        fact = said(words, key, written=len(lines), expected=len(lines) + value)
    else:
        fact = said(words, key)
    return words["SAY_RIGHT" if key == "SAME_LINES" else "SAY_WRONG"] + fact


def by_number_or_written_out(lines, written_out=lambda line: line):
    """Each of `lines` by its number where it is a "Line N" line, and as
    `written_out` writes it where not."""
    return [match.group(1) if match else written_out(line)
            for line, match in ((line, re.match(r"Line (\d) ", line)) for line in lines)]


def hints_for_conditions():
    """TEACHING.md's hints, as the lesson's parts give them: what to look at
    again where a condition's prediction is not so, one for each condition,
    as a reader reads them (code spans as plain text)."""
    text = (options.parts / "hints.md").read_text(encoding="utf-8")
    items = re.findall(r"^\d+\. (.*?)(?=^\d+\. |\Z)", text, re.M | re.S)
    return [" ".join(item.replace("`", "").split()) for item in items]


class PageTest(BrowserTestCase):
    @staticmethod
    def served_folder():
        return options.page

    def ways_to_open(self):
        return [("file://", page_url(options.page)), ("http://", self.server.url)]

    def test_the_lesson_writes_nothing_until_run_then_its_four_lines_and_title(self):
        for way, url in self.ways_to_open():
            with self.subTest(way):
                self.browser.open(url)
                shown = self.browser.visible_text()
                for line in EXPECTED_LINES:
                    self.assertFalse(line in shown, f"{line!r} shown before Run")
                self.assertNotEqual(self.browser.driver.title, EXPECTED_TITLE)

                self.assertEqual(self.browser.run("run-lesson"), EXPECTED_LINES)
                self.assertEqual(self.browser.driver.title, EXPECTED_TITLE)
                shown = self.browser.visible_text()
                self.assertIn(said(words, "ENDED", status=0), shown)
                self.assertIn(said(words, "TITLE_GIVEN", title=EXPECTED_TITLE), shown)
                # The answers, once it has run.
                self.assertTrue(self.browser.script(
                    "return !document.getElementById('answers').hidden"))

    def test_each_experiment_writes_the_readmes_output_and_only_when_run(self):
        cases = experiments_with_output()
        self.assertTrue(cases, "the parts hold no experiment with an output")
        self.browser.open(page_url(options.page))
        for section, expected in cases:
            with self.subTest(section):
                # Its heading as the README's shows it: Markdown rendered, no backticks left.
                title = (options.parts / "experiments" / section[-2:] / "title.txt").read_text(
                    encoding="utf-8").strip()
                self.assertEqual(self.browser.script(
                    "return document.querySelector('#' + arguments[0] + ' h2').textContent", section),
                    title.replace("`", ""))
                self.assertEqual(self.browser.console_lines(section), [])
                self.assertTrue(self.browser.script(
                    "return document.querySelector('#' + arguments[0] + ' .answer').hidden", section))
                self.assertEqual(self.browser.run(section), expected)
                self.assertEqual(self.browser.script(
                    "return document.querySelector('#' + arguments[0] + ' .run-state').textContent",
                    section), said(words, "ENDED", status=0))
                self.assertFalse(self.browser.script(
                    "return document.querySelector('#' + arguments[0] + ' .answer').hidden", section))

    def test_the_compilers_warning_shows_with_the_run_of_each_experiment_it_warns_of(self):
        cases = experiments_with_output(warning=True)
        self.assertTrue(any(warns for _, _, warns in cases), "the README gives no warning")
        self.browser.open(page_url(options.page))
        for section, _, warns in cases:
            with self.subTest(section):
                shown = ("const box = document.querySelector('#' + arguments[0] + ' .compiler');"
                         "return box === null ? null : box.hidden ? '' : box.textContent")
                self.assertEqual(self.browser.script(shown, section), "" if warns else None)
                self.browser.run(section)
                if warns:
                    messages = self.browser.script(shown, section)
                    self.assertIn("main.cpp", messages)
                    self.assertIn("warning:", messages)
                    # In the words the README quotes of the page's compiler.
                    clang = options.parts / "experiments" / section[-2:] / "warnings" / "clang.txt"
                    for line in clang.read_text(encoding="utf-8").splitlines():
                        self.assertIn(line, messages)
                else:
                    self.assertIsNone(self.browser.script(shown, section))

    def test_every_request_is_for_the_pages_own_files(self):
        folder = options.page.resolve().as_uri() + "/"
        # Each file asked for afresh, not from what earlier tests loaded.
        self.browser.driver.execute_cdp_cmd("Network.enable", {})
        self.browser.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        for way, url in self.ways_to_open():
            with self.subTest(way):
                self.browser.requested_urls()
                self.server.requests.clear()
                self.browser.open(url)
                self.browser.run("run-lesson")
                for section, _ in experiments_with_output():
                    self.browser.run(section)
                # And the code editor, which the first editor opened loads.
                self.assertEqual(self.browser.open_editor("lesson"), editor_made(options.page))
                requested = self.browser.requested_urls()
                self.assertTrue(requested)
                # Nor did the browser refuse one, or report an error.
                errors = [entry["message"] for entry in self.browser.driver.get_log("browser")
                          if entry["level"] == "SEVERE"]
                self.assertEqual(errors, [])
                base = folder if way == "file://" else self.server.url
                for requested_url in requested:
                    if urlsplit(requested_url).scheme == "data":
                        continue  # inside one of the page's own files
                    if urlsplit(requested_url).scheme == "blob":
                        # The script of the worker that runs programs, which
                        # the page made from its own scripts, in its origin.
                        origin = "null" if way == "file://" else self.server.url.rstrip("/")
                        self.assertTrue(requested_url.startswith(f"blob:{origin}/"), requested_url)
                        continue
                    self.assertTrue(requested_url.startswith(base), requested_url)
                if way == "http://":
                    self.assertTrue(self.server.requests)
                    for path, status in self.server.requests:
                        self.assertEqual(status, 200, path)

    # What a learner predicts of the conditions, and whether the page then
    # calls each prediction right: condition 1 to 4 holds, or does not.
    condition_cases = [
        ("right", ["holds", "holds", "fails", "holds"], "1 2 4 5", [True, True, True, True]),
        ("wrong", ["fails", "holds", "holds", "fails"], "1, 2, 3", [False, True, False, False]),
    ]

    def test_predictions_are_kept_across_a_reload_and_marked_against_the_output(self):
        for name, holds, lines, rights in self.condition_cases:
            with self.subTest(name):
                self.browser.open(page_url(options.page))
                for number, choice in enumerate(holds, start=1):
                    self.browser.driver.find_element("id", f"condition-{number}-{choice}").click()
                field = self.browser.driver.find_element("id", "predicted-lines")
                field.clear()
                field.send_keys(lines)
                self.browser.open(page_url(options.page))
                for number, choice in enumerate(holds, start=1):
                    self.assertTrue(self.browser.script(
                        "return document.getElementById(arguments[0]).checked",
                        f"condition-{number}-{choice}"))
                self.assertEqual(self.browser.script(
                    "return document.getElementById('predicted-lines').value"), lines)
                # Nothing said of them yet.
                for number in range(1, 5):
                    self.assertEqual(self.browser.script(
                        "return document.getElementById(arguments[0]).textContent",
                        f"condition-{number}-verdict"), "")

                self.browser.run("run-lesson")
                for number, right in enumerate(rights, start=1):
                    verdict = self.browser.script(
                        "return document.getElementById(arguments[0]).textContent", f"condition-{number}-verdict")
                    self.assertTrue(verdict.startswith(words["SAY_RIGHT" if right else "SAY_WRONG"]), verdict)

    # What a learner may write of the lines a program writes, made from
    # their numbers (for "Line N" lines alone) and the lines themselves, and
    # what the page says of it: that they are the lines, or at which of the
    # program's lines it differs, or how many more or fewer lines it
    # expected. A case that NUMBERS needs its lines all "Line N" lines,
    # WORDS some other line among them; MANY_LINES is written on more than
    # one line, which the main question's field, of one line, cannot take.
    NUMBERS, WORDS, MANY_LINES = "numbers", "words", "many lines"
    SAME = ("SAME_LINES", None)
    line_cases = [
        ("by number", {NUMBERS}, lambda numbers, lines: " ".join(numbers), SAME),
        ("by number, with commas", {NUMBERS}, lambda numbers, lines: ", ".join(numbers), SAME),
        ("by number, together", {NUMBERS}, lambda numbers, lines: "".join(numbers), SAME),
        ("by number, a line each", {NUMBERS, MANY_LINES}, lambda numbers, lines: "\n".join(numbers), SAME),
        ("L and the number", {NUMBERS}, lambda numbers, lines: " ".join(f"L{n}" for n in numbers), SAME),
        ("lines and the numbers, with and", {NUMBERS},
         lambda numbers, lines: f"lines {', '.join(numbers[:-1])} and {numbers[-1]}", SAME),
        ("Line and the number, each, in capitals", {NUMBERS},
         lambda numbers, lines: ", ".join(f"LINE {n}" for n in numbers), SAME),
        ("written out, in capitals, spaced wider", {MANY_LINES},
         lambda numbers, lines: "\n".join("  " + line.upper().replace(" ", "  ") for line in lines), SAME),
        ("by number where it has one, written out where not, on one line", set(),
         lambda numbers, lines: " ".join(by_number_or_written_out(lines)), SAME),
        ("written out without spaces around operators, nor brackets", {WORDS, MANY_LINES},
         lambda numbers, lines: "\n".join(by_number_or_written_out(lines, lambda line: re.sub(
             r"\s*([&|!=<>]+)\s*", r"\1", line).replace("(", "").replace(")", ""))), SAME),
        ("nothing", set(), lambda numbers, lines: "", ("NONE", None)),
        ("a line it never writes, first", {NUMBERS},
         lambda numbers, lines: " ".join(["9"] + numbers), ("OTHER_LINE", 1)),
        ("its first line a letter short", {MANY_LINES},
         lambda numbers, lines: "\n".join([re.sub(r"\w(?=\W*$)", "", lines[0])] + lines[1:]),
         ("OTHER_LINE", 1)),
        ("its second line left out", {NUMBERS},
         lambda numbers, lines: " ".join(numbers[:1] + numbers[2:]), ("OTHER_LINE", 2)),
        ("all but its last line", {NUMBERS},
         lambda numbers, lines: " ".join(numbers[:-1]), ("OTHER_COUNT", -1)),
        ("a line more, written out", {NUMBERS, MANY_LINES},
         lambda numbers, lines: " ".join(numbers) + "\nLine 6 - Condition is true", ("OTHER_COUNT", 1)),
    ]

    def test_a_prediction_of_lines_is_marked_as_the_learner_writes_it(self):
        """Each case, on one load of the page, in the main question's field
        and in each experiment's that it can be written in, then each
        program run and its verdict read."""
        targets = [("run-lesson", "predicted-lines", "predicted-lines-verdict", EXPECTED_LINES)] + [
            (section, f"{section}-prediction", f"{section}-verdict", lines)
            for section, lines in experiments_with_output()]
        for name, needs, prediction, verdict in self.line_cases:
            with self.subTest(name):
                self.browser.open(page_url(options.page))
                expected = {}
                for section, field_id, verdict_id, lines in targets:
                    numbers = line_numbers(lines)
                    if (numbers is None and self.NUMBERS in needs) or (
                            numbers is not None and self.WORDS in needs) or (
                            section == "run-lesson" and self.MANY_LINES in needs):
                        continue
                    field = self.browser.driver.find_element("id", field_id)
                    field.clear()
                    field.send_keys(prediction(numbers, lines))
                    expected[verdict_id] = (section, said_of_lines(section, lines, verdict))
                # Each case is tried in an experiment, and, where it is one
                # line, in the main question.
                self.assertEqual("predicted-lines-verdict" in expected, self.MANY_LINES not in needs)
                self.assertTrue(set(expected) - {"predicted-lines-verdict"})
                for verdict_id, (section, said_there) in expected.items():
                    self.browser.run(section)
                    self.assertEqual(self.browser.script(
                        "return document.getElementById(arguments[0]).textContent", verdict_id),
                        said_there, section)

    def test_a_wrong_condition_says_what_to_look_at_again(self):
        self.browser.open(page_url(options.page))
        for number, choice in enumerate(["fails", "holds", "holds", "holds"], start=1):
            self.browser.driver.find_element("id", f"condition-{number}-{choice}").click()
        self.browser.run("run-lesson")
        hints = self.browser.script(
            "return [1, 2, 3, 4].map((n) => { const hint = document.getElementById(`condition-${n}-hint`);"
            " return hint.textContent === '' ? null : hint.textContent; })")
        # Conditions 1 and 3 are not so; each says what TEACHING.md's hint
        # for it says, which names the operand that decided it.
        hint = hints_for_conditions()
        self.assertEqual([None if shown is None else " ".join(shown.split()) for shown in hints],
                         [hint[0], None, hint[2], None])

    def test_enter_in_a_field_sends_nothing_and_keeps_the_page(self):
        from selenium.webdriver.common.keys import Keys
        for way, url in self.ways_to_open():
            with self.subTest(way):
                self.browser.open(url)
                self.browser.run("run-lesson")
                self.server.requests.clear()
                field = self.browser.driver.find_element("id", "predicted-lines")
                field.clear()
                field.send_keys("1 2 4 5" + Keys.ENTER)
                self.browser.driver.find_element("id", "condition-1-holds").send_keys(Keys.ENTER)
                self.assertEqual(self.browser.driver.current_url, url)
                self.assertEqual([path for path, _ in self.server.requests if "?" in path], [])
                self.assertEqual(self.browser.console_lines("run-lesson"), EXPECTED_LINES)
                self.assertEqual(self.browser.script(
                    "return document.getElementById('predicted-lines').value"), "1 2 4 5")

    def test_each_copy_of_the_page_keeps_its_own_predictions_and_tabs_share_them(self):
        with tempfile.TemporaryDirectory() as folder:
            other = Path(folder) / "another copy"
            shutil.copytree(options.page, other)
            index = other / "index.html"
            text = index.read_text(encoding="utf-8")
            newer = text.replace('<meta name="lesson-version" content="', '<meta name="lesson-version" content="9.')
            self.assertNotEqual(newer, text)
            index.write_text(newer, encoding="utf-8")
            driver = self.browser.driver
            self.browser.open(page_url(options.page))
            driver.find_element("id", "condition-2-fails").click()
            # Another tab of the same page follows this one's predictions.
            first = driver.current_window_handle
            driver.switch_to.new_window("tab")
            self.browser.open(page_url(options.page))
            self.assertTrue(self.browser.script("return document.getElementById('condition-2-fails').checked"))
            driver.switch_to.window(first)
            driver.find_element("id", "condition-2-holds").click()
            driver.switch_to.window([handle for handle in driver.window_handles if handle != first][0])
            self.assertTrue(self.browser.script("return document.getElementById('condition-2-holds').checked"))
            driver.close()
            driver.switch_to.window(first)
            # Another copy, of another version, in another folder, keeps none of them.
            self.browser.open(page_url(other))
            self.assertFalse(self.browser.script(
                "return document.getElementById('condition-2-holds').checked"))

    def test_a_full_storage_is_said_once_and_leaves_no_note_cut_short(self):
        self.browser.open(page_url(options.page))
        self.browser.script("localStorage.clear()")
        # Most of the room file:// pages share, taken by something else.
        self.browser.script(
            "const chunk = 'x'.repeat(1 << 20);"
            "for (let i = 0; ; ++i) { try { localStorage.setItem('filler' + i, chunk); } catch (e) { break; } }"
            "for (let size = 1 << 19; size > 0; size >>= 1) {"
            "  try { localStorage.setItem('filler-small' + size, 'x'.repeat(size)); } catch (e) {} }")
        field = self.browser.driver.find_element("id", "prediction-note")
        field.send_keys("a long note " * 300)
        note = self.browser.script("return document.getElementById('storage-note')")
        self.assertIsNotNone(note)
        self.assertEqual(self.browser.script("return document.getElementById('storage-note').textContent"),
                         said(words, "STORAGE_FULL"))
        errors = [entry for entry in self.browser.driver.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [])
        self.browser.script("for (const key of Object.keys(localStorage)) if (key.startsWith('filler')) localStorage.removeItem(key)")
        self.browser.open(page_url(options.page))
        kept = self.browser.script("return document.getElementById('prediction-note').value")
        self.assertIn(kept, ["", ("a long note " * 300)])
        self.browser.script("localStorage.clear()")

    def test_clear_my_answers_takes_them_away_once_asked_the_code_too(self):
        driver = self.browser.driver
        self.browser.open(page_url(options.page))
        section = experiments_with_output()[0][0]
        original = self.browser.code(section)
        driver.find_element("id", "condition-1-holds").click()
        field = driver.find_element("id", "prediction-note")
        field.clear()
        field.send_keys("a and then b")
        self.browser.replace_code(section, original + "// my own line\n")
        driver.find_element("id", f"{section}-input").send_keys("42")
        for accept in [False, True]:
            driver.find_element("id", "clear-answers").click()
            alert = driver.switch_to.alert
            self.assertEqual(alert.text, said(words, "CLEAR_ASK"))
            if accept:
                alert.accept()
            else:
                alert.dismiss()
            kept = accept is False
            self.assertEqual(self.browser.script(
                "return document.getElementById('condition-1-holds').checked"), kept)
            # The code as the button's sentence says: taken away with the rest.
            self.assertEqual(self.browser.code(section) == original, not kept)
        self.assertEqual(self.browser.script("return document.getElementById('storage-note').textContent"),
                         said(words, "CLEARED"))
        self.browser.open(page_url(options.page))
        self.assertFalse(self.browser.script("return document.getElementById('condition-1-holds').checked"))
        self.assertEqual(self.browser.script("return document.getElementById('prediction-note').value"), "")
        self.assertEqual(self.browser.code(section), original)
        self.assertEqual(self.browser.script("return document.getElementById(arguments[0]).value",
                                             f"{section}-input"), "")

    def test_on_a_phone_no_code_line_wraps_and_a_wide_box_scrolls_alone(self):
        self.browser.open(page_url(options.page))
        self.browser.emulate(390, "light")
        self.browser.script("document.querySelectorAll('details').forEach((d) => { d.open = true; })")
        self.browser.script("window.dispatchEvent(new Event('resize'))")
        boxes = self.browser.script(
            "return [...document.querySelectorAll('pre')].filter((box) => box.checkVisibility()).map((box) => ({"
            " wraps: getComputedStyle(box).whiteSpace !== 'pre',"
            " scrolls: box.scrollWidth > box.clientWidth,"
            " marked: box.classList.contains('scrolls') && box.tabIndex === 0}))")
        self.assertTrue(boxes)
        self.assertFalse([box for box in boxes if box["wraps"]])
        self.assertTrue([box for box in boxes if box["scrolls"]], "no code box is wider than a phone")
        self.assertFalse([box for box in boxes if box["scrolls"] != box["marked"]])
        self.assertLessEqual(self.browser.script("return document.documentElement.scrollWidth"), 390)
        # A diff's markers stay in their column as its box scrolls.
        self.assertEqual(set(self.browser.script(
            "return [...document.querySelectorAll('.diff-mark')].map((m) => getComputedStyle(m).position)")),
            {"sticky"})

    def test_each_word_of_the_glossary_is_linked_from_the_lesson(self):
        self.browser.open(page_url(options.page))
        links = self.browser.script(
            "return [...document.querySelectorAll('a[href=\"#words-the-lesson-uses\"]')].map((a) => a.textContent)")
        self.assertTrue(links)
        self.assertTrue(self.browser.script("return document.getElementById('words-the-lesson-uses') !== null"))
        glossary = self.browser.script("return document.getElementById('words-the-lesson-uses').textContent")
        for word in links:
            self.assertIn(" ".join(word.split()).rstrip("s").lower(), " ".join(glossary.split()).lower())

    def test_with_javascript_off_the_page_says_so_and_its_answers_can_be_read(self):
        with Browser(javascript=False) as browser:
            browser.open(page_url(options.page))
            shown = browser.visible_text()
            self.assertIn(html.unescape(words["NO_SCRIPT"]), " ".join(shown.split()))
            summaries = browser.driver.find_elements("css selector", "noscript details summary, details summary")
            self.assertTrue(summaries)
            for summary in summaries:
                summary.click()
            shown = browser.visible_text()
            for line in EXPECTED_LINES:
                self.assertIn(line, shown)

    # The page's code editor as a copy of the page may have it, and what
    # takes the place of each editor's text box then.
    editor_cases = [
        ("as made", None, None),
        ("without lesson-editor.js", "", "plain"),
        ("made without the code editor", "(self.lessonPage ??= {}).codeEditor = null;\n", "plain"),
        ("whose script fails as it loads", "throw new Error('not this time');\n", "plain"),
        ("whose editor fails as it starts",
         "(self.lessonPage ??= {}).codeEditor = {attach() { throw new Error('not this time'); }};\n", "plain"),
    ]

    def test_the_code_editor_comes_with_the_first_editor_opened_and_the_text_box_stays_without_it(self):
        section = experiments_with_output()[0][0]
        with tempfile.TemporaryDirectory() as folder:
            for name, script, kind in self.editor_cases:
                with self.subTest(name):
                    copy = Path(folder) / name
                    shutil.copytree(options.page, copy, ignore=shutil.ignore_patterns("compiler"))
                    shutil.copytree(options.page / "compiler", copy / "compiler",
                                    ignore=shutil.ignore_patterns("yowasp-clang", "*.pch", "*.o"))
                    if script == "":
                        (copy / "lesson-editor.js").unlink()
                    elif script is not None:
                        (copy / "lesson-editor.js").write_text(script, encoding="utf-8")
                    self.browser.requested_urls()
                    self.browser.open(page_url(copy))
                    loaded = [url for url in self.browser.requested_urls() if url.endswith("/lesson-editor.js")]
                    self.assertEqual(loaded, [], "the first load fetched the code editor")
                    kind = kind or editor_made(options.page)
                    self.assertEqual(self.browser.open_editor(section), kind)
                    if script != "":
                        loaded = [url for url in self.browser.requested_urls() if url.endswith("/lesson-editor.js")]
                        self.assertEqual(loaded, [(copy / "lesson-editor.js").as_uri()])
                    shown = self.browser.script(
                        "const host = document.querySelector('#' + arguments[0] + '-editor .code-editor-host');"
                        "return [document.getElementById(arguments[0] + '-code').checkVisibility(),"
                        "        host === null ? null : host.shadowRoot.querySelector('.cm-content')"
                        "            .getAttribute('aria-label')]", section)
                    self.assertEqual(shown, [True, None] if kind == "plain" else [False, "main.cpp"])
                    # Either way the learner's code is kept.
                    code = self.browser.code(section) + "// mine\n"
                    self.browser.replace_code(section, code)
                    self.browser.open(page_url(copy))
                    self.assertEqual(self.browser.code(section), code)

    def test_the_code_editor_marks_a_stretch_of_code_for_the_page_and_takes_the_mark_away(self):
        if editor_made(options.page) == "plain":
            self.skipTest("the page was made without its code editor")
        self.browser.open(page_url(options.page))
        self.assertEqual(self.browser.open_editor("lesson"), "code")
        line = 1 + options.source.read_text(encoding="utf-8").split("if (a && b)", 1)[0].count("\n")
        marked = ("const root = document.querySelector('#lesson-editor .code-editor-host').shadowRoot;"
                  "return [...root.querySelectorAll('.a-step')].map((mark) => [mark.textContent, mark.title])")
        self.browser.script(
            "const editor = lessonPage.editors.get('run-lesson');"
            "editor.showLine(arguments[0], 9);"
            "window.stepMark = editor.markRange({line: arguments[0], column: 9}, {line: arguments[0], column: 15},"
            "                                   {className: 'a-step', title: 'a is looked at first'});", line)
        from selenium.webdriver.support.ui import WebDriverWait
        WebDriverWait(self.browser.driver, 5).until(lambda driver: driver.execute_script(marked))
        self.assertEqual(self.browser.script(marked), [["a && b", "a is looked at first"]])
        self.browser.script("window.stepMark.remove()")
        self.assertEqual(self.browser.script(marked), [])

    def test_each_editor_lists_every_option_it_builds_with(self):
        flags = json.loads((Path(__file__).resolve().parents[2] / "web" / "compiler" / "flags.json").read_text(
            encoding="utf-8"))
        options_given = flags["compile"] + flags["link"] + flags["checks"] + ["-include-pch", "-include"]
        self.browser.open(page_url(options.page))
        listed = self.browser.script(
            "return [...document.querySelectorAll('.editor')].map((editor) =>"
            " [...editor.querySelectorAll('.build-options dt code')].flatMap((code) => code.textContent.split(' ')))")
        self.assertEqual(len(listed), 1 + len(list((options.parts / "experiments").iterdir())))
        for each in listed:
            self.assertTrue(set(options_given) <= set(each), set(options_given) - set(each))
            # Each with why.
        self.assertEqual(self.browser.script(
            "return [...document.querySelectorAll('.build-options dd')].filter((why) => why.textContent.trim() === '')"
            ".length"), 0)

    def test_main_cpp_is_on_the_page_folded_until_opened(self):
        self.browser.open(page_url(options.page))
        shown = "return document.querySelector('#source pre code').checkVisibility()"
        code = "return document.querySelector('#source pre code').textContent"
        self.assertFalse(self.browser.script(shown))
        self.assertEqual(self.browser.script(code), options.source.read_text(encoding="utf-8"))
        self.browser.driver.find_element("css selector", "#source summary").click()
        self.assertTrue(self.browser.script(shown))

    # What a page prints for each of its choices, before the lesson has run
    # and after: (page, choice, run first, printed, not printed).
    TEACHERS_OWN = ["notes", "projector", "compiler-download", "answer-key-on-screen",
                    "words-the-lesson-uses"]
    print_cases = [
        ("index.html", "lesson", False, ["questions"],
         ["run-lesson", "answers", "source", "worksheet"]),
        ("index.html", "lesson", True, ["questions", "run-lesson", "answers"],
         ["source", "worksheet"]),
        ("index.html", "worksheet", False, ["worksheet"], ["questions", "answers"]),
        ("teacher.html", "answer-key", False, ["answer-key"], ["worksheet"] + TEACHERS_OWN),
        ("teacher.html", "worksheet", False, ["worksheet"], ["answer-key"] + TEACHERS_OWN),
        ("teacher.html", "notes", False, ["notes"],
         ["answer-key", "worksheet"] + TEACHERS_OWN[1:]),
    ]

    def test_each_print_choice_prints_its_part_and_nothing_not_yet_run(self):
        driver = self.browser.driver
        for page, choice, run_first, printed, not_printed in self.print_cases:
            with self.subTest(page=page, choice=choice, run_first=run_first):
                self.browser.open(page_url(options.page, page))
                if run_first:
                    self.browser.run("run-lesson")
                driver.find_element("id", f"print-{choice}").click()
                driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
                try:
                    for section in printed + not_printed:
                        shown = self.browser.script(
                            "return document.getElementById(arguments[0]).getClientRects().length > 0",
                            section)
                        self.assertEqual(shown, section in printed, section)
                    # Nor the links to the other languages' pages, which
                    # lead nowhere on paper.
                    self.assertEqual(self.browser.script(
                        "return [...document.querySelectorAll('nav.languages')]"
                        ".filter((nav) => nav.getClientRects().length > 0).length"), 0)
                finally:
                    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})

    def test_the_answer_key_is_the_teachers_page_alone_folded_on_its_screen(self):
        self.browser.open(page_url(options.page))
        self.assertIsNone(self.browser.script("return document.getElementById('answer-key')"))
        self.assertIsNone(self.browser.script("return document.getElementById('print-answer-key')"))
        self.assertEqual(self.browser.script(
            "return [...document.links].filter((a) => /teacher/.test(a.href)).length"), 0)
        self.browser.open(page_url(options.page, "teacher.html"))
        key = self.browser.script("return document.getElementById('answer-key').textContent")
        for line in EXPECTED_LINES:
            self.assertIn(line, key)
        self.assertTrue(self.browser.script(
            "return [...document.links].some((a) => a.href.endsWith('/index.html'))"))
        # On the screen, folded until the teacher opens it.
        for line in EXPECTED_LINES:
            self.assertNotIn(line, self.browser.visible_text())
        self.browser.driver.find_element("css selector", "#answer-key-on-screen summary").click()
        shown = self.browser.visible_text()
        for line in EXPECTED_LINES + ["Line 3 - Condition is true"]:
            self.assertIn(line, shown)

    def printing(self, page, choice):
        """Opens `page` and chooses what it prints, as a teacher does."""
        self.browser.open(page_url(options.page, page))
        self.browser.driver.find_element("id", f"print-{choice}").click()
        if not all(shutil.which(tool) for tool in PDF_TOOLS):
            self.skipTest(f"no {' or '.join(PDF_TOOLS)} to read the printout with "
                          "(Debian: poppler-utils)")

    def tick_sheets(self, wanted):
        """Ticks the parts of the worksheet to print whose ids are `wanted`,
        and no other; gives back every part's id."""
        sheets = self.browser.script(
            "return [...document.getElementsByName('print-sheet')].map((box) => box.value)")
        for sheet in sheets:
            box = self.browser.driver.find_element("id", f"print-{sheet}")
            if box.is_selected() != (sheet in wanted):
                box.click()
        return sheets

    def test_each_part_of_the_worksheet_prints_on_two_pages_at_most_each_question_with_its_room(self):
        """Each part alone, on A4 and on Letter, in every language: two pages
        at most, the exit ticket's slips on one; a question's heading and its
        last room's words on one page; and all of them, each begun on a page
        of its own."""
        # A question, by its heading, and the words at its last room: that
        # room's label, or the paragraph just before it.
        questions = (
            "return [...document.querySelectorAll('#' + arguments[0] + ' .sheet-section')]"
            ".filter((section) => section.querySelector('.writing-room')).map((section) => {"
            "  const rooms = section.querySelectorAll('.writing-room');"
            "  const last = rooms[rooms.length - 1];"
            "  const label = last.querySelector('.writing-label');"
            "  return [section.querySelector('h1, h2, h3, h4, h5, h6').textContent,"
            "          (label || last.previousElementSibling).textContent]; })")
        # The teacher's page prints the same worksheet (its words for paper
        # are tested below).
        for page in ["index.html"] + [f"index.{language}.html" for language in options.language]:
            self.printing(page, "worksheet")
            sheets = self.tick_sheets([])
            self.assertEqual(len(sheets), 4, "the questions, two parts of experiments, the ticket")
            total = {paper: 0 for paper in PAPERS}
            for sheet in sheets:
                self.tick_sheets([sheet])
                slips = self.browser.script(
                    "return document.querySelectorAll('#' + arguments[0] + ' .slip').length", sheet)
                asked = [[" ".join(text.split()) for text in question]
                         for question in self.browser.script(questions, sheet)]
                self.assertTrue(slips or asked, sheet)
                for paper in PAPERS:
                    with self.subTest(page=page, sheet=sheet, paper=paper):
                        pages, texts = self.browser.printed(paper)
                        total[paper] += pages
                        self.assertLessEqual(pages, 1 if slips else 2)
                        self.assertEqual(slips, 3 if sheet == sheets[-1] else 0)
                        on = 0
                        for heading, last_words in asked:
                            on = next(number for number in range(on, pages)
                                      if heading in texts[number])
                            after = texts[on][texts[on].index(heading):]
                            self.assertIn(last_words, after, f"{heading}: not on page {on + 1}")
            self.tick_sheets(sheets)
            for paper in PAPERS:
                with self.subTest(page=page, sheets="all", paper=paper):
                    self.assertEqual(self.browser.printed(paper)[0], total[paper])

    # The pages' own words that speak of the screen alone, by their keys in
    # words.ini: the controls, and what a page says of itself, its tab and
    # its browser. Beside them, the words of each <!-- page: KEY -->.
    SCREEN_ONLY = [
        "SKIP_TO_LESSON", "SKIP_TO_NOTES", "PAGE_INTRODUCTION", "NO_SCRIPT", "RUN_IT",
        "RUN_IT_INTRODUCTION", "RUN_THE_PROGRAM", "RUN_EXPERIMENT", "STOP", "EDIT_AND_BUILD",
        "EDITOR_INTRODUCTION", "BUILD_AND_RUN", "RESET", "SOURCE_SUMMARY", "PRINT_OR_START_AGAIN",
        "WHAT_THE_PAGE_PRINTS", "PRINT", "PRINT_LESSON", "PRINT_WORKSHEET", "WORKSHEET_PARTS",
        "CLEAR_INTRODUCTION", "CLEAR", "TEACHER_INTRODUCTION", "PROJECTOR_INTRODUCTION",
        "SHOW_LARGE", "CLASS_SIZE", "READ_ANSWER_KEY", "PRINT_ANSWER_KEY", "PRINT_NOTES",
        "SAY_TITLE_KEPT", "SAY_TITLE_GIVEN", "SAY_RUNNING", "SAY_NO_COMPILER",
        "SAY_BUILD_NEEDS_A_WEB_ADDRESS", "SAY_BACK_TO_THE_NOTES", "SAY_STORAGE_FULL",
        "SAY_CLEARED"]
    # What each print holds of the lesson's parts, whose <!-- paper: KEY -->
    # words it prints.
    printed_parts = {
        "lesson": ["questions", "answers", "experiments", "glossary"],
        "worksheet": ["worksheet"],
        "answer-key": ["answer-key"],
        "notes": ["teaching", "hints"],
    }

    def test_no_print_says_what_only_the_screen_can_show(self):
        """Every print of either page, in every language, the lesson's both
        before a run and with every program run and main.cpp open: none of
        the words for the screen; the words for paper, where the lesson's
        parts name them (<!-- paper: KEY -->), and else, in English, the
        lesson's own paragraph."""
        screen = set(self.SCREEN_ONLY).union(*(alternatives(names)[0]
                                               for names in self.printed_parts.values()))
        self.assertTrue(all(alternatives(self.printed_parts[choice])[1]
                            for choice in ("lesson", "worksheet")))
        self.assertTrue(alternatives(self.printed_parts["lesson"])[2])
        # The text that each element shows on paper, whole: a short label
        # may be words of the lesson's own text too ("its Print button"),
        # where alone it is the control.
        shown_whole = (
            "return [...document.querySelectorAll('body *')]"
            ".filter((element) => element.getClientRects().length > 0)"
            ".map((element) => element.innerText.split(/\\s+/).join(' ').trim())")
        prints = [("index", "lesson", False), ("index", "lesson", True),
                  ("index", "worksheet", False), ("teacher", "answer-key", False),
                  ("teacher", "worksheet", False), ("teacher", "notes", False)]
        driver = self.browser.driver
        for language in ["en"] + options.language:
            said_here = words if language == "en" else read_words(
                options.translations / language / "words.ini")
            for page, choice, run in prints:
                name = f"{page}.html" if language == "en" else f"{page}.{language}.html"
                with self.subTest(page=name, choice=choice, run=run):
                    self.printing(name, choice)
                    if run:
                        for section in ["run-lesson"] + [
                                section for section, _ in experiments_with_output()]:
                            self.browser.run(section)
                        driver.find_element("css selector", "#source summary").click()
                    printed = " ".join(self.browser.printed("A4")[1])
                    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
                    try:
                        whole = set(self.browser.script(shown_whole))
                    finally:
                        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
                    for key in sorted(screen):
                        # Alone, as a label or a sentence, with any {name}
                        # filled in; and any run of four words or more of
                        # it, anywhere.
                        alone = re.compile(".+?".join(re.escape(phrase) for phrase in re.split(
                            r"\{\w+\}", " ".join(as_read(said_here[key]).split()))))
                        self.assertFalse([text for text in whole if alone.fullmatch(text)],
                                         f"{key} on paper")
                        for phrase in phrases(said_here[key]):
                            if len(phrase.split()) >= 4:
                                self.assertIsNone(re.search(
                                    rf"(?<!\w){re.escape(phrase)}(?!\w)", printed),
                                    f"{key} on paper: {phrase}")
                    _, paper, kept = alternatives(self.printed_parts[choice])
                    for key in sorted(paper):
                        for phrase in phrases(said_here[key]):
                            self.assertIn(phrase, printed, key)
                    for paragraph in kept if language == "en" else []:
                        self.assertIn(paragraph, printed)

    def test_the_screen_says_the_pages_words_for_it_never_papers(self):
        screen, paper, kept = alternatives(self.printed_parts["lesson"])
        self.assertTrue(screen and paper and kept)
        self.browser.open(page_url(options.page))
        shown = " ".join(self.browser.visible_text().split())
        for key in sorted(screen | paper):
            for phrase in phrases(words[key]):
                self.assertEqual(phrase in shown, key in screen, f"{key}: {phrase}")
        for paragraph in kept:
            self.assertNotIn(paragraph, shown)

    def test_a_note_prints_whole_as_the_lesson_stands(self):
        note = [f"Line {number} of my note: b is looked at, or not." for number in range(1, 13)]
        self.printing("index.html", "lesson")
        fields = ["prediction-note", "experiment-01-prediction",
                  f"{self.browser.learners_own_experiment()}-note"]
        for field in fields:
            self.browser.driver.find_element("id", field).send_keys("\n".join(note))
        for paper in PAPERS:
            with self.subTest(paper):
                printed = " ".join(self.browser.printed(paper)[1])
                for line in note:
                    self.assertEqual(printed.count(line), len(fields), line)

    def test_every_link_within_a_page_leads_to_an_element_of_it(self):
        for language in ["en"] + options.language:
            for page in ("index", "teacher"):
                name = f"{page}.html" if language == "en" else f"{page}.{language}.html"
                with self.subTest(name):
                    self.browser.open(page_url(options.page, name))
                    links = self.browser.script(
                        "return [...document.querySelectorAll('a[href^=\"#\"]')].map((a) =>"
                        " [a.getAttribute('href'), document.getElementById("
                        "decodeURIComponent(a.getAttribute('href').slice(1))) !== null])")
                    # The glossary's words among them, on both pages.
                    self.assertIn(["#words-the-lesson-uses", True], links)
                    self.assertEqual([href for href, found in links if not found], [])

    def test_the_teachers_page_gives_what_the_first_build_fetches_and_a_classs_total(self):
        def size(count):
            # As the page writes a size: whole megabytes, or gigabytes to a tenth.
            return (f"{round(count / 1e6):,} MB" if count < 1e9
                    else f"{count / 1e9:,.1f}".removesuffix(".0") + " GB")

        shown = "return document.getElementById(arguments[0]).innerText"
        if without_compiler(options.page) is None:
            self.browser.open(page_url(options.page, "teacher.html"))
            # The page's own list of what its first Build fetches.
            fetched = sum(file["bytes"] for file in self.browser.script(
                "return self.lessonPage.compilerFiles.files"))
            self.assertGreater(fetched, 0)
            self.assertEqual(self.browser.script(shown, "compiler-bytes"), said(
                words, "COMPILER_BYTES", size=size(fetched), bytes=f"{fetched:,}"))
            for learners in (None, 30, 1):
                if learners is not None:
                    field = self.browser.driver.find_element("id", "class-size")
                    field.clear()
                    field.send_keys(str(learners))
                with self.subTest(learners=learners):
                    self.assertEqual(self.browser.script(shown, "class-bytes"), said(
                        words, "CLASS_BYTES", total=size(fetched * (learners or 25))))
        # A copy made without the compiler says so, and counts nothing.
        with tempfile.TemporaryDirectory() as folder:
            for name in ("teacher.html", "lesson.css", "lesson.js"):
                shutil.copy(options.page / name, folder)
            (Path(folder) / "compiler").mkdir()
            (Path(folder) / "compiler" / "files.js").write_text(
                "(self.lessonPage ??= {}).compilerFiles = null;\n", encoding="utf-8")
            self.browser.open(page_url(folder, "teacher.html"))
            self.assertEqual(self.browser.script(shown, "compiler-bytes"),
                             said(words, "CLASS_NO_COMPILER"))
            self.assertFalse(self.browser.script(
                "return document.getElementById('class-size').checkVisibility()"))

    def test_the_printed_worksheet_has_room_to_write_sized_to_each_answer(self):
        driver = self.browser.driver
        self.browser.open(page_url(options.page))
        driver.find_element("id", "print-worksheet").click()
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        try:
            # Each question's rooms, by its heading: each room's lines' heights.
            rooms = dict(self.browser.script(
                "return [...document.querySelectorAll('#worksheet .sheet-section')]"
                ".filter((section) => section.querySelector('.writing-room')).map((section) =>"
                " [section.querySelector('h1, h2, h3, h4, h5, h6').textContent,"
                "  [...section.querySelectorAll('.writing-room')].map((room) =>"
                "   [...room.children].map((line) => line.getBoundingClientRect().height))])"))
            for height in (height for question in rooms.values() for room in question
                           for height in room):
                self.assertAlmostEqual(height, 8 / 25.4 * 96, delta=0.5)  # 8 mm
            for folder in sorted((options.parts / "experiments").iterdir()):
                title = (folder / "title.txt").read_text(encoding="utf-8").strip().replace("`", "")
                with self.subTest(title):
                    output = folder / "output.txt"
                    if output.exists():
                        # A line for the "Line N" lines, by their numbers, and
                        # one for each other; then why.
                        others = [line for line in output.read_text(encoding="utf-8").splitlines()
                                  if not re.match(r"Line \d ", line)]
                        self.assertGreaterEqual(len(rooms[title][0]), 1 + len(others))
                        self.assertEqual(len(rooms[title]), 2)
                    else:
                        # The learners' own: its edit, and its three questions.
                        self.assertGreaterEqual(len(rooms[title]), 3)
            styles = self.browser.script(
                "const style = (q, p) => getComputedStyle(document.querySelector(q))[p];"
                "return [style('#worksheet pre', 'breakInside'), style('#worksheet h3', 'breakAfter'),"
                " style('#worksheet .sheet-section', 'breakInside')]")
            self.assertEqual(styles, ["avoid", "avoid", "avoid"])
            # Its words of the glossary, which is not printed with it, print
            # as text, not as links.
            links = self.browser.script(
                "return [...document.querySelectorAll('#worksheet a[href^=\"#\"]')].map((link) =>"
                " getComputedStyle(link).textDecorationLine)")
            self.assertTrue(links)
            self.assertEqual(set(links), {"none"})
        finally:
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})

    def test_the_projector_shows_the_questions_and_truth_tables_alone(self):
        driver = self.browser.driver
        self.browser.open(page_url(options.page, "teacher.html"))
        shown = ("return ['projected', 'notes', 'print'].map((id) =>"
                 " document.getElementById(id).getClientRects().length > 0)")
        found = driver.execute_cdp_cmd("Runtime.evaluate", {
            "expression": "document.getElementById('projector-button')"})["result"]["objectId"]

        def heard():
            # The button as a screen reader hears it, from Chromium's
            # accessibility tree: a button that says what it will do, never
            # a toggle, pressed or not; and whether it has the focus.
            node = driver.execute_cdp_cmd("Accessibility.getPartialAXTree", {
                "objectId": found, "fetchRelatives": False})["nodes"][0]
            states = {state["name"] for state in node.get("properties", [])}
            return [node["role"]["value"], node["name"]["value"], "pressed" in states,
                    self.browser.script("return document.activeElement.id") == "projector-button"]

        show_large = html.unescape(words["SHOW_LARGE"])
        self.assertEqual(self.browser.script(shown), [True, True, True])
        self.assertEqual(heard(), ["button", show_large, False, False])
        driver.find_element("id", "projector-button").click()
        self.assertEqual(self.browser.script(shown), [True, False, False])
        # It says what it will do now, and keeps the focus.
        self.assertEqual(heard(), ["button", said(words, "BACK_TO_THE_NOTES"), False, True])
        # The page's heading, kept for a screen reader, shows nowhere on the screen.
        self.assertEqual(self.browser.script(
            "return [...document.querySelectorAll('header, header *')]"
            ".flatMap((element) => [...element.getClientRects()])"
            ".filter((box) => box.width > 1 && box.height > 1 && box.right > 0 && box.bottom > 0"
            " && box.left < innerWidth && box.top < innerHeight).length"), 0)
        self.assertIn("a && b", self.browser.script(
            "return document.getElementById('projected').innerText"))
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        # Escape, from wherever the focus went in the large view, brings it
        # back to the button.
        self.browser.script("document.querySelector('#projected a').focus()")
        self.assertFalse(heard()[3])
        ActionChains(driver).send_keys(Keys.ESCAPE).perform()
        self.assertEqual(self.browser.script(shown), [True, True, True])
        self.assertEqual(heard(), ["button", show_large, False, True])
        for _ in range(2):
            driver.find_element("id", "projector-button").click()
        # Its "Back to the notes" does what it says.
        self.assertEqual(self.browser.script(shown), [True, True, True])
        self.assertEqual(heard(), ["button", show_large, False, True])


def as_read(text):
    """A page's text (words.ini's, HTML) as a reader reads it: its tags taken
    out, its entities read."""
    return html.unescape(re.sub(r"<[^>]+>", "", text))


def phrases(text):
    """The parts of a page's text that a reader reads (as_read), apart at
    each {name}."""
    return [" ".join(piece.split()) for piece in re.split(r"\{\w+\}", as_read(text))
            if re.search(r"[A-Za-z]{2}", piece)]


# The page's words that every language writes alike: the program's name and version.
SAME_IN_EVERY_LANGUAGE = {"KICKER"}
# A word that one language spells as English does.
SAME_WORD = {("es", "SAY_ERROR")}


class TranslatedPageTest(BrowserTestCase):
    """Each translation's pages, as a learner of that language meets them:
    the page in the language's lang, the program's four lines and title, a
    prediction marked in the language's words, no English word of the
    page's own left, and predictions apart from another language's."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.english = read_words(options.words)

    def test_each_language_runs_the_lesson_and_marks_a_prediction_in_its_own_words(self):
        self.assertTrue(options.language, "no translation was made")
        for language in options.language:
            with self.subTest(language):
                translated = read_words(options.translations / language / "words.ini")
                self.browser.open(page_url(options.page, f"index.{language}.html"))
                self.assertEqual(self.browser.script("return document.documentElement.lang"),
                                 language)
                shown = self.browser.visible_text()
                for line in EXPECTED_LINES:
                    self.assertNotIn(line, shown)
                self.browser.driver.find_element("id", "condition-1-holds").click()
                self.browser.driver.find_element("id", "condition-3-holds").click()
                self.assertEqual(self.browser.run("run-lesson"), EXPECTED_LINES)
                self.assertEqual(self.browser.driver.title, EXPECTED_TITLE)
                verdicts = self.browser.script(
                    "return [1, 3].map((n) => document.getElementById(`condition-${n}-verdict`)"
                    ".textContent)")
                self.assertTrue(verdicts[0].startswith(translated["SAY_RIGHT"]), verdicts[0])
                self.assertTrue(verdicts[1].startswith(translated["SAY_WRONG"]), verdicts[1])
                self.assertNotEqual(translated["SAY_RIGHT"], self.english["SAY_RIGHT"])

    def test_no_english_word_of_the_pages_own_is_left_in_a_translated_page(self):
        for language in options.language:
            translated = read_words(options.translations / language / "words.ini")
            for page in ("index", "teacher"):
                with self.subTest(language=language, page=page):
                    self.browser.open(page_url(options.page, f"{page}.{language}.html"))
                    if page == "index":
                        self.browser.run("run-lesson")
                    # What a reader reads, code aside (in the editors too),
                    # which stays as it is in every language, and the links to the other languages, each
                    # named in its own: the text, the labels, the page's sentences.
                    shown = self.browser.script(
                        "const page = document.body.cloneNode(true);"
                        "page.querySelectorAll('pre, code, .code-editor, #page-words, nav.languages').forEach((e) => e.remove());"
                        "const labels = [...document.querySelectorAll('[aria-label]')]"
                        "  .map((e) => e.getAttribute('aria-label'));"
                        "return [page.textContent, ...labels, document.title,"
                        "  document.getElementById('page-words')?.textContent || ''].join('\\n')")
                    shown = " ".join(shown.split())
                    # Each element's own text, and each label, whole: where a
                    # single English word would stand alone (a button's, a heading's).
                    whole = set(self.browser.script(
                        "return [...document.querySelectorAll('body *')].filter((e) =>"
                        " !e.closest('pre, code, .code-editor, script, nav.languages')).map((e) => e.textContent.trim())"
                        ".concat([...document.querySelectorAll('[aria-label]')]"
                        ".map((e) => e.getAttribute('aria-label')))"))
                    for key, english in self.english.items():
                        if key in SAME_IN_EVERY_LANGUAGE or (language, key) in SAME_WORD:
                            continue
                        self.assertNotEqual(translated.get(key), english, f"{key} in {language}")
                        for phrase in phrases(english):
                            # One word of English may be a word of the language too
                            # ("des Experiments"): only alone would it be English.
                            left = (phrase in whole if len(phrase.split()) == 1 else
                                    re.search(rf"(?<!\w){re.escape(phrase)}(?!\w)", shown))
                            self.assertFalse(left, f"{key} is English on the {language} page: "
                                                   f"{phrase}")

    def test_each_language_keeps_its_own_predictions(self):
        first, *others = options.language + ["en"]
        self.browser.open(page_url(options.page, f"index.{first}.html"))
        self.browser.driver.find_element("id", "condition-2-fails").click()
        for language in others:
            with self.subTest(language):
                name = "index.html" if language == "en" else f"index.{language}.html"
                self.browser.open(page_url(options.page, name))
                self.assertFalse(self.browser.script(
                    "return document.getElementById('condition-2-fails').checked"))
        self.browser.open(page_url(options.page, f"index.{first}.html"))
        self.assertTrue(self.browser.script(
            "return document.getElementById('condition-2-fails').checked"))

    def test_each_page_links_to_itself_in_every_other_language(self):
        everyone = ["en"] + options.language
        for language in everyone:
            for page in ("index", "teacher"):
                name = f"{page}.html" if language == "en" else f"{page}.{language}.html"
                with self.subTest(name):
                    self.browser.open(page_url(options.page, name))
                    linked = self.browser.script(
                        "return [...document.querySelectorAll('nav.languages a')]"
                        ".map((a) => [a.hreflang, a.getAttribute('href')])")
                    expected = [[other, f"{page}.html" if other == "en" else f"{page}.{other}.html"]
                                for other in everyone if other != language]
                    self.assertEqual(linked, expected)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, type=Path)
    parser.add_argument("--parts", required=True, type=Path)
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--words", required=True, type=Path)
    parser.add_argument("--translations", required=True, type=Path)
    parser.add_argument("--language", action="append", default=[])
    parser.add_argument("--unavailable", default="")
    rest = parser.parse_known_args(namespace=options)[1]
    skip_unless_available(options.unavailable)
    words.update(read_words(options.words))
    if not options.language:
        del globals()["TranslatedPageTest"]  # no translation was made: nothing to examine
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
