#!/usr/bin/env python3
"""The web page's own programs: the lesson's and each experiment's, linked
together into one WebAssembly module that runs the one its first argument
names. Each program alone would carry its own copy of the C++ library's
streams, about 180 KB; together they carry one.

  page_programs.py source --lesson main.cpp --parts DIR --out FILE.cpp
      writes the C++ file that holds them: every header they include, at
      global scope, then each program's main.cpp in a namespace of its own
      (lesson, experiment_01, ...), whose #include lines the headers' guards
      then make empty, and a main() that runs the one named by argv[0]:
      "lesson", or an experiment's number, "01".

  page_programs.py script --wasm FILE.wasm --lesson main.cpp --parts DIR
      --out FILE.js -- COMPILER FLAG...
      writes the classic script that carries the module to the page
      (lessonPage.programs.wasm, base64: a page opened from file:// may run
      its own scripts but not fetch its own files) and what the compiler
      says of each program, compiled alone from its own folder as a learner
      compiles it (lessonPage.programs.messages["11"]), where it says
      anything.

The experiments are those of the lesson's parts (experiments/NN/main.cpp,
README.md's edits applied), known only once the parts are made. On any
failure no output is left.
"""

import argparse
import base64
import json
import os
import re
import subprocess
import sys
from pathlib import Path

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"][^>"\n]+[>"])', re.M)


def fail(message):
    sys.exit(f"page_programs.py: {message}")


def programs(lesson, parts):
    """Each program as (name, namespace, main.cpp)."""
    experiments = sorted((parts / "experiments").glob("[0-9][0-9]/main.cpp"))
    if not experiments:
        fail(f"no experiment's main.cpp in {parts / 'experiments'}")
    return [("lesson", "lesson", lesson)] + [
        (path.parent.name, f"experiment_{path.parent.name}", path) for path in experiments]


def combined_source(programs_list):
    headers = []
    for _, _, path in programs_list:
        for header in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if header not in headers:
                headers.append(header)
    lines = ["// Made by web/page_programs.py from the lesson's programs: do not edit.", ""]
    lines += [f"#include {header}" for header in headers + ["<cstring>"]]
    lines.append("")
    for _, namespace, path in programs_list:
        # The preprocessor reads an #include's file name as it stands.
        where = str(path.resolve())
        if '"' in where or "\n" in where:
            fail(f"{where}: a folder whose name holds a quote or a line end cannot be #included")
        lines += [f"namespace {namespace} {{", f'#include "{where}"', "}", ""]
    lines += [
        "// Runs the program named by argv[0]; status 64 where none has that name.",
        "int main(int argc, char **argv)",
        "{",
        "    struct Program {",
        "        const char *name;",
        "        int (*run)();",
        "    };",
        "    static const Program programs[] = {",
    ]
    lines += [f'        {{"{name}", {namespace}::main}},' for name, namespace, _ in programs_list]
    lines += [
        "    };",
        '    const char *name = argc > 0 ? argv[0] : "";',
        "    for (const Program &program : programs) {",
        "        if (std::strcmp(program.name, name) == 0) {",
        "            return program.run();",
        "        }",
        "    }",
        '    std::cerr << "no program named " << name << "\\n";',
        "    return 64;",
        "}",
    ]
    return "\n".join(lines) + "\n"


def compiler_messages(programs_list, compile_command):
    """What the compiler writes of each program compiled alone, from its
    folder, so that a message names main.cpp as the learner's does."""
    messages = {}
    # Only what the compiler needs of the environment: no colours, no
    # locale's words, no flags from outside.
    environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C"}
    for name, _, path in programs_list:
        result = subprocess.run(compile_command + ["-fsyntax-only", path.name], cwd=path.parent,
                                env=environment, capture_output=True, text=True, check=False)
        if result.returncode != 0:
            fail(f"the program {name} does not compile:\n{result.stderr}")
        if result.stderr:
            messages[name] = result.stderr
    return messages


def write_checked(path, text):
    partial = path.with_name(path.name + ".part")
    partial.write_text(text, encoding="utf-8")
    if partial.read_text(encoding="utf-8") != text:
        partial.unlink()
        fail(f"{partial} does not hold what was written to it")
    partial.replace(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("what", choices=["source", "script"])
    parser.add_argument("--lesson", required=True, type=Path)
    parser.add_argument("--parts", required=True, type=Path)
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--wasm", type=Path)
    arguments = sys.argv[1:]
    compile_command = arguments[arguments.index("--") + 1:] if "--" in arguments else []
    options = parser.parse_args(arguments[:len(arguments) - len(compile_command) - bool(compile_command)])
    options.compile = compile_command
    options.out.unlink(missing_ok=True)
    listed = programs(options.lesson, options.parts)

    if options.what == "source":
        write_checked(options.out, combined_source(listed))
        return
    if options.wasm is None or not options.compile:
        parser.error("script needs --wasm and the compile command after --")
    wasm = options.wasm.read_bytes()
    if wasm[:4] != b"\0asm":
        fail(f"{options.wasm} is not a WebAssembly module")
    carried = {
        "wasm": base64.b64encode(wasm).decode("ascii"),
        "messages": compiler_messages(listed, options.compile),
    }
    write_checked(options.out, "// The page's own programs, made by web/page_programs.py: do not edit.\n"
                  "// Gives: lessonPage.programs. Takes: nothing.\n"
                  f"(self.lessonPage ??= {{}}).programs = {json.dumps(carried, indent=1, sort_keys=True)};\n")


if __name__ == "__main__":
    main()
