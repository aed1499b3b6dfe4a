"""The web steps that npm serves, where its registry refuses, fails or stays
silent and npm's cache holds nothing for it: the page's compiler step
(web/compiler/Prepare.cmake) makes the page without Build, its code
editor's step (web/editor/Prepare.cmake) makes it with plain text boxes,
and the install of axe-core (NpmCi.cmake) skips, each within seconds,
saying why in npm's own words; where the page's compiler or code editor is
required, its step fails and leaves no folder.

  npm_registry_test.py --source DIR --scratch DIR --cmake CMAKE"""

import argparse
import dataclasses
import http.server
import os
import re
import shutil
import subprocess
import sys
import threading
import time
import unittest
from pathlib import Path

# The command line's options, which main() reads into it.
options = argparse.Namespace()

# What "within seconds" allows a step that must skip, on a busy machine of
# two cores, where npm's own retries and timeouts would take minutes.
SKIP_SECONDS = 20


class Registry:
    """A registry on 127.0.0.1 that answers every request with `answer`:
    "refused" (no server: port 9, where nothing listens), "failing" (500),
    or "silent" (it holds each request unanswered until it stops)."""

    def __init__(self, answer):
        self.answer = answer
        self.url = "http://127.0.0.1:9/"
        self.server = None
        self.stopping = threading.Event()

    def __enter__(self):
        if self.answer == "refused":
            return self
        stopping = self.stopping
        answer = self.answer

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                if answer == "silent":
                    stopping.wait(120)
                    return
                self.send_response(500)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *_):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        return self

    def __exit__(self, *_):
        if self.server:
            self.stopping.set()
            self.server.shutdown()
            self.server.server_close()


# (the registry's answer, npm's code for it)
ANSWERS = [("refused", "ECONNREFUSED"), ("failing", "E500"), ("silent", "FETCH_ERROR")]


@dataclasses.dataclass
class PagePart:
    """One of the page's parts that npm brings, as its step makes it."""
    name: str  # as the step's messages name it
    step: str  # the step's script, in the source tree
    note: str  # the one file that the page made without it holds
    npm_name: str  # what npm could not install, as the note names it
    given: str  # what the note sets to null in lessonPage
    warning: str  # the step's warning, where it makes the page without it
    settings: tuple = ()  # the step's other settings: (name, path in the source tree)

    @property
    def folder(self):
        return self.name.replace(" ", "-")


PAGE_PARTS = [
    PagePart("compiler", "web/compiler/Prepare.cmake", "compiler/files.js", "@yowasp/clang",
             "compilerFiles", "without its compiler, so without Build",
             (("PLATFORM", "platform"),)),
    PagePart("code editor", "web/editor/Prepare.cmake", "lesson-editor.js", "CodeMirror",
             "codeEditor", "without its code editor, so with plain text boxes"),
]


class NpmRegistryTest(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(options.scratch, ignore_errors=True)
        options.scratch.mkdir(parents=True)

    def tearDown(self):
        shutil.rmtree(options.scratch, ignore_errors=True)

    def run_script(self, registry, script, npm_settings=(), **settings):
        """cmake -P `script` with `settings` (-DNAME=VALUE), npm's registry at
        `registry`, a cache of its own, empty, and `npm_settings` (name,
        value): (status, output, seconds)."""
        environment = dict(os.environ, npm_config_registry=registry.url,
                           npm_config_cache=str(options.scratch / f"cache-{registry.answer}"),
                           **{f"npm_config_{name}": value for name, value in npm_settings})
        started = time.monotonic()
        ran = subprocess.run([options.cmake, *(f"-D{name}={value}"
                                               for name, value in settings.items()),
                              "-P", str(script)],
                             env=environment, capture_output=True, text=True, check=False)
        return ran.returncode, ran.stdout + ran.stderr, time.monotonic() - started

    def page_part(self, part, registry, mode, npm_settings=()):
        """The page's `part` as its step makes it in `mode`: (the folder it
        makes, status, output, seconds)."""
        out = options.scratch / f"out-{part.folder}-{registry.answer}-{mode}"
        settings = {name: options.source / path for name, path in part.settings}
        status, said, seconds = self.run_script(
            registry, options.source / part.step, npm_settings, **settings,
            WORK=options.scratch / f"npm-{part.folder}", OUT=out, MODE=mode)
        return out, status, said, seconds

    def test_each_step_says_why_within_seconds(self):
        for answer, code in ANSWERS:
            with Registry(answer) as registry:
                npm_said = r'npm ping says "[^"\n]+" \(' + code + r"\)"

                for part in PAGE_PARTS:
                    with self.subTest(answer=answer, part=part.name):
                        out, status, said, seconds = self.page_part(part, registry, "AUTO")
                        self.assertEqual(status, 0, said)
                        self.assertLess(seconds, SKIP_SECONDS, said)
                        self.assertIn(part.warning, said)
                        note = out / part.note
                        self.assertEqual(sorted(path for path in out.rglob("*")
                                                if path.is_file()), [note])
                        self.assertRegex(note.read_text(encoding="utf-8"),
                                         "^// This copy of the page has no "
                                         + re.escape(f"{part.name}: npm could not install "
                                                     f"{part.npm_name}: ") + npm_said
                                         + r"\.\n.*\n\(self.lessonPage \?\?= {}\)\."
                                         + part.given + r" = null;\n$")

                with self.subTest(answer=answer, part="axe-core"):
                    folder = options.scratch / f"axe-{answer}"
                    status, said, seconds = self.run_script(
                        registry, options.source / "tests/web/NpmCi.cmake",
                        SOURCE=options.source / "tests/web", FOLDER=folder)
                    self.assertEqual(status, 0, said)
                    self.assertLess(seconds, SKIP_SECONDS, said)
                    self.assertRegex(said, r"^Skipped: npm could not install axe-core: "
                                     + npm_said + "\n$")
                    self.assertEqual(Path(f"{folder}.unavailable").read_text(encoding="utf-8"),
                                     said.removeprefix("Skipped: ").strip())

    def test_where_a_part_is_required_its_step_fails_and_leaves_no_folder(self):
        # A release waits as npm waits, with npm's own retries: here none.
        for part in PAGE_PARTS:
            with self.subTest(part.name), Registry("refused") as registry:
                out, status, said, _ = self.page_part(part, registry, "ON",
                                                      [("fetch_retries", "0")])
                self.assertNotEqual(status, 0, said)
                self.assertRegex(" ".join(said.split()), re.escape(
                    f"The web page's {part.name} is required, and npm could not install "
                    f'{part.npm_name}: npm ci says "FetchError: request to http://127.0.0.1:9/')
                    + r"[^ ]+ " + re.escape(
                        'failed, reason: connect ECONNREFUSED 127.0.0.1:9" (ECONNREFUSED)'))
                self.assertFalse(out.exists() or Path(f"{out}.part").exists())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--scratch", required=True, type=Path)
    parser.add_argument("--cmake", required=True)
    rest = parser.parse_known_args(namespace=options)[1]
    if shutil.which("npm") is None or shutil.which("node") is None:
        print("Skipped: no npm and node to try the installs with (Debian: npm)")
        sys.exit(0)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
