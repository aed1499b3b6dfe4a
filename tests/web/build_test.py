"""The learner's page as a learner writes code on it, in Debian's Chromium,
served over loopback HTTP: an edit of main.cpp, built by the page's own
compiler, writes the lines and gives the title of the edited program, with
the compiler's warnings, each by its line; a compile error shows its line
and runs nothing; a program that never ends is ended by Stop, one that
writes without end by the page's limit, and a division by zero is said as
such, and the page's own programs run after each; the code survives a
reload, and Reset puts back the code as it came; the first load fetches no
compiler, the first Build fetches it with its progress shown, and every
request is for the page's own files. Opened from file://, the page says at
its Build button that building needs a web address, and its own programs
still run.

  build_test.py --page DIR --parts DIR --source main.cpp --words words.ini
      [--unavailable WHY] BuildTest|FileBuildTest

DIR of --parts is the lesson's parts that the page was made from:
experiments/NN/main.cpp and output.txt, each experiment's code and the
README's output of it, and warnings/clang.txt, what the page's compiler
warns of it."""

import argparse
import sys
import time
import unittest
from pathlib import Path
from urllib.parse import urlsplit

from browser import (EXPECTED_LINES, EXPECTED_TITLE, Browser, BrowserTestCase, page_url,
                     read_words, said, skip, skip_unless_available, without_compiler)

# The command line's options, which main() reads into it.
options = argparse.Namespace()
# The page's words (words.ini), which main() reads into it.
words = {}

# The longest a Build and its run may take, the first one's fetch of the
# compiler included, on a slow machine, in seconds.
BUILD_TIMEOUT = 300


def lesson_code():
    return options.source.read_text(encoding="utf-8")


def experiment_folders():
    """Each experiment's folder of the lesson's parts that has a program."""
    return [folder for folder in sorted((options.parts / "experiments").glob("[0-9][0-9]"))
            if (folder / "output.txt").exists()]


def insert_before_return(code, statements):
    """`code`, the lesson's main.cpp, with `statements` put in just before
    the status it returns, so that they run after its four lines."""
    marker = "    return output_exit_status();"
    assert marker in code, "main.cpp no longer ends as this test expects"
    return code.replace(marker, statements + "\n" + marker)


class BuildTest(BrowserTestCase):
    @staticmethod
    def served_folder():
        return options.page

    def setUp(self):
        # Each test starts from the code as it came: none kept by another.
        self.browser.open(self.server.url)
        self.browser.script("localStorage.clear()")
        self.browser.open(self.server.url)
        # Where a learner builds code of their own.
        self.own = self.browser.learners_own_experiment()

    def open_editor(self, section, code=None):
        """Opens the editor of `section` and puts `code` in it, as the
        learner's typing would."""
        self.browser.script("document.getElementById(arguments[0] + '-editor').open = true", section)
        if code is not None:
            self.browser.script(
                "const field = document.getElementById(arguments[0] + '-code');"
                "field.value = arguments[1];"
                "field.dispatchEvent(new Event('input'));", section, code)

    def build(self, section):
        """Presses Build and run, and waits until what it started has
        ended; gives back the section's state."""
        self.browser.driver.find_element("id", f"{section}-build").click()
        self.wait_for(section, BUILD_TIMEOUT)
        return self.state(section)

    def wait_for(self, section, timeout):
        from selenium.webdriver.support.ui import WebDriverWait
        WebDriverWait(self.browser.driver, timeout).until(lambda driver: driver.execute_script(
            "return document.getElementById(arguments[0]).dataset.ran === 'true'", section))

    def state(self, section):
        return self.browser.script("return document.getElementById(arguments[0] + '-state').textContent",
                                   section)

    def code(self, section):
        """The code in the editor of `section`."""
        return self.browser.script("return document.getElementById(arguments[0] + '-code').value", section)

    def diagnostics(self, section):
        return self.browser.script(
            "return [...document.querySelectorAll('#' + arguments[0] + ' .diagnostic')]"
            ".map((item) => item.textContent)", section)

    def assert_the_lesson_still_runs(self):
        self.assertEqual(self.browser.run("run-lesson"), EXPECTED_LINES)
        self.assertEqual(self.state("lesson"), said(words, "ENDED", status=0))

    def test_the_first_load_fetches_no_compiler_and_the_first_build_shows_its_fetch(self):
        self.browser.driver.execute_cdp_cmd("Network.enable", {})
        self.browser.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        # A new page, with nothing of the compiler in the browser's cache:
        # where another test has built, the cache may hold the compiler's
        # files as fresh (by their age), and the page's worker, which the
        # setting above does not reach, would fetch them from no server.
        self.browser.driver.execute_cdp_cmd("Network.clearBrowserCache", {})
        self.browser.requested_urls()
        self.server.requests.clear()
        self.browser.open(self.server.url)
        # Of compiler/, the list of what a Build fetches and the page's side.
        self.assertEqual(sorted(path for path, _ in self.server.requests if "compiler/" in path),
                         ["/compiler/client.js", "/compiler/files.js"])
        self.open_editor(self.own)
        # Every label the progress bar shows, from the first Build's start.
        self.browser.script(
            "window.seenProgress = [];"
            "const label = document.querySelector('#' + arguments[0] + ' .build-progress label');"
            "new MutationObserver(() => seenProgress.push(label.textContent))"
            "    .observe(label, {childList: true, characterData: true, subtree: true});", self.own)
        self.assertEqual(self.build(self.own), said(words, "ENDED", status=0))
        self.assertEqual(self.browser.console_lines(self.own), EXPECTED_LINES)
        megabytes = round(self.browser.script(
            "return lessonPage.compilerFiles.files.reduce((sum, file) => sum + file.bytes, 0)") / 1e6)
        seen = self.browser.script("return seenProgress")
        self.assertIn(said(words, "FETCHING_COMPILER", megabytes=megabytes, percent=100), seen)
        self.assertTrue(self.browser.script(
            "return document.querySelector('#' + arguments[0] + ' .build-progress').hidden", self.own))
        # Every request, the compiler's included, was for the page's own files.
        for url in self.browser.requested_urls():
            scheme = urlsplit(url).scheme
            if scheme == "blob":
                self.assertTrue(url.startswith("blob:" + self.server.url.rstrip("/") + "/"), url)
            elif scheme != "data":
                self.assertTrue(url.startswith(self.server.url), url)
        self.assertIn("/compiler/yowasp-clang/llvm.core.wasm", [path for path, _ in self.server.requests])
        for path, status in self.server.requests:
            # 304: a worker's request, which the page's own cache setting
            # does not reach, for a file the browser holds already.
            self.assertIn(status, (200, 304), path)

    def test_each_experiments_edit_built_on_the_page_writes_what_the_readme_says(self):
        # The learner makes each experiment's edit in the editor of the
        # learners' own experiment, which starts as the lesson's main.cpp.
        self.open_editor(self.own)
        self.assertEqual(self.code(self.own), lesson_code())
        edited_line = lesson_code().replace('"Line 2 - Condition is true"', '"Line 2 - edited here"')
        cases = [("a changed line", edited_line,
                  [EXPECTED_LINES[0], "Line 2 - edited here"] + EXPECTED_LINES[2:])]
        for folder in experiment_folders():
            cases.append((f"experiment {folder.name}", (folder / "main.cpp").read_text(encoding="utf-8"),
                          (folder / "output.txt").read_text(encoding="utf-8").splitlines()))
        for name, code, expected in cases:
            with self.subTest(name):
                self.open_editor(self.own, code)
                self.assertEqual(self.build(self.own), said(words, "ENDED", status=0))
                self.assertEqual(self.browser.console_lines(self.own), expected)
                self.assertEqual(self.browser.driver.title, EXPECTED_TITLE)
                self.assertEqual(self.browser.script(
                    "return document.getElementById(arguments[0] + '-title-note').textContent", self.own),
                    said(words, "TITLE_GIVEN", title=EXPECTED_TITLE))

    def test_a_warning_is_shown_by_its_line_in_the_readmes_words_and_the_program_runs(self):
        # The experiment the compiler warns of (= in place of ==), built in
        # its own editor, which holds the experiment's main.cpp.
        warned = [folder for folder in experiment_folders() if (folder / "warnings").exists()]
        self.assertEqual(len(warned), 1, "the README gives not one experiment a warning")
        folder = warned[0]
        section = f"experiment-{folder.name}"
        self.open_editor(section)
        code = self.code(section)
        self.assertEqual(code, (folder / "main.cpp").read_text(encoding="utf-8"))
        line = next(number for number, text in enumerate(code.splitlines(), start=1) if "if (a = b)" in text)
        column = code.splitlines()[line - 1].index("=") + 1
        self.assertEqual(self.build(section), said(words, "ENDED", status=0))
        self.assertEqual(self.browser.console_lines(section),
                         (folder / "output.txt").read_text(encoding="utf-8").splitlines())
        warning = (folder / "warnings" / "clang.txt").read_text(encoding="utf-8").strip()
        self.assertEqual(self.diagnostics(section), [said(
            words, "DIAGNOSTIC", line=line, column=column, severity=said(words, "WARNING"),
            text=f"{warning} [-Wparentheses]")])
        self.assertIn(f"main.cpp:{line}:{column}: warning: {warning}", self.browser.script(
            "return document.querySelector('#' + arguments[0] + ' .compiler-output').textContent", section))

    def test_a_compile_error_shows_its_line_runs_nothing_and_leads_to_the_line(self):
        self.open_editor(self.own)
        field = self.browser.driver.find_element("id", f"{self.own}-code")
        from selenium.webdriver.common.keys import Keys
        # The learner types a statement without its semicolon, on a line of
        # its own at the end.
        field.send_keys(Keys.CONTROL, Keys.END)
        field.send_keys(Keys.ENTER, "int unfinished = 1")
        line = len(self.code(self.own).split("\n"))
        self.assertEqual(self.build(self.own), said(words, "BUILD_FAILED"))
        shown = self.diagnostics(self.own)
        self.assertEqual(len(shown), 1, shown)
        self.assertTrue(shown[0].startswith(said(words, "DIAGNOSTIC", line=line, column=19,
                                                 severity=said(words, "ERROR"), text="")), shown)
        self.assertEqual(self.browser.console_lines(self.own), [])
        self.assertTrue(self.browser.script("return document.getElementById(arguments[0] + '-output').hidden",
                                            self.own))
        # Its button takes the learner to the line.
        self.browser.driver.find_element("css selector", f"#{self.own} .diagnostic").click()
        self.assertEqual(self.browser.script(
            "const field = document.activeElement;"
            "return [field.id, field.value.slice(0, field.selectionStart).split('\\n').length,"
            "        field.value.slice(field.selectionStart, field.selectionEnd)]"),
            [f"{self.own}-code", line, "int unfinished = 1"])

    # What a program does that the page must keep in hand, how it is ended,
    # and what the page then says.
    stopping_cases = [
        ("never ends", 'std::cout << "waiting" << std::endl;\n    for (;;) {\n    }', "stop",
         ["waiting"], lambda: said(words, "STOPPED_BY_STOP")),
        # 5000 lines in all, the lesson's four first.
        ("writes without end", 'for (;;) {\n        std::cout << "again\\n";\n    }', "limit",
         ["again"] * (5000 - len(EXPECTED_LINES)), lambda: said(words, "OUTPUT_CUT", lines=5000, megabytes=1)),
        # volatile, so that the compiler cannot see that it is 0.
        ("divides by zero", 'volatile int zero = 0;\n    std::cout << "before" << std::endl;\n'
         '    std::cout << b / zero << std::endl;', "trap",
         ["before"], lambda: said(words, "STOPPED", reason=said(words, "TRAP_DIVISION_BY_ZERO"))),
        ("divides the least int by -1", 'int least = -2147483647 - 1;\n    int minus_one = -1;\n'
         '    std::cout << "before" << std::endl;\n    std::cout << least / minus_one << std::endl;',
         "trap", ["before"], lambda: said(words, "STOPPED", reason=said(words, "TRAP_DIVISION_OVERFLOW"))),
        # Experiment 13's guard the wrong way round: in phase 2, a is 0.
        ("divides by zero before its guard", 'std::cout << "before" << std::endl;\n'
         '    if (b % a == 0 && a != 0) {\n        std::cout << "a multiple" << std::endl;\n    }',
         "trap", ["before"], lambda: said(words, "STOPPED", reason=said(words, "TRAP_DIVISION_BY_ZERO"))),
    ]

    def test_a_program_that_never_ends_writes_without_end_or_traps_leaves_the_page_in_hand(self):
        own = self.own
        first = experiment_folders()[0]
        for name, statements, ending, lines, message in self.stopping_cases:
            with self.subTest(name):
                self.open_editor(own, insert_before_return(lesson_code(), "    " + statements))
                self.browser.driver.find_element("id", f"{own}-build").click()
                if ending == "stop":
                    # Running: its line is there, the page answers, and Stop
                    # ends it at once.
                    from selenium.webdriver.support.ui import WebDriverWait
                    WebDriverWait(self.browser.driver, BUILD_TIMEOUT).until(
                        lambda driver: "waiting" in self.browser.console_lines(own))
                    started = time.monotonic()
                    self.assertEqual(self.browser.script("return 6 * 7"), 42)
                    self.assertLess(time.monotonic() - started, 2, "the page did not answer")
                    self.assertFalse(self.browser.script(
                        "return document.getElementById(arguments[0] + '-stop').hidden", own))
                    self.browser.driver.find_element("id", f"{own}-stop").click()
                    self.wait_for(own, 5)
                    # Ended, not left spinning out of sight: the page's
                    # workers are all but idle afterwards (a spinning one
                    # takes a core, as much of it as it is given).
                    before = self.browser.worker_cpu_seconds()
                    time.sleep(3)
                    self.assertLess(self.browser.worker_cpu_seconds() - before, 1.0,
                                    "the stopped program goes on running")
                else:
                    self.wait_for(own, BUILD_TIMEOUT)
                self.assertEqual(self.state(own), message())
                self.assertEqual(self.browser.console_lines(own), EXPECTED_LINES + lines)
                self.assertTrue(self.browser.script(
                    "return document.getElementById(arguments[0] + '-stop').hidden", own))
                self.assert_the_lesson_still_runs()
                self.assertEqual(self.browser.run(f"experiment-{first.name}"),
                                 (first / "output.txt").read_text(encoding="utf-8").splitlines())

    def test_the_code_survives_a_reload_and_reset_puts_back_the_code_as_it_came(self):
        section = f"experiment-{experiment_folders()[0].name}"
        original = self.code(section)
        changed = original + "// my own line\n"
        self.open_editor(section, changed)
        self.browser.open(self.server.url)
        self.assertEqual(self.code(section), changed)
        # The other editors keep their own code.
        self.assertEqual(self.code(self.own), lesson_code())
        self.open_editor(section)
        self.browser.driver.find_element("id", f"{section}-reset").click()
        alert = self.browser.driver.switch_to.alert
        self.assertEqual(alert.text, said(words, "RESET_ASK"))
        alert.accept()
        self.assertEqual(self.code(section), original)
        self.browser.open(self.server.url)
        self.assertEqual(self.code(section), original)


class FileBuildTest(unittest.TestCase):
    def test_from_a_file_build_says_why_it_cannot_and_the_pages_programs_run(self):
        with Browser() as browser:
            browser.open(page_url(options.page))
            own = browser.learners_own_experiment()
            browser.script("document.getElementById(arguments[0] + '-editor').open = true", own)
            has_compiler = without_compiler(options.page) is None
            note = browser.script("return document.getElementById(arguments[0] + '-build-note').textContent", own)
            self.assertEqual(note, said(words, "BUILD_NEEDS_A_WEB_ADDRESS" if has_compiler else "NO_COMPILER"))
            button = browser.driver.find_element("id", f"{own}-build")
            self.assertEqual(button.get_attribute("aria-disabled"), "true")
            self.assertEqual(button.get_attribute("aria-describedby"), f"{own}-build-note")
            button.click()
            self.assertEqual(browser.script("return document.getElementById(arguments[0] + '-state').textContent",
                                            own), "")
            self.assertEqual(browser.run("run-lesson"), EXPECTED_LINES)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, type=Path)
    parser.add_argument("--parts", required=True, type=Path)
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--words", required=True, type=Path)
    parser.add_argument("--unavailable", default="")
    rest = parser.parse_known_args(namespace=options)[1]
    skip_unless_available(options.unavailable)
    if "BuildTest" in rest and without_compiler(options.page):
        skip(f"the page was made without its compiler: {without_compiler(options.page)}")
    words.update(read_words(options.words))
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
