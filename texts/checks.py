"""The checks of a lesson that has been read (reader.py): what each language
must hold together (check_lesson), what the English sources must hold too
(check_english), and what a plain text may hold (check_plain). Each stops
the making of the texts, naming what is wrong."""

import re

from markup import MARKDOWN, Markdown, fail, inline_source
from plain import columns

# The widest line of a plain text, in columns (plain.columns).
TEXT_LIMIT = 80
# The most pages that a part of the worksheet may take, to be printed for a
# class apart.
SHEET_LIMIT = 2
GLOSSARY_LINK = "#words-the-lesson-uses"
REFERENCE = re.compile(r"\b[Ee]xperiments? (\d+)(?: (to|and) (\d+))?")


def check_lesson(lesson):
    """What every language's lesson must hold: its experiments numbered 1,
    2, 3 ... in order, each headed a word, its number and a colon, and only
    the last left without an answer; and a hint for each condition."""
    for experiment in lesson.experiments:
        # "Experiment 3: ...", in any language: a word, its number, a colon.
        title_number = re.match(r"\w+ (\d+): ", experiment.title)
        if not title_number or int(title_number.group(1)) != experiment.number:
            experiment.fail(f"it is experiment {experiment.number}, so it must be headed "
                            f'"Experiment {experiment.number}: ..."')
    for experiment in lesson.experiments[:-1]:
        if experiment.is_learners_own:
            experiment.fail("only the last experiment may be left without an answer")
    check_hints(lesson.parts["hints"], lesson.source("TEACHING.md"))


def check_hints(part, source):
    """TEACHING.md's hints (written in `source`): one numbered list, an item
    for each of the four conditions, in order, each begun "Condition N: "."""
    lists = [block for block in Markdown(part).blocks if block.type == "ordered_list"]
    if len(lists) != 1 or len(lists[0].children) != 4:
        fail(f'{source}\'s part "hints" must hold one numbered list, an item for each of the '
             "four conditions")
    for number, item in enumerate(lists[0].children, start=1):
        if not re.match(rf"\w+ {number}: ", inline_source(item.children[0])):
            fail(f'{source}\'s hints: item {number} must begin "Condition {number}: "')


def check_english(lesson):
    """What the English sources must hold beside: each reference to an
    experiment right, and each word of the glossary linked where it is
    first used. A translation follows the English, which is checked so."""
    for part, file_name in (("questions", "README.md"), ("answers", "README.md"),
                            ("experiments", "README.md"), ("teaching", "TEACHING.md"),
                            ("own-experiment", "TEACHING.md")):
        check_references(f"{file_name}'s part {part}", Markdown(lesson.parts[part]),
                         lesson.experiments)
    check_glossary_links([lesson.parts[part] for part in ("questions", "answers", "experiments")],
                         lesson.parts["glossary"])


def check_glossary_links(parts, glossary):
    """Each word that the glossary explains, where the lesson's parts use it
    (the questions, the answers, the experiments, in that order), is a link
    to the glossary where it first appears, so that a reader can look it up
    before the lesson explains it."""
    terms = [re.match(r"\*\*([^*]+)\*\*:", inline_source(item.children[0]))
             for block in Markdown(glossary).blocks if block.type == "bullet_list"
             for item in block.children]
    if not terms or not all(terms):
        fail('README.md\'s part "glossary" must be a list of "**word**: what it means"')
    first = {}
    for part in parts:
        for token in MARKDOWN.parse(part):
            if token.type != "inline":
                continue
            link = None
            for child in token.children:
                if child.type == "link_open":
                    link = child.attrGet("href")
                elif child.type == "link_close":
                    link = None
                elif child.type == "text":
                    for term in (match.group(1) for match in terms):
                        if term not in first and re.search(
                                rf"\b{re.escape(term)}s?\b", child.content, re.IGNORECASE):
                            first[term] = link
    for term, link in first.items():
        if link != GLOSSARY_LINK:
            fail(f'README.md uses "{term}" first without a link to the glossary: '
                 f"[{term}]({GLOSSARY_LINK})")


def clause_before(text, at):
    """The part of `text` from the start of its clause (after the last '.',
    ':', ';', '!' or '?' that ends a clause) up to `at`; code spans are
    never cut."""
    outside = re.sub(r"`[^`]*`", lambda span: "x" * len(span.group(0)), text[:at])
    ends = [end.end() for end in re.finditer(r"[.:;!?](\s|$)", outside)]
    return text[ends[-1] if ends else 0:at]


def check_references(name, markdown, experiments):
    """Each experiment that a text names by its number must be there; where
    the clause that names particular experiments (not a range) quotes code
    before it, as in "`=` for `==` (experiment 11)", one of them must show
    that code; and the one called the learners' own must be the last, which
    has no answer."""
    by_number = {experiment.number: experiment for experiment in experiments}

    def check(node):
        if node.type in ("paragraph", "list_item"):
            text = markdown.source_of(node)
            for match in REFERENCE.finditer(text):
                first = int(match.group(1))
                last = int(match.group(3)) if match.group(3) else first
                if match.group(2) == "to":
                    numbers = list(range(first, last + 1))
                else:
                    numbers = sorted({first, last})
                for number in numbers:
                    if number not in by_number:
                        fail(f'{name} names experiment {number}, which is not there: '
                             f'"{match.group(0)}"')
                said = " ".join(text.split())
                if re.search(r"\b(learners'|your) own\b", said) and match.group(2) != "to" \
                        and not by_number[numbers[-1]].is_learners_own:
                    fail(f'{name} calls experiment {numbers[-1]} the learners\' own, '
                         f'which it is not: "{match.group(0)}"')
                if match.group(2) == "to":
                    continue
                shown = "\n".join(by_number[n].title + by_number[n].question + by_number[n].answer
                                  for n in numbers)
                for code in re.findall(r"`([^`]+)`", clause_before(text, match.start())):
                    if code not in shown:
                        fail(f'{name} quotes `{code}` beside "{match.group(0)}", '
                             f"which does not show it")
        for child in node.children:
            if node.type != "paragraph":
                check(child)

    for block in markdown.blocks:
        check(block)


# HTML as a browser reads it, which a plain text never holds: a comment, a
# declaration or an instruction, an end tag, or a start tag with attributes
# (a bare <name> may be C++'s, as in #include <iostream>).
HTML = re.compile(r"<[!?]|</[A-Za-z]|<[A-Za-z][\w-]*(\s+[\w-]+\s*=|\s*/>)")


def check_plain(name, text, width=TEXT_LIMIT):
    """Stops where a plain text still holds Markdown or HTML or, with
    `width`, a line wider than that, in columns."""
    lines = text.splitlines()
    # A tag may run over lines, as a paragraph is wrapped.
    html = HTML.search(text)
    if html:
        number = text.count("\n", 0, html.start()) + 1
        fail(f"{name}, line {number}, holds HTML: {lines[number - 1]}")
    for number, line in enumerate(lines, start=1):
        if width and columns(line) > width:
            fail(f"{name}, line {number}, is wider than {width} columns: {line}")
        # A table's row begins with one |; a line may begin with the || operator.
        if re.search(r"`|\*\*|\]\(|\\\||^#|^\|(?!\|)", line):
            fail(f"{name}, line {number}, still holds Markdown: {line}")


def check_sheets(name, sheets):
    """Stops where a part of the worksheet, as `sheets` gives them (plain.
    sheet_pages: title, first page, last page), takes more than SHEET_LIMIT
    pages."""
    for title, first, last in sheets:
        if last - first + 1 > SHEET_LIMIT:
            fail(f'{name}\'s part "{title}" takes more than {SHEET_LIMIT} pages: '
                 f"{last - first + 1}")
