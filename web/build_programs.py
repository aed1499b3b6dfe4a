#!/usr/bin/env python3
"""Builds the programs that the web page runs, as WebAssembly side modules.

The lesson's own program is built by CMake (the target logical-operators);
this adds each experiment's, from the copy of main.cpp with the README's
edits applied that the lesson's parts hold (experiments/NN/main.cpp), and
writes the list of symbols that the page's runtime must export for them.
The experiments are known only once the parts are made, at build time, so
they cannot be CMake targets of their own.

  build_programs.py --emscripten ROOT --lesson logical-operators.wasm
      --parts DIR --out DIR --link-options FILE -- em++ FLAG...

OUT holds lesson.wasm and NN.wasm for each experiment that has a program,
and compiler-messages.js, a script for the runtime (its --extern-pre-js)
that gives the page what the compiler wrote of each program where it
warned, by its name: lessonCompilerMessages["11"].
FILE, a response file for em++, gives the runtime's link what the programs
need of it: the symbols it must export for them (the C++ library's functions
and the platform layer's), and each program to embed, in the order of their
names (emscripten's own --embed-file of a folder takes the order in which
the file system lists it). On any failure neither is left.
"""

import argparse
import json
import shlex
import shutil
import subprocess
import sys
from pathlib import Path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--emscripten", required=True, type=Path)
    parser.add_argument("--lesson", required=True, type=Path)
    parser.add_argument("--parts", required=True, type=Path)
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--link-options", required=True, type=Path)
    parser.add_argument("compile", nargs="+")
    options = parser.parse_args()

    # emscripten's own reader of WebAssembly modules, the one its linker
    # uses to find what a side module needs of the main module.
    sys.path.insert(0, str(options.emscripten))
    from tools import webassembly  # pylint: disable=import-outside-toplevel

    staging = options.out.with_name(options.out.name + ".part")
    shutil.rmtree(staging, ignore_errors=True)
    shutil.rmtree(options.out, ignore_errors=True)
    options.link_options.unlink(missing_ok=True)
    staging.mkdir(parents=True)

    shutil.copyfile(options.lesson, staging / "lesson.wasm")
    experiments = sorted((options.parts / "experiments").glob("[0-9][0-9]"))
    if not experiments:
        sys.exit(f"build_programs.py: no experiments in {options.parts}")
    messages = {}
    for folder in experiments:
        source = folder / "main.cpp"
        if not source.exists():
            continue  # the learner's own experiment: nothing to run
        # From the experiment's folder, so that a warning names main.cpp as
        # the learner's does, whatever folder the build is in.
        command = options.compile + ["main.cpp", "-o", str((staging / f"{folder.name}.wasm").resolve())]
        result = subprocess.run(command, cwd=folder, check=False, capture_output=True, text=True)
        if result.returncode != 0:
            shutil.rmtree(staging)
            sys.exit(f"build_programs.py: experiment {folder.name} does not build:\n{result.stderr}")
        # What the compiler said of it, which the page shows with its run.
        if result.stderr:
            messages[folder.name] = result.stderr
    (staging / "compiler-messages.js").write_text(
        "// What the compiler wrote of each of the page's programs, by its name.\n"
        f"var lessonCompilerMessages = {json.dumps(messages, indent=1, sort_keys=True)};\n",
        encoding="utf-8")

    needed = set()
    for module in sorted(staging.glob("*.wasm")):
        exports = {export.name for export in webassembly.get_exports(str(module))}
        if "__original_main" not in exports:
            shutil.rmtree(staging)
            sys.exit(f"build_programs.py: {module.name} has no main()")
        kinds = (webassembly.ExternType.FUNC, webassembly.ExternType.GLOBAL)
        imports = {
            item.field
            for item in webassembly.get_imports(str(module))
            if item.kind in kinds and not item.field.startswith("invoke_")
        }
        # What a module defines itself it may take from itself.
        needed |= imports - exports

    staging.rename(options.out)
    # C names, as emscripten's EXPORTED_FUNCTIONS spells them; main is the runtime's own.
    exports = ",".join(f"_{name}" for name in ["main"] + sorted(needed))
    lines = [shlex.quote(f"-sEXPORTED_FUNCTIONS={exports}")]
    for module in sorted(options.out.glob("*.wasm")):
        lines += ["--embed-file", shlex.quote(f"{module}@/programs/{module.name}")]
    options.link_options.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
