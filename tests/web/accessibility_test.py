"""The web pages for every learner and teacher: axe-core finds no violation
at a desktop's width and at a phone's (390 px), in the light and the dark
colour scheme, on the learner's page before any program has run and once
every one has, with every fold open, and on the teacher's page, its
projector view too, and in the code editor with the compiler's messages of
a Build; at neither width does a page scroll sideways; every verdict, hint
and run state is a live region in Chromium's accessibility tree before it
says anything, and says it there; and a learner with a keyboard alone
reaches the Run button, runs the program, and finds the keyboard still
there afterwards, and types in the code editor and leaves it with Tab.

  accessibility_test.py --page DIR --axe axe.min.js [--unavailable WHY]"""

import argparse
import sys
import unittest
from pathlib import Path

from browser import (EXPECTED_LINES, BrowserTestCase, LoopbackServer, editor_made, page_url, skip,
                     skip_unless_available, without_code_editor, without_compiler)

# The command line's options, which main() reads into it.
options = argparse.Namespace()

# (width in CSS pixels, colour scheme)
VIEWS = [(1280, "light"), (1280, "dark"), (390, "light"), (390, "dark")]


class AccessibilityTest(BrowserTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.axe = options.axe.read_text(encoding="utf-8")

    def violations(self):
        self.browser.script(self.axe)
        return self.browser.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "axe.run(document, {resultTypes: ['violations']})"
            "   .then((results) => done(results.violations.map((v) =>"
            "       v.id + ': ' + v.help + ' at ' + v.nodes.map((n) => n.target.join(' ')).join(', '))))"
            "   .catch((error) => done(['axe failed: ' + error]));")

    def run_everything(self):
        for section in self.browser.script(
                "return [...document.querySelectorAll('[data-program]')].map((s) => s.id)"):
            self.browser.run(section)
        self.browser.script("document.querySelectorAll('details').forEach((d) => { d.open = true; })")

    def test_no_violation_and_no_sideways_scrolling_at_either_width_in_either_scheme(self):
        for width, scheme in VIEWS:
            with self.subTest(width=width, scheme=scheme):
                self.browser.open(page_url(options.page))
                self.browser.emulate(width, scheme)
                self.assertEqual(self.browser.script(
                    "return matchMedia('(prefers-color-scheme: dark)').matches"), scheme == "dark")
                for state in ["before any run", "with every program run"]:
                    if state != "before any run":
                        self.run_everything()
                    self.assertEqual(self.violations(), [], state)
                    # A phone widens the page's viewport to what overflows it.
                    self.assertLessEqual(
                        self.browser.script("return document.documentElement.scrollWidth"), width,
                        state)

    def test_no_violation_on_the_teachers_page_nor_in_its_projector_view(self):
        for width, scheme in VIEWS:
            with self.subTest(width=width, scheme=scheme):
                self.browser.open(page_url(options.page, "teacher.html"))
                self.browser.emulate(width, scheme)
                self.assertEqual(self.violations(), [])
                self.assertLessEqual(
                    self.browser.script("return document.documentElement.scrollWidth"), width)
                self.browser.driver.find_element("id", "projector-button").click()
                self.assertEqual(self.violations(), [], "projector view")

    def test_the_keyboard_alone_reaches_run_and_presses_it(self):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        self.browser.open(page_url(options.page))
        self.browser.script("document.activeElement.blur()")
        for _ in range(60):
            ActionChains(self.browser.driver).send_keys(Keys.TAB).perform()
            if self.browser.script("return document.activeElement.id") == "lesson-run":
                break
        self.assertEqual(self.browser.script("return document.activeElement.id"), "lesson-run")
        ActionChains(self.browser.driver).send_keys(Keys.ENTER).perform()
        from selenium.webdriver.support.ui import WebDriverWait
        WebDriverWait(self.browser.driver, 30).until(lambda driver: driver.execute_script(
            "return document.getElementById('run-lesson').dataset.ran === 'true'"))
        self.assertEqual(self.browser.console_lines("run-lesson"), EXPECTED_LINES)
        # The keyboard is where the learner left it, not back at the page's top.
        self.assertEqual(self.browser.script("return document.activeElement.id"), "lesson-run")

    def test_the_keyboard_alone_types_in_the_code_editor_and_leaves_it_by_tab(self):
        if without_code_editor(options.page):
            self.skipTest(without_code_editor(options.page))
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        self.browser.open(page_url(options.page))
        section = self.browser.learners_own_experiment()
        # The editor's fold, opened from the keyboard.
        summary = self.browser.driver.find_element("css selector", f"#{section}-editor summary")
        self.browser.script("arguments[0].focus()", summary)
        ActionChains(self.browser.driver).send_keys(Keys.ENTER).perform()
        self.assertEqual(self.browser.open_editor(section), "code")
        focused = ("const host = document.querySelector('#' + arguments[0] + '-editor .code-editor-host');"
                   "return document.activeElement === host ? 'editor' : document.activeElement.id")
        for _ in range(10):
            if self.browser.script(focused, section) == "editor":
                break
            ActionChains(self.browser.driver).send_keys(Keys.TAB).perform()
        self.assertEqual(self.browser.script(focused, section), "editor")
        before = self.browser.code(section)
        ActionChains(self.browser.driver).key_down(Keys.CONTROL).send_keys(Keys.END).key_up(Keys.CONTROL).send_keys(
            "// typed").perform()
        self.assertEqual(self.browser.code(section), before + "// typed")
        # Tab leaves it, for what follows it, and Shift+Tab comes back.
        ActionChains(self.browser.driver).send_keys(Keys.TAB).perform()
        self.assertEqual(self.browser.script(focused, section), f"{section}-input")
        ActionChains(self.browser.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        self.assertEqual(self.browser.script(focused, section), "editor")
        self.assertEqual(self.browser.code(section), before + "// typed")

    def accessibility_nodes(self, ids):
        """For each of the elements `ids`, its node in Chromium's
        accessibility tree (Accessibility.getFullAXTree): {ignored, live,
        text}, `text` what its descendants say; None where it has none."""
        driver = self.browser.driver
        driver.execute_cdp_cmd("Accessibility.enable", {})
        root = driver.execute_cdp_cmd("DOM.getDocument", {"depth": 0})["root"]["nodeId"]
        elements = {}
        for element_id in ids:
            node = driver.execute_cdp_cmd("DOM.querySelector", {"nodeId": root, "selector": f"#{element_id}"})
            described = driver.execute_cdp_cmd("DOM.describeNode", {"nodeId": node["nodeId"]})
            elements[described["node"]["backendNodeId"]] = element_id
        nodes = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        by_id = {node["nodeId"]: node for node in nodes}

        def text(node):
            if node.get("role", {}).get("value") == "StaticText":
                return node.get("name", {}).get("value", "")
            return "".join(text(by_id[child]) for child in node.get("childIds", []) if child in by_id)

        found = dict.fromkeys(ids)
        for node in nodes:
            if node.get("backendDOMNodeId") in elements:
                properties = {item["name"]: item["value"].get("value") for item in node.get("properties", [])}
                found[elements[node["backendDOMNodeId"]]] = {
                    "ignored": node["ignored"], "live": properties.get("live"), "text": text(node)}
        return found

    def test_every_verdict_hint_and_run_state_is_a_live_region_that_says_it(self):
        self.browser.open(page_url(options.page))
        experiment = self.browser.script("return document.querySelector('[data-program]:not(#run-lesson)').id")
        live = ["condition-1-verdict", "condition-1-hint", "predicted-lines-verdict", "lesson-state",
                "lesson-title-note", "lesson-input-note", f"{experiment}-verdict", f"{experiment}-state",
                "storage-note"]
        # There, and live, before they say anything, so that a screen reader
        # hears what they say.
        before = self.accessibility_nodes(live)
        self.assertEqual({element: (node and (node["ignored"], node["live"])) for element, node in before.items()},
                         dict.fromkeys(live, (False, "polite")))
        self.browser.driver.find_element("id", "condition-1-fails").click()
        self.browser.driver.find_element("id", "predicted-lines").send_keys("1 2")
        self.browser.driver.find_element("id", f"{experiment}-prediction").send_keys("1 2")
        self.browser.run("run-lesson")
        self.browser.run(experiment)
        # All but what a Run of the page's own programs leaves unsaid: no
        # input read, no storage full.
        after = self.accessibility_nodes([element for element in live
                                          if element not in ("lesson-input-note", "storage-note")])
        for element, node in after.items():
            with self.subTest(element):
                shown = " ".join(self.browser.script(
                    "return document.getElementById(arguments[0]).textContent", element).split())
                self.assertTrue(shown, f"{element} says nothing")
                self.assertEqual(node["live"], "polite")
                self.assertEqual(" ".join(node["text"].split()), shown)

    def test_no_violation_on_each_translations_pages_in_its_language(self):
        for language in options.language:
            for page in ("index", "teacher"):
                for width, scheme in [(1280, "light"), (390, "dark")]:
                    with self.subTest(language=language, page=page, width=width):
                        self.browser.open(page_url(options.page, f"{page}.{language}.html"))
                        self.browser.emulate(width, scheme)
                        self.assertEqual(
                            self.browser.script("return document.documentElement.lang"), language)
                        if page == "index":
                            self.run_everything()
                        self.assertEqual(self.violations(), [])
                        self.assertLessEqual(
                            self.browser.script("return document.documentElement.scrollWidth"),
                            width)

    def test_no_violation_in_the_editor_and_the_compilers_messages(self):
        if without_compiler(options.page):
            self.skipTest(without_compiler(options.page))
        from selenium.webdriver.support.ui import WebDriverWait
        with LoopbackServer(options.page) as server:
            for width, scheme in [(1280, "light"), (390, "dark")]:
                with self.subTest(width=width, scheme=scheme):
                    # Each view from the code as it came.
                    self.browser.open(server.url)
                    self.browser.script("localStorage.clear()")
                    self.browser.open(server.url)
                    self.browser.emulate(width, scheme)
                    # A warning in the experiment that the compiler warns
                    # of, an error in the learners' own experiment.
                    own = self.browser.learners_own_experiment()
                    sections = [self.browser.script(
                        "return document.querySelector('.experiment .compiler').closest('section').id"), own]
                    for section in sections:
                        self.assertEqual(self.browser.open_editor(section), editor_made(options.page))
                    self.browser.replace_code(own, self.browser.code(own) + "int unfinished = 1")
                    for section in sections:
                        self.browser.driver.find_element("id", f"{section}-build").click()
                        WebDriverWait(self.browser.driver, 300).until(
                            lambda driver, section=section: driver.execute_script(
                                "return document.getElementById(arguments[0]).dataset.ran === 'true'",
                                section))
                    self.assertEqual(self.browser.script(
                        "return [...document.querySelectorAll('.diagnostic')].length"), 2)
                    self.assertEqual(self.violations(), [])
                    self.assertLessEqual(
                        self.browser.script("return document.documentElement.scrollWidth"), width)

    def test_each_console_box_is_announced_as_it_changes(self):
        self.browser.open(page_url(options.page))
        self.assertEqual(set(self.browser.script(
            "return [...document.querySelectorAll('.console')].map((c) => c.getAttribute('role'))")),
            {"log"})
        self.assertEqual(self.browser.script("return document.documentElement.lang"), "en")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, type=Path)
    parser.add_argument("--axe", required=True, type=Path)
    parser.add_argument("--language", action="append", default=[])
    parser.add_argument("--unavailable", default="")
    rest = parser.parse_known_args(namespace=options)[1]
    skip_unless_available(options.unavailable)
    if not options.axe.exists():
        skip(f"no axe-core in {options.axe}: `npm ci` did not install it (Debian: npm)")
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
