"""The web steps that npm serves, where its registry refuses, fails or stays
silent and npm's cache holds nothing for it: the page's compiler step
(web/compiler/Prepare.cmake) makes the page without Build, and the install
of axe-core (NpmCi.cmake) skips, each within seconds, saying why in npm's
own words; where the page's compiler is required, the step fails and leaves
no folder.

  npm_registry_test.py --source DIR --scratch DIR --cmake CMAKE"""

import argparse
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

    def compiler(self, registry, mode, npm_settings=()):
        out = options.scratch / f"out-{registry.answer}-{mode}"
        status, said, seconds = self.run_script(
            registry, options.source / "web/compiler/Prepare.cmake", npm_settings,
            PLATFORM=options.source / "platform", WORK=options.scratch / "npm", OUT=out,
            MODE=mode)
        return out, status, said, seconds

    def test_each_step_says_why_within_seconds(self):
        for answer, code in ANSWERS:
            with self.subTest(answer), Registry(answer) as registry:
                npm_said = r'npm ping says "[^"\n]+" \(' + code + r"\)"

                out, status, said, seconds = self.compiler(registry, "AUTO")
                self.assertEqual(status, 0, said)
                self.assertLess(seconds, SKIP_SECONDS, said)
                self.assertIn("without its compiler, so without Build", said)
                note = out / "compiler/files.js"
                self.assertEqual(sorted(path for path in out.rglob("*") if path.is_file()),
                                 [note])
                self.assertRegex(note.read_text(encoding="utf-8"),
                                 r"^// This copy of the page has no compiler: npm could not "
                                 r"install @yowasp/clang: " + npm_said + r"\.\n.*\n"
                                 r"\(self.lessonPage \?\?= {}\).compilerFiles = null;\n$")

                folder = options.scratch / f"axe-{answer}"
                status, said, seconds = self.run_script(
                    registry, options.source / "tests/web/NpmCi.cmake",
                    SOURCE=options.source / "tests/web", FOLDER=folder)
                self.assertEqual(status, 0, said)
                self.assertLess(seconds, SKIP_SECONDS, said)
                self.assertRegex(said, r"^Skipped: npm could not install axe-core: " + npm_said
                                 + "\n$")
                self.assertEqual(Path(f"{folder}.unavailable").read_text(encoding="utf-8"),
                                 said.removeprefix("Skipped: ").strip())

    def test_where_the_compiler_is_required_it_fails_and_leaves_no_folder(self):
        # A release waits as npm waits, with npm's own retries: here none.
        with Registry("refused") as registry:
            out, status, said, _ = self.compiler(registry, "ON", [("fetch_retries", "0")])
        self.assertNotEqual(status, 0, said)
        self.assertRegex(" ".join(said.split()), re.escape(
            "The web page's compiler is required, and npm could not install @yowasp/clang: "
            'npm ci says "FetchError: request to http://127.0.0.1:9/') + r"[^ ]+ "
            + re.escape('failed, reason: connect ECONNREFUSED 127.0.0.1:9" (ECONNREFUSED)'))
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
