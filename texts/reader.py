"""The reader of the lesson: README.md's and TEACHING.md's marked parts, the
plain texts' templates and words.ini, read into a Lesson, in English or (with
masters.py) in a translation.

README.md and TEACHING.md mark each part that ships with
  <!-- begin: name -->  ...  <!-- end: name -->
What cannot be read (a part marked twice, an edit that no longer applies to
main.cpp) stops it here; what reads but does not hold together is for
checks.py."""

import re
from dataclasses import dataclass

from experiments import read_experiments
from files import read_source
from markup import CUT_HERE, SHEET, Markdown, fail, inline_source, writing_room

README_PARTS = ("questions", "answers", "build-posix", "build-windows", "experiments",
                "glossary")
TEACHING_PARTS = ("teaching", "hints", "truth-tables", "truth-tables-filled", "exit-ticket",
                  "exit-ticket-filled", "own-experiment")
# The plain texts' templates, each Markdown that holds the lesson's parts
# (@QUESTIONS@), and each a master that po4a translates: the one list of them.
TEMPLATES = ("lesson.txt.md.in", "README.txt.md.in", "BUILD.txt.md.in", "worksheet.md.in",
             "answer-key.md.in")


def marked_part(text, name, file_name):
    """The part of `text` marked `name`, which must be marked exactly once."""
    begin = f"<!-- begin: {name} -->\n"
    end = f"<!-- end: {name} -->"
    start = text.find(begin)
    stop = text.find(end)
    if start < 0 or stop < start or text.count(begin) != 1:
        fail(f'{file_name} must mark one part "{name}": {begin.strip()} ... {end}')
    return text[start + len(begin):stop]


def read_parts(readme, teaching):
    """README.md's and TEACHING.md's parts, by their names, from their texts."""
    parts = {part: marked_part(readme, part, "README.md") for part in README_PARTS}
    parts.update({part: marked_part(teaching, part, "TEACHING.md") for part in TEACHING_PARTS})
    return parts


def read_templates(folder):
    """The plain texts' templates in `folder`, by their names."""
    return {name: read_source(folder / name) for name in TEMPLATES}


def read_words(path):
    """The lesson's own short texts (words.ini): each line KEY="text", the
    text between the first quote and the last."""
    words = {}
    for number, line in enumerate(read_source(path).splitlines(), start=1):
        if not line.strip() or line.lstrip().startswith(";"):
            continue
        match = re.fullmatch(r'([A-Z0-9_]+)="(.*)"', line)
        if not match:
            fail(f'{path.name}, line {number}, is not KEY="text": {line}')
        words[match.group(1)] = match.group(2)
    return words


def filled_in(text, **values):
    """`text` with each {name} in it replaced by its value."""
    return re.sub(r"\{(\w+)\}", lambda match: str(values[match.group(1)]), text)


def fill(template, values, name):
    """`template` with each @NAME@ replaced by its value; every one must be
    known."""
    def value(match):
        key = match.group(1)
        if key not in values:
            fail(f"{name} holds @{key}@, which nothing fills")
        return values[key]
    return re.sub(r"@([A-Z0-9_]+)@", value, template)


def what_it_writes(answers):
    """What the program writes, as README.md's answers show it: their first
    code block that names no language."""
    for block in Markdown(answers).blocks:
        if block.type == "fence" and block.info == "" and block.content:
            return block.content
    fail("README.md's answers must show what the program writes, in a code block that names "
         "no language")
    return ""


def read_hints(part):
    """What the web page says, beside a prediction of a condition that is
    not so, of what to look at again: the items of the hints' numbered
    lists, in order, as Markdown (checks.py checks that there is one for
    each condition)."""
    return [inline_source(item.children[0]) if item.children else ""
            for block in Markdown(part).blocks if block.type == "ordered_list"
            for item in block.children]


@dataclass
class Lesson:
    """The lesson in one language, as its sources write it: its parts (by
    name, as Markdown), the plain texts' templates, its words (words.ini),
    and what is read from them."""
    parts: dict
    templates: dict
    words: dict
    lesson_source: str  # main.cpp's text
    output: str  # what the program writes
    introduction: str  # the experiments' part before the first experiment
    experiments: list
    hints: list
    # Where a translation is written, its language and PO file, which a
    # fault names in the place of README.md and TEACHING.md; "" in English.
    translation: str = ""

    def source(self, file_name):
        """Where the English's `file_name` is written in this language."""
        return self.translation or file_name

    @property
    def own(self):
        """The learners' own experiment, the last, where it has no answer."""
        last = self.experiments[-1]
        return last if last.is_learners_own else None

    def experiment_questions(self):
        text = self.introduction
        for experiment in self.experiments:
            text += f"\n### {experiment.title}\n\n{experiment.question}"
        return text

    def experiment_answers(self):
        return "".join(f"\n### {experiment.title}\n\n{experiment.answer}"
                       for experiment in self.experiments if not experiment.is_learners_own)

    def experiment_blank(self, experiment):
        """An experiment on the worksheet: its heading, with room for what it
        will write (a line for the lines that the lesson writes anyway, by
        their numbers, and one for each output that the edit adds) and for
        why; the edit itself is the lesson's to show. The learners' own,
        which has no edit, with its question and room for each of its
        answers."""
        words = self.words
        blank = f"\n### {experiment.title}\n\n"
        if experiment.is_learners_own:
            rooms = [("OWN_CONDITION", 3), ("OWN_COMPILER_SAYS", 2), ("OWN_WRITES_AND_WHY", 3)]
            return blank + experiment.question + "".join(
                f"\n{writing_room(lines, words[key])}\n" for key, lines in rooms)
        added = (experiment.edited_source.count("std::cout")
                 - self.lesson_source.count("std::cout"))
        return (blank + f"{writing_room(1 + added, words['WHAT_IT_WILL_WRITE'])}\n\n"
                f"{writing_room(2, words['WHY'])}\n")

    def experiment_blanks(self, template, name):
        """The worksheet's experiments, by the places for them in `template`
        (@EXPERIMENTS_1_TO_8@), which must hold each experiment once, in
        order."""
        places = [(int(first), int(last))
                  for first, last in re.findall(r"@EXPERIMENTS_(\d+)_TO_(\d+)@", template)]
        if ([first for first, _ in places] != [1] + [last + 1 for _, last in places[:-1]]
                or any(last < first for first, last in places)
                or places[-1][1] != len(self.experiments)):
            fail(f"{name} must hold each experiment once, in order, in places such as "
                 f"@EXPERIMENTS_1_TO_{len(self.experiments)}@")
        return {f"EXPERIMENTS_{first}_TO_{last}":
                "".join(self.experiment_blank(experiment)
                        for experiment in self.experiments[first - 1:last])
                for first, last in places}

    def sheets(self):
        """The worksheet and its answer key, as Markdown."""
        own = self.own
        values = {
            "QUESTIONS": self.parts["questions"],
            "ANSWERS": self.parts["answers"],
            "TRUTH_TABLES": self.parts["truth-tables"],
            "TRUTH_TABLES_FILLED": self.parts["truth-tables-filled"],
            "EXPERIMENT_ANSWERS": self.experiment_answers(),
            "OWN_EXPERIMENT": self.parts["own-experiment"],
            "EXIT_TICKET": self.parts["exit-ticket"],
            "EXIT_TICKET_FILLED": self.parts["exit-ticket-filled"],
            "WRITING_ROOM": writing_room(3),
            "SHEET": SHEET,
            "CUT_HERE": CUT_HERE,
            "OWN_EXPERIMENT_NUMBER": str(own.number if own else len(self.experiments)),
        }
        values.update(self.experiment_blanks(self.templates["worksheet.md.in"],
                                             "worksheet.md.in"))
        return {sheet: fill(self.templates[f"{sheet}.md.in"], values, f"{sheet}.md.in")
                for sheet in ("worksheet", "answer-key")}


def read_lesson(parts, templates, words, lesson_source, translation=""):
    """The lesson that these parts, templates and words make, with
    main.cpp's text, `lesson_source`; in a translation, `translation` names
    its language and PO file."""
    introduction, experiments = read_experiments(Markdown(parts["experiments"]), lesson_source,
                                                 translation or "README.md")
    return Lesson(parts=parts, templates=templates, words=words, lesson_source=lesson_source,
                  output=what_it_writes(parts["answers"]), introduction=introduction,
                  experiments=experiments, hints=read_hints(parts["hints"]),
                  translation=translation)
