"""The web page built afresh from a copy of the source tree, as the web
preset builds it: from an edited main.cpp, the page's Run shows what the
edited program writes; and the web zip, made twice in folders of other
names under other umasks, locales (one not installed), time zones and
PATHs (one with shims that warn on standard error), is the same bytes both
times, holds the page's folder, its compiler and their license texts, and,
unzipped and opened as file://, shows none of the four lines until Run,
then exactly those and the title; served over HTTP, it builds and runs a
learner's edit; and offline, where npm cannot install the page's
compiler or its code editor, no zip is made, unless the build that asks
for it lets the page go without them.

  rebuild_test.py --source DIR --scratch DIR --cmake CMAKE [--unavailable WHY]
      (edited_main | zip | zip_offline)"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import unittest
import zipfile
from pathlib import Path

from browser import (EXPECTED_LINES, EXPECTED_TITLE, Browser, LoopbackServer, page_url, skip,
                     skip_unless_available, without_compiler)

# The command line's options, which main() reads into it.
options = argparse.Namespace()


def copy_source_tree(destination):
    """The source tree's files, without its build folders and git's."""
    shutil.copytree(options.source, destination,
                    ignore=shutil.ignore_patterns("build", ".git", "node_modules"))


def build(source, target, environment=None, umask=0o022, settings=()):
    """Configures and builds the web page of `source` as the web preset does,
    with the cache `settings` (-DNAME=VALUE), in `source`/build/web, and
    gives back that folder."""
    binary = source / "build" / "web"
    run_environment = dict(os.environ, **(environment or {}))
    previous = os.umask(umask)
    try:
        for command in [
                [options.cmake, "--preset", "web", "-S", str(source), *settings],
                [options.cmake, "--build", str(binary), "--target", target]]:
            result = subprocess.run(command, cwd=source, env=run_environment, check=False,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if result.returncode != 0:
                raise AssertionError(f"{' '.join(command)} failed:\n{result.stdout}")
    finally:
        os.umask(previous)
    return binary


class RebuildTest(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(options.scratch, ignore_errors=True)
        options.scratch.mkdir(parents=True)

    def tearDown(self):
        shutil.rmtree(options.scratch, ignore_errors=True)

    def test_the_page_runs_main_cpp_as_edited(self):
        source = options.scratch / "edited"
        copy_source_tree(source)
        lesson = source / "main.cpp"
        text = lesson.read_text(encoding="utf-8")
        edited = text.replace('"Line 2 - Condition is true"', '"Line 2 - edited here"')
        self.assertNotEqual(edited, text, "main.cpp no longer writes line 2 as this test expects")
        lesson.write_text(edited, encoding="utf-8")
        # The page's own programs are what this test examines: no compiler,
        # no code editor.
        binary = build(source, "web_page", settings=["-DLOGICAL_OPERATORS_WEB_COMPILER=OFF",
                                                     "-DLOGICAL_OPERATORS_WEB_EDITOR=OFF"])
        with Browser() as browser:
            browser.open(page_url(binary / "web" / "page"))
            lines = browser.run("run-lesson")
        self.assertEqual(lines, [EXPECTED_LINES[0], "Line 2 - edited here"] + EXPECTED_LINES[2:])

    def test_the_zip_is_the_same_bytes_from_two_makes_and_holds_a_page_that_runs(self):
        # The second make's PATH starts with shims of python3 and node that
        # warn on standard error, as a version manager's may, under a locale
        # that is not installed: nothing of that may reach the page.
        shims = options.scratch / "shims"
        shims.mkdir()
        for name in ["python3", "node"]:
            real = shutil.which(name)
            if real is None:
                continue
            shim = shims / name
            shim.write_text(f'#!/bin/sh\necho "{name} shim: warning: a word on standard error" >&2\n'
                            f'exec "{real}" "$@"\n', encoding="utf-8")
            shim.chmod(0o755)
        makes = [
            ("first", 0o022, {"LC_ALL": "C.UTF-8", "TZ": "UTC"}),
            ("sp ace ü", 0o077, {"LC_ALL": "de_DE.UTF-8", "TZ": "Pacific/Kiritimati",
                                 "PATH": f"{shims}:{os.environ['PATH']}"}),
        ]
        zips = []
        for folder, umask, environment in makes:
            source = options.scratch / folder
            copy_source_tree(source)
            # AUTO: where this machine cannot have the compiler or the code
            # editor, the zip is still made, without them, and compared
            # (their absence is web.zip_offline's to test).
            binary = build(source, "web_zip", environment, umask,
                           settings=["-DLOGICAL_OPERATORS_WEB_COMPILER=AUTO",
                                     "-DLOGICAL_OPERATORS_WEB_EDITOR=AUTO"])
            made = sorted(binary.glob("logical-operators-*-web.zip"))
            self.assertEqual(len(made), 1, made)
            zips.append(made[0])
        self.assertEqual(zips[0].name, zips[1].name)
        self.assertTrue(zips[0].read_bytes() == zips[1].read_bytes(),
                        f"the two makes differ: {zips[0]} and {zips[1]}")

        top = zips[0].name[:-len(".zip")]
        with zipfile.ZipFile(zips[0]) as archive:
            members = {info.filename: info for info in archive.infolist()}
            pages = [f"{page}{language}.html" for page in ["index", "teacher"]
                     for language in [""] + [f".{code}" for code in translated_languages()]]
            files = pages + ["lesson.css", "lesson.js", "wasi.js", "runner.js", "lesson-programs.js",
                             "lesson-editor.js", "compiler/client.js", "compiler/worker.js",
                             "compiler/files.js", "NOTICES.txt", "LICENSE.txt"]
            folders = ["LICENSES/", "compiler/"]
            licenses = ["wasi-libc.txt", "Apache-2.0.txt", "LLVM-exception.txt", "CC0-1.0.txt"]
            compiler_licenses = ["llvm-regex.txt", "yowasp.txt", "nanotar.txt"]
            unpacked = options.scratch / "unzipped"
            archive.extractall(unpacked)
            has_compiler = without_compiler(unpacked / top) is None
            if "codeEditor = null;" not in (unpacked / top / "lesson-editor.js").read_text(encoding="utf-8"):
                # The code editor's packages' license texts.
                licenses.append("editor.txt")
            if has_compiler:
                # Every file the page fetches for its compiler, as its list
                # names them, with their license texts.
                compiler = archive.read(f"{top}/compiler/files.js").decode("utf-8")
                listed = json.loads(compiler.split(".compilerFiles = ", 1)[1].strip().removesuffix(";"))["files"]
                files += [f"compiler/{entry['path']}" for entry in listed]
                files += ["compiler/flags.json", "compiler/platform/console_title.hpp",
                          "compiler/platform/output_status.hpp"]
                folders += ["compiler/platform/", "compiler/yowasp-clang/"]
                licenses += compiler_licenses
            files += [f"LICENSES/{name}" for name in licenses]
            # NOTICES.txt names each license text, and what it covers, the
            # compiler's too where the zip goes without it.
            notices = archive.read(f"{top}/NOTICES.txt").decode("utf-8")
            self.assertEqual(sorted(set(re.findall(r"LICENSES/([\w.-]+\.txt)", notices))),
                             sorted(set(licenses + compiler_licenses)))
            self.assertEqual(sorted(members), sorted(
                [f"{top}/"] + [f"{top}/{name}" for name in files + folders]))
            for name, info in members.items():
                mode = (info.external_attr >> 16) & 0o7777
                self.assertEqual(mode, 0o755 if name.endswith("/") else 0o644, name)

        with Browser() as browser:
            browser.open(page_url(unpacked / top))
            shown = browser.visible_text()
            for line in EXPECTED_LINES:
                self.assertFalse(line in shown, f"{line!r} shown before Run")
            self.assertEqual(browser.run("run-lesson"), EXPECTED_LINES)
            self.assertEqual(browser.driver.title, EXPECTED_TITLE)
        if not has_compiler:
            print("The web zip was made without its compiler: its Build is not tried")
            return
        # Served over HTTP, its compiler builds a learner's edit of the
        # main.cpp of the learners' own experiment, and the page runs what
        # it built.
        with LoopbackServer(unpacked / top) as server, Browser() as browser:
            browser.open(server.url)
            own = browser.learners_own_experiment()
            browser.open_editor(own)
            browser.replace_code(own, browser.code(own).replace(
                'set_console_title("logicdemo.test")', 'set_console_title("my own")').replace(
                '"Line 2 - Condition is true"', '"Line 2 - my own"'))
            browser.driver.find_element("id", f"{own}-build").click()
            from selenium.webdriver.support.ui import WebDriverWait
            WebDriverWait(browser.driver, 300).until(lambda driver: driver.execute_script(
                "return document.getElementById(arguments[0]).dataset.ran === 'true'", own))
            self.assertEqual(browser.console_lines(own),
                             [EXPECTED_LINES[0], "Line 2 - my own"] + EXPECTED_LINES[2:])
            self.assertEqual(browser.driver.title, "my own")


    def test_offline_no_zip_is_made_without_its_compiler(self):
        # npm's registry out of reach and its cache empty: the make stops,
        # saying why, and leaves no zip, not even one without Build.
        if shutil.which("npm") is None or shutil.which("node") is None:
            skip("no npm and node to try the compiler's install with (Debian: npm)")
        source = options.scratch / "offline"
        copy_source_tree(source)
        offline = {"npm_config_registry": "http://127.0.0.1:9/", "npm_config_fetch_retries": "0",
                   "npm_config_cache": str(options.scratch / "empty-npm-cache")}
        with self.assertRaises(AssertionError) as failed:
            build(source, "web_zip", offline)
        # The compiler's step or the code editor's, whichever fails first.
        self.assertRegex(" ".join(str(failed.exception).split()),
                         "The web page's (compiler|code editor) is required, and npm could not install")
        self.assertEqual(sorted(source.rglob("logical-operators-*-web.zip*")), [])
        # Where the build that asks for the zip lets the page go without
        # its compiler and code editor, as web.zip's does, so does the zip's
        # own build.
        binary = build(source, "web_zip", offline,
                       settings=["-DLOGICAL_OPERATORS_WEB_COMPILER=AUTO",
                                 "-DLOGICAL_OPERATORS_WEB_EDITOR=AUTO"])
        made = sorted(binary.glob("logical-operators-*-web.zip"))
        self.assertEqual(len(made), 1, made)
        top = made[0].name[:-len(".zip")]
        with zipfile.ZipFile(made[0]) as archive:
            for note, starts in [("compiler/files.js", b"// This copy of the page has no compiler: "
                                                       b"npm could not install @yowasp/clang: "),
                                 ("lesson-editor.js", b"// This copy of the page has no code "
                                                      b"editor: npm could not install CodeMirror: ")]:
                written = archive.read(f"{top}/{note}")
                self.assertTrue(written.startswith(starts), written)


def translated_languages():
    """The languages the lesson is translated into, as the release makes them all."""
    linguas = (options.source / "po" / "LINGUAS").read_text(encoding="utf-8")
    return [code for line in linguas.splitlines() for code in line.split("#")[0].split()]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--scratch", required=True, type=Path)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--unavailable", default="")
    parser.add_argument("case", choices=["edited_main", "zip", "zip_offline"])
    parser.parse_args(namespace=options)
    skip_unless_available(options.unavailable)
    name = {"edited_main": "test_the_page_runs_main_cpp_as_edited",
            "zip": "test_the_zip_is_the_same_bytes_from_two_makes_and_holds_a_page_that_runs",
            "zip_offline": "test_offline_no_zip_is_made_without_its_compiler"}
    unittest.main(argv=[sys.argv[0], f"RebuildTest.{name[options.case]}"], verbosity=2)


if __name__ == "__main__":
    main()
