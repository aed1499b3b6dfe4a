"""The README's plain build, `cmake -S . -B x && cmake --build x`, of a copy
of the source tree, with nothing on PATH but a folder of links to CMake,
make, the C++ compiler with the assembler and linker it runs, and python3:
the tools that the build runs are those that configure found, by their
paths, so that it builds the program and the lesson's texts in every
language that configure said it would make, or says what it leaves out.

  plain_build_test.py --source DIR --cmake CMAKE --cxx COMPILER --python PYTHON
      --scratch DIR"""

import argparse
import os
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

# The command line's options, which main() reads into it.
options = argparse.Namespace()


def link_tools(folder):
    """The folder of links that PATH holds alone: each tool under the name
    that CMake or the compiler looks for."""
    folder.mkdir(parents=True)
    make = shutil.which("make")
    if make is None:
        raise unittest.SkipTest("no make for the plain build (Debian: make)")
    tools = {"cmake": options.cmake, "make": make, "c++": options.cxx, "python3": options.python}
    # What the compiler runs by name from PATH, as it says itself.
    for program in ("as", "ld"):
        named = subprocess.run([options.cxx, f"-print-prog-name={program}"], capture_output=True,
                               text=True, check=True).stdout.strip()
        if os.sep not in named:
            found = shutil.which(named)
            if found is None:
                raise unittest.SkipTest(f"no {named}, which {options.cxx} runs")
            tools[program] = found
    for name, target in tools.items():
        (folder / name).symlink_to(target)


def not_sources(folder, names):
    """What the copy of the source tree leaves out: git's folder, npm's, and
    every build folder, this test's own among them (dpkg-buildpackage
    builds in obj-<triplet>/, inside the tree)."""
    return [name for name in names if name in (".git", "node_modules", "build")
            or (Path(folder) / name / "CMakeCache.txt").exists()]


class PlainBuildTest(unittest.TestCase):
    def test_a_plain_build_with_only_the_toolchain_on_path(self):
        scratch = options.scratch
        shutil.rmtree(scratch, ignore_errors=True)
        source = scratch / "source"
        shutil.copytree(options.source, source, ignore=not_sources)
        tools = scratch / "tools"
        link_tools(tools)
        # Nothing of the caller's environment, which may name a generator or
        # a compiler.
        environment = {"PATH": str(tools), "HOME": str(scratch), "LANG": "C.UTF-8"}
        build = scratch / "x"
        said = ""
        for command in (["cmake", "-S", str(source), "-B", str(build)],
                        ["cmake", "--build", str(build)]):
            made = subprocess.run(command, cwd=scratch, env=environment, capture_output=True,
                                  text=True, check=False)
            said += made.stdout + made.stderr
            self.assertEqual(made.returncode, 0, f"{' '.join(command)}:\n{said[-4000:]}")

        ran = subprocess.run([str(build / "logical-operators")], capture_output=True, text=True,
                             check=False, stdin=subprocess.DEVNULL)
        self.assertEqual(ran.returncode, 0, ran.stderr)
        expected = [line.removeprefix("line ") for line in
                    (options.source / "tests" / "expected_output.txt").read_text(
                        encoding="utf-8").splitlines() if line.startswith("line ")]
        self.assertEqual(ran.stdout.splitlines(), expected)

        linguas = (options.source / "po" / "LINGUAS").read_text(encoding="utf-8")
        languages = [word for line in linguas.splitlines() if not line.startswith("#")
                     for word in line.split()]
        said_plainly = " ".join(said.split())
        if "The lesson's texts and its manual page are left out of this build: no " in said_plainly:
            self.assertIn("(Debian: ", said_plainly)
            self.assertFalse((build / "texts" / "lesson").exists())
            return
        self.assertTrue((build / "texts" / "lesson" / "lesson.txt").is_file())
        self.assertTrue((build / "packaging" / "logical-operators.1.gz").is_file())
        if "The lesson's translations" in said_plainly and "are left out of this build: no " \
                in said_plainly:
            self.assertIn("(Debian: ", said_plainly)
            languages = []
        for language in languages:
            with self.subTest(language):
                texts = build / "texts" / f"lesson-{language}"
                self.assertTrue((texts / f"lesson.{language}.txt").is_file())
                self.assertTrue((texts / "logical-operators.1").is_file())
        shutil.rmtree(scratch)


def main():
    parser = argparse.ArgumentParser()
    for name in ("source", "scratch"):
        parser.add_argument(f"--{name}", required=True, type=Path)
    for name in ("cmake", "cxx", "python"):
        parser.add_argument(f"--{name}", required=True)
    rest = parser.parse_known_args(namespace=options)[1]
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
