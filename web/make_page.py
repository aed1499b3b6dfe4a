#!/usr/bin/env python3
"""Makes the web page's folder: index.html from the lesson's parts, which are
README.md's marked sections as Markdown, rendered by cmark-gfm; beside it the
style sheet, the script and the runtime that runs the programs.

  make_page.py --cmark cmark-gfm --template index.html.in --parts DIR
      --source main.cpp --programs DIR --version X.Y.Z --out DIR FILE...

DIR of --programs holds what the compiler wrote of each experiment's
program where it warned (build_programs.py).

FILE... are copied beside index.html as they are (lesson.css, lesson.js,
lesson-runtime.js). The folder is made apart and put in place whole, once
every placeholder has been filled; where a step fails, none is left.
"""

import argparse
import html
import re
import shutil
import subprocess
import sys
from pathlib import Path


def fail(message):
    sys.exit(f"make_page.py: {message}")


class Renderer:
    def __init__(self, cmark):
        self.cmark = cmark

    def html(self, path, heading_shift=0, markdown=None):
        """The Markdown file `path` (or `markdown`, read from it) as HTML, its
        headings `heading_shift` levels lower."""
        if markdown is None:
            if not path.exists():
                fail(f"the lesson's parts hold no {path}")
            markdown = path.read_text(encoding="utf-8")
        rendered = subprocess.run(
            [self.cmark, "--extension", "table", "--extension", "strikethrough"],
            input=markdown, check=True, capture_output=True, text=True).stdout
        if heading_shift:
            def shifted(match):
                level = min(int(match.group(2)) + heading_shift, 6)
                return f"<{match.group(1)}h{level}"
            rendered = re.sub(r"<(/?)h([1-6])", shifted, rendered)
        return rendered


def experiment_section(renderer, folder, number, programs):
    title = (folder / "title.txt").read_text(encoding="utf-8").strip()
    if not title:
        fail(f"{folder}/title.txt is empty")
    # The heading's text is Markdown too (`=` in place of `==`).
    heading = re.sub(r"^<p>(.*)</p>\n?$", r"\1", renderer.html(None, markdown=title), flags=re.S)
    name = f"experiment-{folder.name}"
    question = renderer.html(folder / "question.md", heading_shift=1)
    has_program = (folder / "main.cpp").exists()
    parts = [
        f'<section class="experiment" id="{name}" aria-labelledby="{name}-title"'
        + (f' data-program="/programs/{folder.name}.wasm"' if has_program else "") + ">",
        f'<h2 id="{name}-title">{heading}</h2>',
        question,
    ]
    if has_program:
        parts += [
            '<div class="prediction">',
            f'<label for="{name}-prediction">Your prediction: what will it write?</label>',
            f'<textarea id="{name}-prediction" class="kept" rows="5" spellcheck="false"></textarea>',
            f'<p class="verdict" id="{name}-verdict" hidden></p>',
            "</div>",
            run_box(name, f"experiment {number}'s program"),
            compiler_warnings(programs / f"{folder.name}.warnings.txt"),
            f'<div class="answer" id="{name}-answer" hidden>',
            f"<h3>What it writes, and why</h3>",
            renderer.html(folder / "answer.md", heading_shift=2),
            "</div>",
        ]
    else:
        parts += [
            '<div class="prediction">',
            f'<label for="{name}-note">Your experiment: your edit, and what you expect</label>',
            f'<textarea id="{name}-note" class="kept" rows="6" spellcheck="false"></textarea>',
            "</div>",
        ]
    parts.append("</section>")
    return "\n".join(parts)


def compiler_warnings(path):
    """What the compiler wrote as it built the program, shown once it runs."""
    if not path.exists():
        return ""
    return "\n".join([
        '<div class="compiler" hidden>',
        "<p>As it built this program, the compiler, emscripten's clang, warned:</p>",
        f'<pre class="code">{html.escape(path.read_text(encoding="utf-8"))}</pre>',
        "</div>",
    ])


def run_box(name, what):
    """The Run button, the console-like box that shows what the program
    writes, announced as it changes, and its exit status."""
    return "\n".join([
        '<div class="run">',
        f'<button type="button" class="run-button" id="{name}-run">Run {html.escape(what)}</button>',
        f'<p class="run-state" id="{name}-state" aria-live="polite"></p>',
        f'<pre class="console" id="{name}-output" role="log" aria-label="What {html.escape(what)} writes"'
        ' hidden></pre>',
        "</div>",
    ])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmark", required=True)
    parser.add_argument("--template", required=True, type=Path)
    parser.add_argument("--parts", required=True, type=Path)
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--programs", required=True, type=Path)
    parser.add_argument("--version", required=True)
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("files", nargs="*", type=Path)
    options = parser.parse_args()

    renderer = Renderer(options.cmark)
    folders = sorted((options.parts / "experiments").glob("[0-9][0-9]"))
    if not folders:
        fail(f"the lesson's parts hold no experiments in {options.parts / 'experiments'}")
    experiments = "\n".join(
        experiment_section(renderer, folder, number, options.programs)
        for number, folder in enumerate(folders, start=1))

    fills = {
        "@VERSION@": html.escape(options.version),
        "@QUESTIONS@": renderer.html(options.parts / "questions.md"),
        "@RUN_LESSON@": run_box("lesson", "the program"),
        "@ANSWERS@": renderer.html(options.parts / "answers.md"),
        "@EXPERIMENTS_INTRODUCTION@": introduction(renderer, options.parts / "experiments.md"),
        "@EXPERIMENTS@": experiments,
        "@SOURCE@": html.escape(options.source.read_text(encoding="utf-8")),
        "@WORKSHEET@": renderer.html(options.parts / "worksheet.md", heading_shift=1),
        "@ANSWER_KEY@": renderer.html(options.parts / "answer-key.md", heading_shift=1),
    }
    page = options.template.read_text(encoding="utf-8")
    for placeholder, text in fills.items():
        if placeholder not in page:
            fail(f"{options.template} has no {placeholder}")
        page = page.replace(placeholder, text)
    left = re.findall(r"@[A-Z_]+@", page)
    if left:
        fail(f"{options.template} holds placeholders that nothing fills: {' '.join(left)}")

    staging = options.out.with_name(options.out.name + ".part")
    shutil.rmtree(staging, ignore_errors=True)
    shutil.rmtree(options.out, ignore_errors=True)
    staging.mkdir(parents=True)
    (staging / "index.html").write_text(page, encoding="utf-8")
    for file in options.files:
        shutil.copyfile(file, staging / file.name)
    staging.rename(options.out)


def introduction(renderer, path):
    """The experiments' part of README.md up to its first experiment: how an
    edit is shown. Its own heading is the page's."""
    text = path.read_text(encoding="utf-8")
    first = re.search(r"^### ", text, flags=re.MULTILINE)
    if first:
        text = text[:first.start()]
    text = re.sub(r"^## .*\n", "", text, count=1, flags=re.MULTILINE)
    return renderer.html(path, markdown=text)


if __name__ == "__main__":
    main()
