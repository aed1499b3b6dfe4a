"""The learner's page as a learner writes code on it, in Debian's Chromium,
served over loopback HTTP: an edit of main.cpp, built by the page's own
compiler, writes the lines and gives the title of the edited program, with
the compiler's warnings, each by its line; a compile error shows its line,
marked in the code editor, runs nothing, and its message leads to its line,
in the code editor and in the plain text box; what the page cannot build or
run is said in its own words (no main, a function it cannot offer, a
missing #include, as the lesson's own command says it); a program reads
what the learner typed as its input, and the page says where it read none;
Run runs the program that the section's code stands for; a program that
never ends is ended by Stop, one that writes without end by the page's
limit, in a console of a fixed height that shows its newest line, readable
whatever the width of its lines, and a division by zero is said as such,
and the page's own programs run after each; the code survives a reload,
and Reset puts back the code as it came; the first load fetches no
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
import re
import sys
import tempfile
import time
import unittest
from pathlib import Path
from urllib.parse import urlsplit

from browser import (EXPECTED_LINES, EXPECTED_TITLE, Browser, BrowserTestCase, LoopbackServer,
                     editor_made, page_url, read_words, said, skip, skip_unless_available,
                     without_compiler)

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


def contrast(first, second):
    """The contrast ratio of two colours as CSS computes them, rgb(r, g, b),
    as WCAG defines it."""
    def luminance(colour):
        channels = [int(value) / 255 for value in re.findall(r"\d+", colour)[:3]]
        linear = [c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4 for c in channels]
        return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]
    lighter, darker = sorted([luminance(first), luminance(second)], reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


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
        """Opens the editor of `section` and puts `code` in it, as a learner
        who pastes it would."""
        self.browser.open_editor(section)
        if code is not None:
            self.browser.replace_code(section, code)

    def build(self, section, ran_in=None):
        """Presses Build and run of the editor `section`, and waits until
        what it started has ended in the section `ran_in` (`section` itself,
        unless said); gives back its state."""
        self.browser.driver.find_element("id", f"{section}-build").click()
        self.wait_for(ran_in or section, BUILD_TIMEOUT)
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
        return self.browser.code(section)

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
        if editor_made(options.page) == "plain":
            return
        # Marked in the code editor at its line, in the gutter, and from its
        # column, which its message leads to.
        self.browser.driver.find_element("css selector", f"#{section} .diagnostic").click()
        time.sleep(0.2)
        self.assertEqual(self.browser.script(
            "const root = document.querySelector('#' + arguments[0] + '-editor .code-editor-host').shadowRoot;"
            "const marker = root.querySelector('.cm-lint-marker-warning');"
            "const top = marker.closest('.cm-gutterElement').getBoundingClientRect().top;"
            "const gutter = [...root.querySelectorAll('.cm-lineNumbers .cm-gutterElement')].find((number) =>"
            "    Math.abs(number.getBoundingClientRect().top - top) < 2);"
            "return [gutter?.textContent, root.querySelector('.cm-lintRange-warning').textContent]", section),
            [str(line), code.splitlines()[line - 1][column - 1:]])

    # Where the caret is in the section's editor, and whether its line is in
    # sight: the code editor's active line, its line number and the caret's
    # column on it, from the selection in its shadow root; the text box's
    # caret, and where the box has scrolled to.
    EDITOR_PLACE = """
const section = arguments[0];
const host = document.querySelector('#' + section + '-editor .code-editor-host');
if (host === null) {
    const field = document.getElementById(section + '-code');
    const before = field.value.slice(0, field.selectionStart).split('\\n');
    const lineHeight = field.scrollHeight / field.value.split('\\n').length;
    const top = (before.length - 1) * lineHeight;
    return {focused: document.activeElement === field, line: before.length,
            column: before[before.length - 1].length + 1,
            inSight: top >= field.scrollTop && top + lineHeight <= field.scrollTop + field.clientHeight};
}
const root = host.shadowRoot;
const line = root.querySelector('.cm-activeLine');
const scroller = root.querySelector('.cm-scroller').getBoundingClientRect();
const box = line.getBoundingClientRect();
const selection = root.getSelection();
const range = document.createRange();
range.setStart(line, 0);
range.setEnd(selection.focusNode, selection.focusOffset);
return {focused: document.activeElement === host && root.activeElement === root.querySelector('.cm-content'),
        line: Number(root.querySelector('.cm-activeLineGutter').textContent),
        column: range.toString().length + 1,
        inSight: box.top >= scroller.top && box.bottom <= scroller.bottom};
"""

    def scroll_editor_to_top(self, section):
        self.browser.script(
            "const host = document.querySelector('#' + arguments[0] + '-editor .code-editor-host');"
            "(host === null ? document.getElementById(arguments[0] + '-code')"
            "               : host.shadowRoot.querySelector('.cm-scroller')).scrollTop = 0;", section)

    def test_a_compile_error_shows_its_line_runs_nothing_and_leads_to_the_line(self):
        kind = self.browser.open_editor(self.own)
        from selenium.webdriver.common.keys import Keys
        # The learner types a statement without its semicolon, on a line of
        # its own at the end.
        content = (self.browser.editor_content(self.own) if kind == "code"
                   else self.browser.driver.find_element("id", f"{self.own}-code"))
        content.send_keys(Keys.CONTROL, Keys.END)
        content.send_keys(Keys.ENTER, "int unfinished = 1")
        self.assertTrue(self.code(self.own).endswith("\nint unfinished = 1"), self.code(self.own)[-40:])
        line = len(self.code(self.own).split("\n"))
        self.assertEqual(self.build(self.own), said(words, "BUILD_FAILED"))
        shown = self.diagnostics(self.own)
        self.assertEqual(len(shown), 1, shown)
        self.assertTrue(shown[0].startswith(said(words, "DIAGNOSTIC", line=line, column=19,
                                                 severity=said(words, "ERROR"), text="")), shown)
        self.assertEqual(self.browser.console_lines(self.own), [])
        self.assertTrue(self.browser.script("return document.getElementById(arguments[0] + '-output').hidden",
                                            self.own))
        if kind == "plain":
            return
        # Marked in the code editor too, in its gutter and at the place.
        self.assertEqual(self.browser.script(
            "const root = document.querySelector('#' + arguments[0] + '-editor .code-editor-host').shadowRoot;"
            "return [root.querySelectorAll('.cm-lint-marker-error').length,"
            "        root.querySelectorAll('.cm-lintPoint-error, .cm-lintRange-error').length]", self.own), [1, 1])

    def test_a_message_leads_to_its_line_in_the_code_editor_and_in_the_text_box(self):
        # A copy of the page without its code editor, as one made where it
        # could not be had, beside the page as it is.
        with tempfile.TemporaryDirectory() as folder:
            plain = Path(folder) / "page"
            plain.mkdir()
            for entry in options.page.iterdir():
                if entry.name != "lesson-editor.js":
                    (plain / entry.name).symlink_to(entry.resolve())
            (plain / "lesson-editor.js").write_text("(self.lessonPage ??= {}).codeEditor = null;\n",
                                                    encoding="utf-8")
            with LoopbackServer(plain) as without_editor:
                for kind, url in [(editor_made(options.page), self.server.url), ("plain", without_editor.url)]:
                    with self.subTest(kind):
                        self.browser.open(url)
                        # An error at the lesson's line 39, out of sight of
                        # the editor's first lines, which it shows first.
                        code = lesson_code().replace("int b = 20;", "int b = 20", 1)
                        line = 1 + code.split("int b = 20", 1)[0].count("\n")
                        self.assertEqual(self.browser.open_editor(self.own), kind)
                        self.browser.replace_code(self.own, code)
                        self.assertEqual(self.build(self.own), said(words, "BUILD_FAILED"))
                        self.scroll_editor_to_top(self.own)
                        self.browser.driver.find_element("css selector", f"#{self.own} .diagnostic").click()
                        expected = {"focused": True, "line": line, "column": 15, "inSight": True}
                        from selenium.common.exceptions import TimeoutException
                        from selenium.webdriver.support.ui import WebDriverWait
                        try:  # the code editor scrolls at its next frame
                            WebDriverWait(self.browser.driver, 5).until(
                                lambda driver, expected=expected:
                                driver.execute_script(self.EDITOR_PLACE, self.own) == expected)
                        except TimeoutException:
                            pass
                        self.assertEqual(self.browser.script(self.EDITOR_PLACE, self.own), expected)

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
                page_height = self.browser.script("return document.documentElement.scrollHeight")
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
                # However many lines, the console keeps to its height, and so
                # the page to its length, with the newest line in view.
                from selenium.webdriver.support.ui import WebDriverWait
                WebDriverWait(self.browser.driver, 5).until(lambda driver: driver.execute_script(
                    "const box = document.getElementById(arguments[0] + '-output');"
                    "return box.scrollTop + box.clientHeight >= box.scrollHeight - 2", own))
                height, greatest, page = self.browser.script(
                    "const box = document.getElementById(arguments[0] + '-output');"
                    "return [box.getBoundingClientRect().height, getComputedStyle(box).maxHeight,"
                    "        document.documentElement.scrollHeight]", own)
                self.assertRegex(greatest, r"^[\d.]+px$", "the console has no greatest height")
                self.assertLessEqual(height, float(greatest[:-2]) + 1)
                self.assertLess(page, page_height + 2 * float(greatest[:-2]))
                self.assertTrue(self.browser.script(
                    "return document.getElementById(arguments[0] + '-stop').hidden", own))
                self.assert_the_lesson_still_runs()
                self.assertEqual(self.browser.run(f"experiment-{first.name}"),
                                 (first / "output.txt").read_text(encoding="utf-8").splitlines())

    # What the page says where it cannot build or run a learner's code, in
    # its own words, each at the line and column it names (None: of the
    # program as a whole): (case, code, [(line, column, page's words or
    # the start of clang's)], None where it builds, or the lines it writes).
    def message_cases(self):
        lesson = lesson_code()

        def at(code, text):
            """The line and column of `text` in `code`, from 1."""
            before = code.split(text, 1)[0].split("\n")
            return len(before), len(before[-1]) + 1

        with_system = insert_before_return(lesson, '    system("pause");')
        without_iostream = ('#include "platform/console_title.hpp"\n#include "platform/output_status.hpp"\n\n'
                            'int main()\n{\n    std::cout << "no iostream\\n";\n    return output_exit_status();\n}\n')
        with_file = '#include <fstream>\n\nint main()\n{\n    std::ofstream out("lines.txt");\n    out << 1;\n}\n'
        with_thread = ("#include <iostream>\n#include <thread>\n\nint main()\n{\n"
                       "    std::thread other([] { std::cout << 1; });\n    other.join();\n}\n")
        undefined = "int look_at_b(int value);\n\nint main()\n{\n    return look_at_b(1);\n}\n"
        return [
            ("main misspelt", lesson.replace("int main()", "int mian()"),
             [(None, None, said(words, "NO_MAIN"))], None),
            ("nothing at all", "", [(None, None, said(words, "NO_MAIN"))], None),
            ("system", with_system,
             [(*at(with_system, 'system("pause")'), said(words, "UNAVAILABLE_PROGRAM", name="system"))], None),
            ("a file", with_file, [(1, 1, said(words, "UNAVAILABLE_FILE", name="fopen"))], None),
            ("a thread", with_thread, [(*at(with_thread, "thread other"), said(words, "NO_THREADS"))], None),
            ("a function declared, not defined", undefined,
             [(None, None, said(words, "UNDEFINED_SYMBOL", name="look_at_b(int)"))], None),
            # As the lesson's own command builds it: the page's precompiled
            # <iostream> does not stand in for the one left out.
            ("no #include <iostream>", without_iostream,
             [(*at(without_iostream, "cout"), "no member named 'cout' in namespace 'std'")], None),
            # Built without the precompiled header, which holds the platform's
            # headers too.
            ("<iostream> alone", '#include <iostream>\n\nint main()\n{\n    std::cout << "alone" << std::endl;\n}\n',
             [], ["alone"]),
        ]

    def test_what_cannot_be_built_or_run_here_is_said_at_its_line_in_the_pages_words(self):
        for name, code, expected, writes in self.message_cases():
            with self.subTest(name):
                self.open_editor(self.own, code)
                state = self.build(self.own)
                shown = self.diagnostics(self.own)
                self.assertEqual(len(shown), len(expected), shown)
                for (line, column, text), diagnostic in zip(expected, shown):
                    severity = said(words, "ERROR")
                    if line is None:
                        self.assertEqual(diagnostic, said(words, "DIAGNOSTIC_OF_THE_PROGRAM",
                                                          severity=severity, text=text))
                    else:
                        self.assertTrue(diagnostic.startswith(said(
                            words, "DIAGNOSTIC", line=line, column=column, severity=severity, text=text)),
                            diagnostic)
                if writes is None:
                    self.assertEqual(state, said(words, "BUILD_FAILED"))
                    self.assertEqual(self.browser.console_lines(self.own), [])
                else:
                    self.assertEqual(state, said(words, "ENDED", status=0))
                    self.assertEqual(self.browser.console_lines(self.own), writes)

    # What the learner types as a program's input, and what the program
    # then writes: it asks for a number twice, and repeats a line.
    INPUT_PROGRAM = ('#include <iostream>\n#include <string>\n\nint main()\n{\n    int number = 0;\n'
                     '    std::cout << "A number: ";\n    std::cin >> number;\n'
                     '    std::cout << "twice " << 2 * number << std::endl;\n    std::cin >> number;\n'
                     '    std::cout << "then " << number << std::endl;\n    std::string line;\n'
                     '    std::getline(std::cin >> std::ws, line);\n'
                     '    std::cout << "and " << line << std::endl;\n}\n')
    input_cases = [
        ("a number a line", "21\n4\nthe rest of it\n", ["A number: twice 42", "then 4", "and the rest of it"], False),
        ("all on one line, no line end", "21 4 the rest", ["A number: twice 42", "then 4", "and the rest"], False),
        ("none", "", ["A number: twice 0", "then 0", "and "], True),
    ]

    def test_a_program_reads_what_the_learner_typed_and_the_page_says_where_it_read_none(self):
        from selenium.webdriver.common.keys import Keys
        self.open_editor(self.own, self.INPUT_PROGRAM)
        for name, typed, written, none in self.input_cases:
            with self.subTest(name):
                # Typed over what was there, as the learner types.
                field = self.browser.driver.find_element("id", f"{self.own}-input")
                field.send_keys(Keys.CONTROL, "a")
                field.send_keys(Keys.DELETE, typed)
                self.assertEqual(self.build(self.own), said(words, "ENDED", status=0))
                self.assertEqual(self.browser.console_lines(self.own), written)
                # Said once, where a program read input and had none, though
                # it read three times.
                self.assertEqual(self.browser.script(
                    "return document.getElementById(arguments[0] + '-input-note').textContent", self.own),
                    said(words, "NO_INPUT") if none else "")
        # The input is kept with the code.
        self.browser.open(self.server.url)
        self.assertEqual(self.browser.script("return document.getElementById(arguments[0] + '-input').value",
                                             self.own), self.input_cases[-1][1])

    def test_run_runs_the_program_that_the_sections_code_stands_for(self):
        section, editor = "run-lesson", "lesson"
        run = self.browser.driver.find_element("id", f"{editor}-run")
        label = run.text
        edited = lesson_code().replace('"Line 2 - Condition is true"', '"Line 2 - edited here"')
        edited_lines = [EXPECTED_LINES[0], "Line 2 - edited here"] + EXPECTED_LINES[2:]
        self.open_editor(editor, edited)
        self.assertEqual(self.build(editor, section), said(words, "ENDED", status=0))
        self.assertEqual(self.browser.console_lines(section), edited_lines)
        # Run now runs the learner's program, saying so, and marks nothing.
        self.assertEqual(run.text, said(words, "RUN_YOUR_BUILD"))
        self.assertEqual(self.browser.run(section), edited_lines)
        self.assertEqual(self.browser.script("return document.getElementById('predicted-lines-verdict').textContent"), "")
        # After a failed Build, no Run under the compiler's error.
        self.browser.replace_code(editor, edited.replace("int b = 20;", "int b = 20", 1))
        self.assertEqual(self.build(editor, section), said(words, "BUILD_FAILED") + " " + said(words, "RUN_WITHHELD"))
        self.assertFalse(run.is_displayed())
        self.assertFalse(self.browser.driver.find_element("id", f"{editor}-output").is_displayed())
        # Reset: the lesson's program again, marked.
        self.browser.driver.find_element("id", f"{editor}-reset").click()
        self.browser.driver.switch_to.alert.accept()
        self.assertTrue(run.is_displayed())
        self.assertEqual(run.text, label)
        self.assertEqual(self.browser.run(section), EXPECTED_LINES)
        self.assertNotEqual(self.browser.script("return document.getElementById('predicted-lines-verdict').textContent"), "")

    def console_colours(self, section):
        """The console's text and background colours, as computed, and
        whether its widest line is wider than the box."""
        return self.browser.script(
            "const box = document.querySelector('#' + arguments[0] + ' .console');"
            "const style = getComputedStyle(box);"
            "return [style.color, style.backgroundColor, box.scrollWidth > box.clientWidth];", section)

    def test_a_console_is_readable_in_either_scheme_whatever_the_width_of_its_lines(self):
        wide = insert_before_return(lesson_code(), '    for (int i = 0; i < 40; i++) {\n'
                                    '        std::cout << i << " ";\n    }\n    std::cout << std::endl;')
        self.open_editor(self.own, wide)
        for width, scheme in [(1366, "light"), (1366, "dark"), (390, "light"), (390, "dark")]:
            with self.subTest(width=width, scheme=scheme):
                self.browser.emulate(width, scheme)
                self.assertEqual(self.build(self.own), said(words, "ENDED", status=0))
                text, background, wider = self.console_colours(self.own)
                self.assertTrue(wider, "the console's line fits in its box")
                self.assertGreaterEqual(contrast(text, background), 4.5, (text, background))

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
