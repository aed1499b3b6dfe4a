"""The web page as a learner meets it, in Debian's Chromium: opened from its
folder (file://) and from a web server, it shows nothing a program writes
until that program's Run; then exactly what the program wrote, the title it
gave the tab and its exit status; each experiment's program writes the
README's output for it; the predictions are kept across a reload and marked
against what the program wrote; main.cpp is folded until opened; the page
asks for nothing but its own files; and it prints the lesson as it stands, the worksheet or the key.

  page_test.py --page DIR --parts DIR --source main.cpp [--unavailable WHY]

DIR of --parts is the lesson's parts that the page was made from, whose
experiments/NN/output.txt give the README's output of each experiment;
main.cpp, the lesson's source, which the page shows folded."""

import argparse
import sys
import unittest
from pathlib import Path
from urllib.parse import urlsplit

from browser import (EXPECTED_LINES, EXPECTED_TITLE, Browser, LoopbackServer, page_url,
                     skip_unless_available)

options = None


def experiments_with_output(warning=False):
    """(section id, README's output lines) for each experiment with a
    program; with `warning`, a third item: whether the README says that the
    compiler warns of it."""
    cases = []
    for folder in sorted((options.parts / "experiments").glob("[0-9][0-9]")):
        output = folder / "output.txt"
        if output.exists():
            case = (f"experiment-{folder.name}", output.read_text(encoding="utf-8").splitlines())
            cases.append(case + ((folder / "warning.txt").exists(),) if warning else case)
    return cases


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = Browser()
        cls.server = LoopbackServer(options.page)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()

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
                self.assertIn("It ended with exit status 0.", shown)
                self.assertIn(f"the title \u201c{EXPECTED_TITLE}\u201d", shown)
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
                self.assertIn("It ended with exit status 0.", self.browser.script(
                    "return document.querySelector('#' + arguments[0] + ' .run-state').textContent",
                    section))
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
                    self.assertIn("main.cpp", self.browser.script(shown, section))
                    self.assertIn("warning:", self.browser.script(shown, section))
                else:
                    self.assertIsNone(self.browser.script(shown, section))

    def test_every_request_is_for_the_pages_own_files(self):
        folder = options.page.resolve().as_uri() + "/"
        for way, url in self.ways_to_open():
            with self.subTest(way):
                self.browser.requested_urls()
                self.server.requests.clear()
                self.browser.open(url)
                self.browser.run("run-lesson")
                for section, _ in experiments_with_output():
                    self.browser.run(section)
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
                    self.assertTrue(requested_url.startswith(base), requested_url)
                if way == "http://":
                    self.assertTrue(self.server.requests)
                    for path, status in self.server.requests:
                        self.assertEqual(status, 200, path)

    # What a learner predicts, and the verdict the page gives on each once
    # the program has run: condition 1 to 4 holds, and the lines in order.
    prediction_cases = [
        ("right", ["holds", "holds", "fails", "holds"], "1 2 4 5",
         ["Right", "Right", "Right", "Right"], "Right"),
        ("wrong", ["fails", "holds", "holds", "fails"], "1, 2, 3",
         ["Not so", "Right", "Not so", "Not so"], "Not so"),
    ]

    def test_predictions_are_kept_across_a_reload_and_marked_against_the_output(self):
        for name, holds, lines, verdicts, lines_verdict in self.prediction_cases:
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
                for number in range(1, 5):
                    self.assertTrue(self.browser.script(
                        "return document.getElementById(arguments[0]).hidden",
                        f"condition-{number}-verdict"))

                self.browser.run("run-lesson")
                for number, verdict in enumerate(verdicts, start=1):
                    self.assertTrue(self.browser.script(
                        "return document.getElementById(arguments[0]).textContent",
                        f"condition-{number}-verdict").startswith(verdict + ":"), number)
                self.assertTrue(self.browser.script(
                    "return document.getElementById('predicted-lines-verdict').textContent"
                ).startswith(lines_verdict + ":"))


    def test_an_experiments_prediction_is_marked_against_what_its_program_wrote(self):
        section, expected = experiments_with_output()[0]
        field_id = f"{section}-prediction"
        for predicted, verdict in [("\n".join(expected) + "\n", "Right"),
                                   ("\n".join(expected[1:]), "Not so")]:
            with self.subTest(verdict):
                self.browser.open(page_url(options.page))
                field = self.browser.driver.find_element("id", field_id)
                field.clear()
                field.send_keys(predicted)
                self.browser.run(section)
                self.assertTrue(self.browser.script(
                    "return document.getElementById(arguments[0]).textContent",
                    f"{section}-verdict").startswith(verdict + ":"))

    def test_main_cpp_is_on_the_page_folded_until_opened(self):
        self.browser.open(page_url(options.page))
        shown = "return document.querySelector('#source pre code').checkVisibility()"
        code = "return document.querySelector('#source pre code').textContent"
        self.assertFalse(self.browser.script(shown))
        self.assertEqual(self.browser.script(code), options.source.read_text(encoding="utf-8"))
        self.browser.driver.find_element("css selector", "#source summary").click()
        self.assertTrue(self.browser.script(shown))

    # What the page prints for each choice of the teacher's, before the
    # lesson has run and after: (choice, run first, printed, not printed).
    print_cases = [
        ("lesson", False, ["questions"], ["answers", "worksheet", "answer-key"]),
        ("lesson", True, ["questions", "answers"], ["worksheet", "answer-key"]),
        ("worksheet", False, ["worksheet"], ["questions", "answers", "answer-key"]),
        ("answer-key", False, ["answer-key"], ["questions", "answers", "worksheet"]),
    ]

    def test_each_print_choice_prints_its_part_and_nothing_not_yet_run(self):
        driver = self.browser.driver
        for choice, run_first, printed, not_printed in self.print_cases:
            with self.subTest(choice=choice, run_first=run_first):
                self.browser.open(page_url(options.page))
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
                finally:
                    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})


def main():
    global options  # pylint: disable=global-statement
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, type=Path)
    parser.add_argument("--parts", required=True, type=Path)
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--unavailable", default="")
    options, rest = parser.parse_known_args()
    skip_unless_available(options.unavailable)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
