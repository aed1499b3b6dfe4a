"""Lints every Python and JavaScript file of the tree, for the analysis
workflow (cmake/StaticAnalysis.cmake):

  lint.py install-eslint --source DIR --folder DIR --npm NPM
  lint.py python         --source DIR --folder DIR --pylint PYLINT
  lint.py javascript     --source DIR --folder DIR --node NODE

python runs pylint (lint/pylintrc) on every *.py file, javascript ESLint
(lint/eslint.config.js, installed by install-eslint into the folder with
`npm ci`, as lint/package-lock.json pins it) on every *.js and *.mjs file.
The files are the ones git tracks, whatever their names, which holds
nothing generated or vendored: the build writes the page's generated
scripts, and npm its packages, into build folders. Outside a checkout they
are every file but those below a build/ or node_modules/ folder.

Any finding fails, and so does a pylint pragma that gives no reason after
it ("# pylint: disable=NAME  # why") or turns off what lint/pylintrc turns
off already, and a "noqa", which is flake8's and read by nothing here.

Each step writes, once it has linted, the files its linter read (FOLDER/
pylint.linted, FOLDER/eslint.linted), which cmake/EveryFileLinted.cmake
checks against the tree's."""

import argparse
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tokenize
from pathlib import Path

HERE = Path(__file__).resolve().parent
SUFFIXES = {"pylint": (".py",), "ESLint": (".js", ".mjs")}


def tree_files(source, suffixes):
    """The tree's files that end in one of `suffixes`, relative to it."""
    if (source / ".git").exists():
        listed = subprocess.run(
            ["git", "-c", "core.quotePath=false", "ls-files", "-z", "--",
             *[f"*{suffix}" for suffix in suffixes]],
            cwd=source, stdout=subprocess.PIPE, check=True, text=True).stdout
        names = [name for name in listed.split("\0") if name]
    else:
        names = []
        for folder, subfolders, files in os.walk(source):
            subfolders[:] = [name for name in subfolders
                             if name not in ("build", "node_modules", ".git")]
            names += [str((Path(folder) / name).relative_to(source)) for name in files
                      if name.endswith(suffixes)]
    return sorted(name for name in names if (source / name).is_file())


def report(linter, files, findings, record):
    """Shows `findings` ({file: [line, ...]}) and fails where there is one;
    otherwise records `files` as linted."""
    def position(line):
        found = re.match(r"[^:]*:([0-9]+):([0-9]+):", line)
        return (int(found.group(1)), int(found.group(2))) if found else (0, 0)

    for name, lines in sorted(findings.items()):
        for line in sorted(lines, key=position):
            print(line)
    count = sum(len(lines) for lines in findings.values())
    if count:
        print(f"{linter} found {count} in {len(findings)} of the {len(files)} files it linted")
        return 1
    record.write_text("".join(f"{name}\n" for name in files), encoding="utf-8")
    print(f"{linter} linted all {len(files)} files and found nothing")
    return 0


def pragma_findings(source, name, disabled):
    """A pylint pragma without its reason or that turns off what the
    configuration does already, and a "noqa"."""
    found = []
    text = (source / name).read_text(encoding="utf-8")
    for token in tokenize.generate_tokens(io.StringIO(text).readline):
        if token.type != tokenize.COMMENT:
            continue
        where = f"{name}:{token.start[0]}:{token.start[1] + 1}"
        if re.search(r"\bnoqa\b", token.string):
            found.append(f"{where}: a noqa, which is flake8's, and nothing here reads it")
        pragma = re.search(r"\bpylint:\s*(disable|disable-next|enable)\s*=\s*([^#]*)(#.*)?",
                           token.string)
        if not pragma:
            continue
        names = [part.strip() for part in pragma.group(2).split(",") if part.strip()]
        needless = [part for part in names if part in disabled]
        if needless:
            found.append(f"{where}: the pragma turns off {', '.join(needless)}, which "
                         "lint/pylintrc turns off already")
        elif not (pragma.group(3) or "").lstrip("#").strip():
            found.append(f"{where}: the pragma gives no reason: add one after it, "
                         "\"# pylint: disable=NAME  # why\"")
    return found


def lint_python(options):
    files = tree_files(options.source, SUFFIXES["pylint"])
    rcfile = HERE / "pylintrc"
    listed = subprocess.run([options.pylint, f"--rcfile={rcfile}", "--list-msgs-enabled"],
                            stdout=subprocess.PIPE, text=True, check=True).stdout
    disabled_part = listed.partition("Disabled messages:")[2].partition("Non-existent")[0]
    disabled = set(re.findall(r"^\s+([a-z-]+) \(", disabled_part, re.M))
    result = subprocess.run([options.pylint, f"--rcfile={rcfile}", "--output-format=json",
                             "--", *files], cwd=options.source, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, check=False)
    # Bit 1: a fatal message; 32: a usage error. The others count findings.
    if result.returncode & (1 | 32) or not result.stdout.strip():
        print(f"pylint failed ({result.returncode}):\n{result.stdout}{result.stderr}")
        return 1
    findings = {}
    for message in json.loads(result.stdout):
        findings.setdefault(message["path"], []).append(
            f"{message['path']}:{message['line']}:{message['column'] + 1}: "
            f"{message['message']} [{message['symbol']}]")
    for name in files:
        pragmas = pragma_findings(options.source, name, disabled)
        if pragmas:
            findings.setdefault(name, []).extend(pragmas)
    return report("pylint", files, findings, options.folder / "pylint.linted")


def lint_javascript(options):
    files = tree_files(options.source, SUFFIXES["ESLint"])
    eslint = options.folder / "node_modules/eslint/bin/eslint.js"
    config = options.folder / "eslint.config.js"
    shutil.copyfile(HERE / "eslint.config.js", config)
    result = subprocess.run([options.node, str(eslint), "--config", str(config),
                             "--format", "json", "--", *files], cwd=options.source,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            check=False)
    # 1: findings; 2: ESLint could not run.
    if result.returncode not in (0, 1) or not result.stdout.strip():
        print(f"ESLint failed ({result.returncode}):\n{result.stdout}{result.stderr}")
        return 1
    findings = {}
    linted = []
    for result_of_file in json.loads(result.stdout):
        name = str(Path(result_of_file["filePath"]).relative_to(options.source.resolve()))
        ignored = any(message.get("ruleId") is None and "ignored" in message["message"]
                      for message in result_of_file["messages"])
        if not ignored:
            linted.append(name)
        for message in result_of_file["messages"]:
            findings.setdefault(name, []).append(
                f"{name}:{message.get('line', 0)}:{message.get('column', 0)}: "
                f"{message['message']} [{message.get('ruleId') or 'ESLint'}]")
    return report("ESLint", sorted(linted), findings, options.folder / "eslint.linted")


def install_eslint(options):
    for name in ("package.json", "package-lock.json", ".npmrc"):
        shutil.copyfile(HERE / name, options.folder / name)
    result = subprocess.run([options.npm, "ci", "--ignore-scripts", "--no-audit", "--no-fund"],
                            cwd=options.folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, check=False)
    if result.returncode == 0 and (options.folder / "node_modules/eslint/bin/eslint.js").exists():
        return 0
    shutil.rmtree(options.folder / "node_modules", ignore_errors=True)
    for name in ("package.json", "package-lock.json", ".npmrc"):
        (options.folder / name).unlink(missing_ok=True)
    # npm's codes for a registry out of reach: no name lookup, no route, no answer.
    unreachable = re.search(r"E(NOTFOUND|AI_AGAIN|CONNREFUSED|CONNRESET|TIMEDOUT|NETUNREACH|"
                            r"HOSTUNREACH)", result.stderr)
    if unreachable:
        print(f"npm could not reach its registry ({unreachable.group(0)}) to install ESLint, "
              "which the analysis workflow lints JavaScript with")
    else:
        print(f"npm ci did not install ESLint in {options.folder} ({result.returncode}):\n"
              f"{result.stdout}{result.stderr}")
    return 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n", maxsplit=1)[0])
    parser.add_argument("step", choices=["install-eslint", "python", "javascript"])
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--folder", required=True, type=Path)
    parser.add_argument("--npm")
    parser.add_argument("--pylint")
    parser.add_argument("--node")
    options = parser.parse_args()
    options.source = options.source.absolute()
    options.folder = options.folder.absolute()
    # Each step's tool, with its Debian package, and the record it writes.
    tool, package, step, record = {
        "install-eslint": ("npm", "npm", install_eslint, None),
        "python": ("pylint", "pylint", lint_python, "pylint.linted"),
        "javascript": ("node", "nodejs", lint_javascript, "eslint.linted"),
    }[options.step]
    found = getattr(options, tool)
    if not found or found.endswith("-NOTFOUND"):
        print(f"The analysis workflow lints with {tool}, which configure did not find "
              f"(Debian: {package})")
        sys.exit(1)
    options.folder.mkdir(parents=True, exist_ok=True)
    if record:
        (options.folder / record).unlink(missing_ok=True)
    sys.exit(step(options))

if __name__ == "__main__":
    main()
