"""The experiments of README.md's part "experiments": each one's question,
its edits of main.cpp as diffs, main.cpp with them applied, and its answer:
what it writes, and what each compiler warns of it."""

import re

from markup import fail, inline_source


class Experiment:
    def __init__(self, number, title, source):
        self.number = number
        self.title = title  # as Markdown
        self.source = source  # where it is written: README.md, or a translation's PO file
        self.question = ""
        self.answer = ""
        self.edited_source = None  # main.cpp with its edits; None for the learners' own
        self.output = ""
        self.warnings = {}  # by compiler

    @property
    def is_learners_own(self):
        """The learners' own experiment has no edit and no answer: they write it."""
        return self.edited_source is None

    @property
    def folder(self):
        return f"{self.number:02d}"

    def fail(self, why):
        fail(f'{self.source}, experiment "{self.title}": {why}')


def apply_diff(experiment, edited, diff):
    """The edit that a ```diff block shows, made as a learner makes it: the
    lines that begin with a space or with '-' must stand together in
    main.cpp exactly once, and become those that begin with a space or with
    '+'. (Without a header no tool applies it: patch and git apply need the
    line numbers.) An empty line is an empty line of context. Those lines
    are code: none of them is a comment of main.cpp."""
    before = []
    after = []
    for line in diff.splitlines():
        mark, text = (line[0], line[1:]) if line else (" ", "")
        if mark not in " +-":
            experiment.fail(f"a diff holds a line that is not one of a diff: {line}")
        # main.cpp's comments explain the lesson; shown beside an edit, one
        # could give away what the edit shows, or be made false by it.
        if mark != "+" and ("//" in text or "/*" in text):
            experiment.fail(f"a diff shows a comment of main.cpp, where it should show "
                            f"code alone around its edit: {line}")
        if mark != "+":
            before.append(text + "\n")
        if mark != "-":
            after.append(text + "\n")
    old = "".join(before)
    new = "".join(after)
    found = edited.count(old) if old else 0
    if found == 0:
        experiment.fail(f"an edit no longer applies to main.cpp:\n{old}")
    if found > 1:
        experiment.fail(f"main.cpp holds an edit's place more than once:\n{old}")
    return edited.replace(old, new, 1)


def read_experiments(markdown, lesson_source, source="README.md"):
    """The experiments of README.md's part "experiments" (a Markdown), each a
    "### " section: its edits of main.cpp (whose text is `lesson_source`) as
    ```diff blocks, then its answer, folded in <details> ... </details>:
    what it writes as a code block, with each compiler's warning, where it
    gives one, as a ```text block that names the compiler (```text gcc),
    then why. The last experiment may be the learner's own, with no edit and
    no answer. `source` names where they are written, in a fault. Gives the
    introduction (the part before the first experiment, as Markdown) and
    the experiments."""
    blocks = markdown.blocks
    starts = [i for i, block in enumerate(blocks) if block.type == "heading" and block.tag == "h3"]
    if not starts:
        fail(f'{source}\'s experiments have no "### Experiment N: ..." section')
    introduction = markdown.between(0, starts[0] - 1)
    experiments = []
    for number, start in enumerate(starts, start=1):
        stop = starts[number] if number < len(starts) else len(blocks)
        experiment = Experiment(number, inline_source(blocks[start]), source)
        read_experiment(experiment, markdown, start + 1, stop, lesson_source)
        experiments.append(experiment)
    return introduction, experiments


def read_experiment(experiment, markdown, start, stop, lesson_source):
    blocks = markdown.blocks
    opened = closed = None
    for i in range(start, stop):
        block = blocks[i]
        if block.type == "html_block" and block.content.startswith("<details>"):
            if opened is not None:
                experiment.fail("a <details> stands outside its question")
            opened = i
        elif block.type == "html_block" and block.content.strip() == "</details>":
            closed = i
        elif closed is not None:
            experiment.fail("it has text after its answer")
    if opened is not None and closed is None:
        experiment.fail("its <details> is never closed")
    question_end = opened if opened is not None else stop
    experiment.question = markdown.between(start, question_end - 1).strip() + "\n"

    edited = lesson_source
    diffs = 0
    for block in blocks[start:question_end]:
        if block.type in ("fence", "code_block"):
            if block.info != "diff":
                experiment.fail("its question shows a code block that is not a diff")
            edited = apply_diff(experiment, edited, block.content)
            diffs += 1
    if opened is None:
        if diffs:
            experiment.fail("it shows edits but no answer in <details>")
        return
    if diffs == 0:
        experiment.fail("its answer follows no edit of main.cpp")
    experiment.edited_source = edited
    experiment.answer = markdown.between(opened + 1, closed - 1).strip() + "\n"
    outputs = []
    for block in blocks[opened + 1:closed]:
        if block.type == "fence" and block.info == "":
            outputs.append(block.content)
        elif block.type == "fence" and re.fullmatch(r"text \w+", block.info):
            compiler = block.info.split()[1]
            experiment.warnings[compiler] = experiment.warnings.get(compiler, "") + block.content
        elif block.type in ("fence", "code_block"):
            experiment.fail("its answer shows a code block that is neither what it writes "
                            "nor a compiler's warning, ```text gcc or ```text clang")
    if len(outputs) != 1:
        experiment.fail("its answer must show one block of what it writes")
    experiment.output = outputs[0]
