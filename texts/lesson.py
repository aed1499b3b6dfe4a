#!/usr/bin/env python3
"""Makes every text of the lesson from README.md and TEACHING.md, the one
place where its questions, answers, experiments, output and build commands
are written: the plain texts that ship, each experiment's main.cpp with its
edits applied and what it writes, the manual page and the web page.

  lesson.py --readme README.md --teaching TEACHING.md --main main.cpp
      --templates DIR --platform posix|windows --version X.Y.Z
      --copyright LINE --release-date YYYY-MM-DD --words words.ini --out DIR
      [--language CODE] [--learners-page NAME]
      [--platform-file platform/NAME ...] [--license LICENSE]
      [--manual TEMPLATE] [--page TEMPLATE ...]

README.md and TEACHING.md mark each part that ships with
  <!-- begin: name -->  ...  <!-- end: name -->
and each part is read once, by python3-markdown-it, which parses the
Markdown; this program renders it as plain text (headings underlined, code
indented by four spaces, paragraphs wrapped at 78 characters, no Markdown
left) and as HTML. It writes into DIR:

  BUILD.txt, teaching.txt, worksheet.txt, answer-key.txt, and lesson.txt
  (posix) or README.txt (windows); for windows also LICENSE.txt and the
  lesson's sources, all with CR LF line ends, as Windows shows text.
  parts/   what the tests and the web page's programs are made from: the
           parts as Markdown (questions.md, answers.md, build-posix.md, ...),
           output.txt (what the program writes), and for each experiment
           experiments/NN/: title.txt, question.md, answer.md, main.cpp with
           its edits applied, output.txt, and warnings/COMPILER.txt: what
           each compiler that the answer names (```text gcc) warns of it.
  logical-operators.1   the manual page, from TEMPLATE (with --manual)
  page/NAME             each web page, from its TEMPLATE, NAME.in (with --page):
                        the learner's, index.html, and the teacher's,
                        teacher.html

An experiment's edit that no longer applies to main.cpp, or applies in more
than one place, a reference to an experiment that is not there, a line
longer than 80 characters or Markdown left in a plain text stops it, naming
what is wrong; then it leaves none of its files.
"""

import argparse
import html
import json
import re
import shutil
import sys
from pathlib import Path

try:
    from markdown_it import MarkdownIt
    from markdown_it.tree import SyntaxTreeNode
except ImportError:
    sys.exit("lesson.py: the lesson's texts are made with python3-markdown-it "
             "(Debian: python3-markdown-it), which is not installed")

TEXT_WIDTH = 78
TEXT_LIMIT = 80
# A printed worksheet.txt's page: lines of 12 points at 6 a inch, with room
# for a printer's margins on A4 (64 lines) and on Letter (60).
PAGE_LINES = 56
# Where a learner writes an answer by hand: three rules a blank line apart,
# 8.5 mm apart at 6 lines an inch (plain text), 8 mm on the page (HTML).
WRITING_ROOM = "<!-- writing room -->"
# Stands in for a space that a line is never broken at (in a code span).
HELD_SPACE = "\x04"


class LessonError(Exception):
    pass


def fail(message):
    raise LessonError(message)


MARKDOWN = MarkdownIt("commonmark", {"html": True})


def render_fence(renderer, tokens, index, options, env):
    """A code block as HTML; a diff's lines each with its marker apart, in a
    column of its own that stays in sight as the block scrolls sideways."""
    token = tokens[index]
    if token.info.strip() != "diff":
        return renderer.fence(tokens, index, options, env)
    lines = []
    for line in token.content.splitlines():
        mark, text = (line[0], line[1:]) if line else (" ", "")
        kind = {"+": "added", "-": "taken-out"}.get(mark, "kept")
        lines.append(f'<span class="diff-line {kind}"><span class="diff-mark">{html.escape(mark)}'
                     f'</span>{html.escape(text)}</span>')
    return '<pre class="diff"><code>' + "\n".join(lines) + "\n</code></pre>\n"


def render_html_block(renderer, tokens, index, options, env):
    if tokens[index].content.strip() == WRITING_ROOM:
        return ('<div class="writing-room" aria-hidden="true">'
                + '<span class="writing-line"></span>' * 3 + "</div>\n")
    return renderer.html_block(tokens, index, options, env)


MARKDOWN.add_render_rule("fence", render_fence)
MARKDOWN.add_render_rule("html_block", render_html_block)


# ---------------------------------------------------------------------------
# The parts

def marked_part(text, name, file_name):
    """The part of `text` marked `name`, which must be marked exactly once."""
    begin = f"<!-- begin: {name} -->\n"
    end = f"<!-- end: {name} -->"
    start = text.find(begin)
    stop = text.find(end)
    if start < 0 or stop < start or text.count(begin) != 1:
        fail(f'{file_name} must mark one part "{name}": {begin.strip()} ... {end}')
    return text[start + len(begin):stop]


class Markdown:
    """A text of Markdown: its source and its blocks, as markdown-it parses
    them (SyntaxTreeNode)."""

    def __init__(self, source):
        self.source = source
        self.lines = source.splitlines(keepends=True)
        self.blocks = SyntaxTreeNode(MARKDOWN.parse(source)).children

    def between(self, first, last):
        """The source from block `first` to block `last`, both included."""
        if first > last:
            return ""
        start = self.blocks[first].map[0]
        stop = self.blocks[last].map[1]
        return "".join(self.lines[start:stop])


def inline_source(block):
    """A heading's or a paragraph's text, as its Markdown writes it."""
    return block.children[0].content if block.children else ""


# ---------------------------------------------------------------------------
# Plain text

def plain_inline(node):
    """Inline Markdown as plain text: code spans keep their text, with
    spaces that a line is not broken at; links keep their text; emphasis
    goes."""
    parts = []
    for child in node.children:
        if child.type == "text":
            parts.append(child.content)
        elif child.type == "code_inline":
            parts.append(child.content.replace(" ", HELD_SPACE))
        elif child.type in ("softbreak", "hardbreak"):
            parts.append(" ")
        elif child.type == "html_inline":
            continue
        else:
            parts.append(plain_inline(child))
    return "".join(parts)


def wrap(text, first, indent):
    """One paragraph, wrapped at TEXT_WIDTH characters: `first` starts its
    first line and `indent` the others."""
    words = text.split()
    lines = []
    line = first
    has_word = False
    for word in words:
        if has_word and len(line) + 1 + len(word) > TEXT_WIDTH:
            lines.append(line)
            line = indent + word
        elif has_word:
            line += " " + word
        else:
            line += word
        has_word = True
    lines.append(line)
    return "".join(line.rstrip() + "\n" for line in lines).replace(HELD_SPACE, " ")


def plain_blocks(blocks, indent=""):
    """Blocks of Markdown as plain text, each block followed by an empty
    line."""
    pieces = [plain_block(block, indent) for block in blocks]
    return "\n".join(piece for piece in pieces if piece)


def plain_block(block, indent):
    kind = block.type
    if kind == "heading":
        title = plain_inline(block.children[0]).replace(HELD_SPACE, " ")
        rule = "=" if block.tag in ("h1", "h2") else "-"
        return f"{title}\n{rule * len(title)}\n"
    if kind == "paragraph":
        return wrap(plain_inline(block.children[0]), indent, indent)
    if kind in ("fence", "code_block"):
        return "".join(f"{indent}    {line}".rstrip() + "\n"
                       for line in block.content.splitlines())
    if kind in ("bullet_list", "ordered_list"):
        return plain_list(block, indent)
    if kind == "hr":
        return indent + "_" * 75 + "\n"
    if kind == "html_block" and block.content.strip() == WRITING_ROOM:
        return "\n".join([indent + "_" * 75 + "\n"] * 3)
    if kind == "html_block":
        return ""
    if kind == "blockquote":
        return plain_blocks(block.children, indent + "    ")
    fail(f"the plain texts cannot show Markdown of the kind {kind}")
    return ""


def plain_list(block, indent):
    items = []
    number = int(block.attrs.get("start", 1)) if block.type == "ordered_list" else 0
    tight = all(paragraph.hidden for item in block.children for paragraph in item.children
                if paragraph.type == "paragraph")
    for item in block.children:
        marker = f"{number}. " if block.type == "ordered_list" else "- "
        number += 1
        hanging = indent + " " * len(marker)
        rendered = []
        for position, child in enumerate(item.children):
            if position == 0 and child.type == "paragraph":
                rendered.append(wrap(plain_inline(child.children[0]), indent + marker, hanging))
            else:
                rendered.append(plain_block(child, hanging))
        items.append("\n".join(piece for piece in rendered if piece))
    return ("" if tight else "\n").join(items)


def plain_text(markdown):
    return plain_blocks(Markdown(markdown).blocks)


def paged(blocks):
    """Blocks of Markdown as plain text in pages of PAGE_LINES lines, each
    but the last ended by a line that holds a form feed, as a printer takes
    it. A page holds whole sections (a heading and what follows it, up to
    the next heading), where they fit in one; a longer one breaks between
    its blocks, but never after a heading or a paragraph that ends with a
    colon, which stay with the block that follows them."""
    sections = []
    for block in blocks:
        text = plain_block(block, "")
        if not text:
            continue
        if block.type == "heading" or not sections:
            sections.append([])
        sections[-1].append((text, block.type == "heading" or text.rstrip().endswith(":")))

    def lines(texts):
        return sum(text.count("\n") + 1 for text in texts)  # each, and an empty line

    groups = []
    for section in sections:
        if lines(text for text, _ in section) <= PAGE_LINES:
            groups.append([text for text, _ in section])
            continue
        binding = False
        for text, binds in section:
            if binding:
                groups[-1].append(text)
            else:
                groups.append([text])
            binding = binds
    pages = [[]]
    for group in groups:
        if pages[-1] and lines(pages[-1] + group) > PAGE_LINES:
            pages.append([])
        pages[-1] += group
    return "\f\n".join("\n".join(page) for page in pages)


def check_plain(name, text, width=TEXT_LIMIT):
    """Stops where a plain text still holds Markdown or, with `width`, a
    line longer than that, in characters."""
    for number, line in enumerate(text.splitlines(), start=1):
        if width and len(line) > width:
            fail(f"{name}, line {number}, is longer than {width} characters: {line}")
        # A table's row begins with one |; a line may begin with the || operator.
        if re.search(r"`|\*\*|\]\(|\\\||<!--|^#|^\|(?!\|)", line):
            fail(f"{name}, line {number}, still holds Markdown: {line}")


# ---------------------------------------------------------------------------
# HTML

PAGE_ALTERNATIVE_LINE = re.compile(r"<!-- page: ([A-Z_]+) -->\n")
PAGE_ALTERNATIVE = re.compile(r"^<!-- page: ([A-Z_]+) -->\n(.+?)(?=\n\n|\n?\Z)",
                              re.MULTILINE | re.DOTALL)


def for_the_page(markdown, words):
    """Markdown as the web page shows it: where a paragraph speaks of the
    other ways to the lesson and the page has its own (<!-- page: KEY -->
    before it), the page's words in its place."""
    return PAGE_ALTERNATIVE.sub(lambda match: words[match.group(1)], markdown)


def html_of(markdown, heading_shift=0):
    """Markdown as HTML, its headings `heading_shift` levels lower."""
    tokens = MARKDOWN.parse(markdown)
    if heading_shift:
        for token in tokens:
            if token.type in ("heading_open", "heading_close"):
                token.tag = f"h{min(int(token.tag[1]) + heading_shift, 6)}"
    return MARKDOWN.renderer.render(tokens, MARKDOWN.options, {})


def inline_html(markdown):
    """A line of Markdown, such as a heading's text, as inline HTML."""
    return MARKDOWN.renderInline(markdown)


# ---------------------------------------------------------------------------
# The experiments

class Experiment:
    def __init__(self, number, title):
        self.number = number
        self.title = title  # as Markdown
        self.question = ""
        self.answer = ""
        self.main = None  # main.cpp with its edits, where it has any
        self.output = ""
        self.warnings = {}  # by compiler

    @property
    def folder(self):
        return f"{self.number:02d}"

    def fail(self, why):
        fail(f'README.md, experiment "{self.title}": {why}')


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


def read_experiments(part, main):
    """The experiments of README.md's part "experiments", each a "### "
    section: its edits of main.cpp as ```diff blocks, then its answer,
    folded in <details> ... </details>: what it writes as a code block,
    with each compiler's warning, where it gives one, as a ```text block
    that names the compiler (```text gcc),
    then why. The last experiment may be the learner's own, with no edit and
    no answer. Gives the introduction (the part before the first
    experiment, as Markdown) and the experiments."""
    markdown = Markdown(part)
    blocks = markdown.blocks
    starts = [i for i, block in enumerate(blocks) if block.type == "heading" and block.tag == "h3"]
    if not starts:
        fail('README.md\'s experiments have no "### Experiment N: ..." section')
    introduction = markdown.between(0, starts[0] - 1)
    experiments = []
    for number, start in enumerate(starts, start=1):
        stop = starts[number] if number < len(starts) else len(blocks)
        experiment = Experiment(number, inline_source(blocks[start]))
        # "Experiment 3: ...", in any language: a word, its number, a colon.
        title_number = re.match(r"\w+ (\d+): ", experiment.title)
        if not title_number or int(title_number.group(1)) != number:
            experiment.fail(f'it must be headed "Experiment {number}: ...", the {number}th')
        if experiments and experiments[-1].main is None:
            experiments[-1].fail("only the last experiment may be left without an answer")
        read_experiment(experiment, markdown, start + 1, stop, main)
        experiments.append(experiment)
    return introduction, experiments


def read_experiment(experiment, markdown, start, stop, main):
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

    edited = main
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
    experiment.main = edited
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
    not so, of what to look at again: the items of the hints' list, one for
    each condition, in order, as HTML."""
    lists = [block for block in Markdown(part).blocks if block.type == "ordered_list"]
    if len(lists) != 1 or len(lists[0].children) != 4:
        fail('TEACHING.md\'s part "hints" must hold one numbered list, an item for each of the '
             "four conditions")
    hints = []
    for number, item in enumerate(lists[0].children, start=1):
        source = inline_source(item.children[0])
        if not re.match(rf"\w+ {number}: ", source):
            fail(f'TEACHING.md\'s hints: item {number} must begin "Condition {number}: "')
        hints.append(inline_html(source))
    return hints


GLOSSARY_LINK = "#words-the-lesson-uses"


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


REFERENCE = re.compile(r"\b[Ee]xperiments? (\d+)(?: (to|and) (\d+))?")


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
            text = node_source(node)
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
                        and by_number[numbers[-1]].main is not None:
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

    def node_source(node):
        start, stop = node.map
        return "".join(markdown.lines[start:stop])

    for block in markdown.blocks:
        check(block)


# ---------------------------------------------------------------------------
# The texts

def read_words(path):
    """The lesson's own short texts (words.ini): each line KEY="text", the
    text between the first quote and the last."""
    words = {}
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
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


# ---------------------------------------------------------------------------
# Translations
#
# A translation is made by po4a from masters that this program writes from
# the English sources (--masters): README.md's and TEACHING.md's marked parts,
# and the templates of the plain texts, as Markdown in which each code block
# stands as an empty fenced block that names it (```code 3), and so does
# each part's start (```part questions), each answer's <details> and
# </details>, and each template's place for a part (```fill QUESTIONS).
# po4a passes a fence line through as it is and offers no empty block for
# translation, so a translator never sees the code and never moves a part;
# and po4a's reading of Markdown does not reach into the code, where it
# would take a diff's - and + lines for a list's (po4a 0.69). A translated
# master is read back with the English parts' code blocks in their places.

README_PARTS = ("questions", "answers", "build-posix", "build-windows", "experiments",
                "glossary")
TEACHING_PARTS = ("teaching", "hints", "truth-tables", "truth-tables-filled", "exit-ticket",
                  "exit-ticket-filled", "own-experiment")
TEMPLATES = ("lesson.txt.md.in", "README.txt.md.in", "BUILD.txt.md.in", "worksheet.md.in",
             "answer-key.md.in")
ANSWER_START = "<details>\n<summary>"


def fence(name):
    return f"```{name}\n```\n"


def code_blocks(markdown):
    """The fenced code blocks of `markdown`, those inside lists too, as their
    source, in order."""
    document = Markdown(markdown)
    return ["".join(document.lines[node.map[0]:node.map[1]])
            for node in document_nodes(document.blocks) if node.type == "fence"]


def master_of_parts(parts):
    """The master of these parts (name: Markdown) for po4a to translate."""
    pieces = []
    for name, markdown in parts.items():
        document = Markdown(markdown)
        lines = list(document.lines)
        number = 0

        def stand_in(node, what):
            start, stop = node.map
            indent = re.match(r"[ ]*", lines[start]).group(0)
            lines[start:stop] = [indent + fence(what).replace("\n", "\n" + indent, 1)] + [""] * (
                stop - start - 1)

        for node in document_nodes(document.blocks):
            if node.type == "fence":
                number += 1
                stand_in(node, f"code {number}")
            elif node.type == "html_block" and node.content.startswith(ANSWER_START):
                stand_in(node, "answer")
            elif node.type == "html_block" and node.content.strip() == "</details>":
                stand_in(node, "answer-end")
            elif node.type == "html_block" and PAGE_ALTERNATIVE_LINE.fullmatch(node.content):
                stand_in(node, "page " + PAGE_ALTERNATIVE_LINE.fullmatch(node.content).group(1))
        pieces.append(fence(f"part {name}") + "\n" + "".join(lines).strip("\n") + "\n")
    return "\n".join(pieces)


def document_nodes(nodes):
    """Every block of a document, those inside lists too, in order."""
    for node in nodes:
        yield node
        if node.type not in ("paragraph", "heading", "inline"):
            yield from document_nodes(node.children)


def parts_of_master(master, english, words, file_name):
    """The parts of a translated master, each with the English parts' code
    blocks in their places, and an answer's summary in the language's words."""
    parts = {}
    for match in re.finditer(r"^```part (\S+)\n```\n(.*?)(?=^```part |\Z)", master,
                             re.MULTILINE | re.DOTALL):
        name, markdown = match.group(1), match.group(2)
        if name not in english:
            fail(f"{file_name} holds a part that the English does not: {name}")
        codes = code_blocks(english[name])

        def code(found, codes=codes, name=name):
            number = int(found.group(1))
            if not 1 <= number <= len(codes):
                fail(f"{file_name}, part {name}, names code block {number}, which is not there")
            return codes[number - 1]
        markdown = re.sub(r"^[ ]*```code (\d+)\n[ ]*```\n", code, markdown, flags=re.MULTILINE)
        markdown = markdown.replace(
            fence("answer"), f"{ANSWER_START}{words['WHAT_IT_WRITES_AND_WHY']}</summary>\n")
        markdown = markdown.replace(fence("answer-end"), "</details>\n")
        markdown = re.sub(r"^```page ([A-Z_]+)\n```\n", r"<!-- page: \1 -->\n", markdown,
                          flags=re.MULTILINE)
        parts[name] = markdown.strip("\n") + "\n"
    missing = [name for name in english if name not in parts]
    if missing:
        fail(f"{file_name} lacks the parts {' '.join(missing)}")
    return parts


def master_of_template(template):
    """A template of the plain texts as a master: each paragraph that is a
    place for a part (@QUESTIONS@) as a fence that names it."""
    return re.sub(r"^@([A-Z_]+)@\n", lambda match: fence(f"fill {match.group(1)}"), template,
                  flags=re.MULTILINE)


def template_of_master(master):
    return re.sub(r"^```fill ([A-Z_]+)\n```\n", r"@\1@\n", master, flags=re.MULTILINE)


def write_masters(options, folder):
    """The masters of the lesson's texts, for po4a (--masters)."""
    readme = options.readme.read_text(encoding="utf-8")
    teaching = options.teaching.read_text(encoding="utf-8")
    staging = folder.with_name(folder.name + ".part")
    shutil.rmtree(staging, ignore_errors=True)
    write_text(staging / "readme.md", master_of_parts(
        {part: marked_part(readme, part, "README.md") for part in README_PARTS}))
    write_text(staging / "teaching.md", master_of_parts(
        {part: marked_part(teaching, part, "TEACHING.md") for part in TEACHING_PARTS}))
    for name in TEMPLATES:
        template = (options.templates / name).read_text(encoding="utf-8")
        write_text(staging / name.removesuffix(".in"), master_of_template(template))
    shutil.rmtree(folder, ignore_errors=True)
    staging.rename(folder)


class Lesson:
    def __init__(self, options):
        self.options = options
        readme = options.readme.read_text(encoding="utf-8")
        teaching = options.teaching.read_text(encoding="utf-8")
        self.main = options.main.read_text(encoding="utf-8")
        self.words = read_words(options.words)
        self.parts = {}
        for part in README_PARTS:
            self.parts[part] = marked_part(readme, part, "README.md")
        for part in TEACHING_PARTS:
            self.parts[part] = marked_part(teaching, part, "TEACHING.md")
        self.templates = {name: (options.templates / name).read_text(encoding="utf-8")
                          for name in TEMPLATES}
        if options.translation:
            # The language's own words, parts and templates, with English code.
            folder = options.translation
            self.words = read_words(folder / "words.ini")
            translated = {}
            for master, names in (("readme.md", README_PARTS), ("teaching.md", TEACHING_PARTS)):
                english = {name: self.parts[name] for name in names}
                translated.update(parts_of_master((folder / master).read_text(encoding="utf-8"),
                                                  english, self.words, master))
            self.parts = translated
            self.templates = {name: template_of_master((folder / name.removesuffix(".in"))
                                                       .read_text(encoding="utf-8"))
                              for name in TEMPLATES}
        self.output = what_it_writes(self.parts["answers"])
        self.introduction, self.experiments = read_experiments(self.parts["experiments"],
                                                               self.main)
        self.own = self.experiments[-1] if self.experiments[-1].main is None else None
        self.hints = read_hints(self.parts["hints"])
        if options.translation:
            return  # a translation follows the English, which is checked so
        for part, file_name in (("questions", "README.md"), ("answers", "README.md"),
                                ("experiments", "README.md"), ("teaching", "TEACHING.md"),
                                ("own-experiment", "TEACHING.md")):
            check_references(f"{file_name}'s part {part}", Markdown(self.parts[part]),
                             self.experiments)
        check_glossary_links([self.parts[part] for part in ("questions", "answers", "experiments")],
                             self.parts["glossary"])

    def template(self, name):
        return self.templates[name]

    def experiment_questions(self):
        text = self.introduction
        for experiment in self.experiments:
            text += f"\n### {experiment.title}\n\n{experiment.question}"
        return text

    def experiment_answers(self):
        return "".join(f"\n### {experiment.title}\n\n{experiment.answer}"
                       for experiment in self.experiments if experiment.main is not None)

    def experiment_blanks(self):
        return "".join(f"\n### {experiment.title}\n\n{experiment.question}\n"
                       f"{self.words['WHAT_IT_WILL_WRITE']}\n\n{WRITING_ROOM}\n"
                       for experiment in self.experiments)

    def sheets(self):
        """The worksheet and its answer key, as Markdown."""
        values = {
            "QUESTIONS": self.parts["questions"],
            "ANSWERS": self.parts["answers"],
            "TRUTH_TABLES": self.parts["truth-tables"],
            "TRUTH_TABLES_FILLED": self.parts["truth-tables-filled"],
            "EXPERIMENT_INTRODUCTION": self.introduction,
            "EXPERIMENT_BLANKS": self.experiment_blanks(),
            "EXPERIMENT_ANSWERS": self.experiment_answers(),
            "OWN_EXPERIMENT": self.parts["own-experiment"],
            "EXIT_TICKET": self.parts["exit-ticket"],
            "EXIT_TICKET_FILLED": self.parts["exit-ticket-filled"],
            "WRITING_ROOM": WRITING_ROOM,
            "OWN_EXPERIMENT_NUMBER": str(self.own.number if self.own else len(self.experiments)),
        }
        return {sheet: fill(self.template(f"{sheet}.md.in"), values, f"{sheet}.md.in")
                for sheet in ("worksheet", "answer-key")}

    def plain_texts(self):
        """Each plain text that ships, by its name, each from its template,
        NAME.md.in, Markdown that holds the lesson's parts."""
        options = self.options
        sheets = self.sheets()
        platform_text = "README.txt" if options.platform == "windows" else "lesson.txt"
        values = {
            "VERSION": options.version,
            "COPYRIGHT": options.copyright,
            "QUESTIONS": self.parts["questions"],
            "ANSWERS": self.parts["answers"],
            "EXPERIMENT_QUESTIONS": self.experiment_questions(),
            "EXPERIMENT_ANSWERS": self.experiment_answers(),
            "GLOSSARY": self.parts["glossary"],
            "BUILD": self.parts[f"build-{options.platform}"],
        }
        texts = {
            "teaching.txt": plain_text(self.parts["teaching"]),
            "worksheet.txt": paged(Markdown(sheets["worksheet"]).blocks),
            "answer-key.txt": plain_text(sheets["answer-key"]),
        }
        for name in (platform_text, "BUILD.txt"):
            template = f"{name}.md.in"
            texts[name] = plain_text(fill(self.template(template), values, template))
        for name, text in texts.items():
            check_plain(name, text, None if name == "BUILD.txt" else TEXT_LIMIT)
        return texts

    def manual_page(self):
        """The manual page, with the lines the program writes as the README
        shows them."""
        def roff(text):
            text = text.replace("\\", "\\e").replace("-", "\\-")
            return re.sub(r"(^|\n)([.'])", r"\1\\&\2", text)
        values = {
            "VERSION": self.options.version,
            "RELEASE_DATE": self.options.release_date,
            "COPYRIGHT": self.options.copyright,
            "COPYRIGHT_ROFF": roff(self.options.copyright),
            "OUTPUT_ROFF": roff(self.output.rstrip("\n")),
            # The lesson's translations, each named in itself: de (Deutsch).
            "TRANSLATIONS": roff(", ".join(
                f"{language} ({name})" for language, name in self.translations())),
        }
        template = self.options.manual.read_text(encoding="utf-8")
        return fill(template, values, self.options.manual.name)

    def pages(self):
        """The web pages, by their names: the learner's, index.html, and
        beside it the teacher's, teacher.html, each the lesson's parts as
        HTML in the page's template."""
        words = self.words
        learners_page = named("index.html", self.options.language)
        sheets = {sheet: for_the_page(markdown, words) for sheet, markdown in self.sheets().items()}
        introduction = re.sub(r"^## .*\n", "", for_the_page(self.introduction, words), count=1,
                              flags=re.MULTILINE)
        say = {key.removeprefix("SAY_"): text for key, text in words.items()
               if key.startswith("SAY_")}
        values = {
            "LANGUAGE": self.options.language,
            "VERSION": html.escape(self.options.version),
            "KICKER": filled_in(words["KICKER"], version=html.escape(self.options.version)),
            "TEACHER_INTRODUCTION": filled_in(
                words["TEACHER_INTRODUCTION"],
                learners_page=f'<a href="{learners_page}">{learners_page}</a>'),
            "SAY": json.dumps(say, ensure_ascii=False, indent=1).replace("</", "<\\/"),
            "QUESTIONS": html_of(self.parts["questions"]),
            "RUN_LESSON": "\n".join([
                editor("lesson", self.main, words),
                run_box("lesson", words["RUN_THE_PROGRAM"], words["WHAT_THE_PROGRAM_WRITES"], words),
            ]),
            "ANSWERS": html_of(self.parts["answers"]),
            "EXPERIMENTS_INTRODUCTION": html_of(introduction),
            "EXPERIMENTS": "\n".join(experiment_section(experiment, words, self.main)
                                     for experiment in self.experiments),
            "GLOSSARY": html_of(self.parts["glossary"]),
            "SOURCE": html.escape(self.main),
            "WORKSHEET": html_of(sheets["worksheet"], heading_shift=1),
            "ANSWER_KEY": html_of(sheets["answer-key"], heading_shift=1),
            "TEACHING": html_of(self.parts["teaching"], heading_shift=1),
            "HINTS": html_of(self.parts["hints"], heading_shift=1),
            "TRUTH_TABLES": html_of(self.parts["truth-tables"]),
        }
        clashes = sorted(set(words) & set(values) - {"KICKER", "TEACHER_INTRODUCTION"})
        if clashes:
            fail(f"{self.options.words.name} names what the pages' templates take from the "
                 f"lesson: {' '.join(clashes)}")
        values = {**words, **values}
        for number, hint in enumerate(self.hints, start=1):
            values[f"HINT_{number}"] = hint
        pages = {}
        for page in self.options.page:
            name = page.name.removesuffix(".in")
            values["LANGUAGES"] = self.languages_nav(name)
            pages[named(name, self.options.language)] = fill(page.read_text(encoding="utf-8"),
                                                             values, page.name)
        return pages

    def translations(self):
        """Each language that the lesson is translated into, with its name in
        itself, by its code."""
        named_languages = {language: read_words(words)["LANGUAGE_NAME"]
                           for language, words in self.options.other_language}
        named_languages[self.options.language] = self.words["LANGUAGE_NAME"]
        return sorted((language, name) for language, name in named_languages.items()
                      if language != "en")

    def languages_nav(self, page):
        """Links to the same page in each other language, each named in its
        own language."""
        others = [(language, read_words(words)["LANGUAGE_NAME"])
                  for language, words in self.options.other_language]
        if not others:
            return ""
        links = "".join(f'<li><a href="{named(page, language)}" hreflang="{language}" '
                        f'lang="{language}">{name}</a></li>' for language, name in others)
        return (f'<nav class="languages" aria-label="{self.words["OTHER_LANGUAGES"]}">'
                f"<ul>{links}</ul></nav>")

    def write(self, out):
        """Every output, made in a folder beside `out` and put in its place
        whole, once all are made."""
        staging = out.with_name(out.name + ".part")
        shutil.rmtree(staging, ignore_errors=True)
        staging.mkdir(parents=True)
        try:
            crlf = self.options.platform == "windows"
            for name, text in self.plain_texts().items():
                write_text(staging / named(name, self.options.language), text, crlf)
            if crlf and self.options.language == "en":
                write_text(staging / "LICENSE.txt",
                           self.options.license.read_text(encoding="utf-8"), True)
                for source in ["main.cpp"] + self.options.platform_file:
                    path = self.options.main.parent / source
                    write_text(staging / source, path.read_text(encoding="utf-8"), True)
            self.write_parts(staging / "parts")
            if self.options.manual:
                write_text(staging / "logical-operators.1", self.manual_page())
            for name, page in self.pages().items():
                write_text(staging / "page" / name, page)
        except BaseException:
            shutil.rmtree(staging, ignore_errors=True)
            raise
        shutil.rmtree(out, ignore_errors=True)
        staging.rename(out)

    def write_parts(self, parts):
        for name, markdown in self.parts.items():
            write_text(parts / f"{name}.md", markdown)
        for sheet, markdown in self.sheets().items():
            write_text(parts / f"{sheet}.md", markdown)
        write_text(parts / "output.txt", self.output)
        for experiment in self.experiments:
            folder = parts / "experiments" / experiment.folder
            write_text(folder / "title.txt", experiment.title + "\n")
            write_text(folder / "question.md", experiment.question)
            if experiment.main is not None:
                write_text(folder / "answer.md", experiment.answer)
                write_text(folder / "main.cpp", experiment.main)
                write_text(folder / "output.txt", experiment.output)
                for compiler, warning in experiment.warnings.items():
                    write_text(folder / "warnings" / f"{compiler}.txt", warning)


def named(name, language):
    """A file's name in a language: the English's as it is, another's with
    the language before the extension, as Debian names a document's
    translations (lesson.de.txt, index.de.html)."""
    if language == "en":
        return name
    stem, dot, extension = name.rpartition(".")
    return f"{stem}.{language}.{extension}" if dot else f"{name}.{language}"


def write_text(path, text, crlf=False):
    """`text` in `path`, each line ending in CR LF where `crlf` is on and in
    LF alone where not, read back to check it."""
    if not text.endswith("\n"):
        fail(f"{path.name} would not end in a line end")
    if "\r" in text:
        fail(f"{path.name} would hold a CR")
    data = (text.replace("\n", "\r\n") if crlf else text).encode("utf-8")
    try:
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    except OSError as error:
        fail(f"cannot write {path}: {error.strerror or error}")
    if path.read_bytes() != data:
        fail(f"{path} does not hold what was written to it")


# ---------------------------------------------------------------------------
# The web page's sections

def run_box(name, button, output, words):
    """The Run button (none where `button` is None: the section runs only
    what its editor builds), the Stop button, which shows while a program
    runs or builds, the console-like box that shows what the program writes,
    announced as it changes, its exit status and the title it gave."""
    return "\n".join([
        '<div class="run">',
        *([f'<button type="button" class="run-button" id="{name}-run">{button}</button>']
          if button is not None else []),
        f'<button type="button" class="stop-button" id="{name}-stop" hidden>{words["STOP"]}</button>',
        f'<p class="run-state" id="{name}-state" aria-live="polite"></p>',
        f'<pre class="console" id="{name}-output" role="log" aria-label="{output}" hidden></pre>',
        f'<p class="title-note" id="{name}-title-note" hidden></p>',
        "</div>",
    ])


def editor(name, source, words):
    """The section's main.cpp, to change and build with the page's compiler,
    folded until the learner opens it: the code as it came, which Reset
    puts back, the Build button, the progress of the compiler's first fetch,
    and what the compiler says, each warning and error by its line."""
    return "\n".join([
        f'<details class="editor" id="{name}-editor">',
        f'<summary>{words["EDIT_AND_BUILD"]}</summary>',
        f'<p>{words["EDITOR_INTRODUCTION"]}</p>',
        f'<label class="code-label" for="{name}-code"><code>main.cpp</code></label>',
        f'<textarea id="{name}-code" class="kept code-editor" rows="20" wrap="off" spellcheck="false" '
        # The parser drops one line end just after <textarea>: this one.
        f'autocapitalize="off" autocomplete="off" autocorrect="off">\n{html.escape(source)}</textarea>',
        '<p class="editor-buttons">'
        f'<button type="button" class="build-button" id="{name}-build">{words["BUILD_AND_RUN"]}</button> '
        f'<button type="button" class="reset-button" id="{name}-reset">{words["RESET"]}</button></p>',
        f'<p class="build-note" id="{name}-build-note" hidden></p>',
        f'<p class="build-progress" hidden><label for="{name}-progress"></label> '
        f'<progress id="{name}-progress" max="1" value="0"></progress></p>',
        f'<div class="build-messages" id="{name}-messages" hidden>',
        f'<h3>{words["COMPILER_SAYS"]}</h3>',
        '<ul class="diagnostics"></ul>',
        f'<pre class="code compiler-output" aria-label="{words["COMPILER_OUTPUT"]}"></pre>',
        "</div>",
        "</details>",
    ])


def experiment_section(experiment, words, lesson_main):
    name = f"experiment-{experiment.folder}"
    has_program = experiment.main is not None
    number = experiment.number
    parts = [
        f'<section class="experiment" id="{name}" aria-labelledby="{name}-title"'
        + (f' data-program="{experiment.folder}"' if has_program else "") + ">",
        f'<h2 id="{name}-title">{inline_html(experiment.title)}</h2>',
        html_of(experiment.question, heading_shift=1),
    ]
    if has_program:
        parts += [
            '<div class="prediction">',
            f'<label for="{name}-prediction">{words["YOUR_PREDICTION"]}</label>',
            f'<textarea id="{name}-prediction" class="kept" rows="5" spellcheck="false">'
            "</textarea>",
            f'<p class="verdict" id="{name}-verdict" hidden></p>',
            "</div>",
            editor(name, experiment.main, words),
            run_box(name, filled_in(words["RUN_EXPERIMENT"], number=number),
                    filled_in(words["WHAT_THE_EXPERIMENT_WRITES"], number=number), words),
            f'<div class="answer" id="{name}-answer" hidden>',
            f'<h3>{words["WHAT_IT_WRITES_AND_WHY"]}</h3>',
            html_of(experiment.answer, heading_shift=2),
            "</div>",
            # Where JavaScript is off the program cannot run, and the answer
            # is there to unfold instead.
            f'<noscript><details class="answer"><summary>{words["WHAT_IT_WRITES_AND_WHY"]}'
            "</summary>",
            html_of(experiment.answer, heading_shift=2),
            "</details></noscript>",
        ]
    else:
        # The learner's own experiment starts from the lesson's main.cpp.
        parts += [
            '<div class="prediction">',
            f'<label for="{name}-note">{words["YOUR_EXPERIMENT"]}</label>',
            f'<textarea id="{name}-note" class="kept" rows="6" spellcheck="false"></textarea>',
            "</div>",
            editor(name, lesson_main, words),
            run_box(name, None, filled_in(words["WHAT_THE_EXPERIMENT_WRITES"], number=number), words),
        ]
    parts.append("</section>")
    return "\n".join(parts)


def language_words(argument):
    code, _, words = argument.partition("=")
    return code, Path(words)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--readme", required=True, type=Path)
    parser.add_argument("--teaching", required=True, type=Path)
    parser.add_argument("--templates", required=True, type=Path)
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--masters", action="store_true",
                        help="write the masters of a translation to --out, and nothing else")
    parser.add_argument("--main", type=Path)
    parser.add_argument("--platform", choices=["posix", "windows"])
    parser.add_argument("--version")
    parser.add_argument("--copyright")
    parser.add_argument("--release-date")
    parser.add_argument("--words", type=Path)
    parser.add_argument("--platform-file", action="append", default=[])
    parser.add_argument("--license", type=Path)
    parser.add_argument("--manual", type=Path)
    parser.add_argument("--page", type=Path, action="append", default=[])
    parser.add_argument("--language", default="en")
    parser.add_argument("--translation", type=Path,
                        help="the language's masters, as po4a translated them, and words.ini")
    parser.add_argument("--other-language", action="append", default=[], type=language_words,
                        metavar="CODE=WORDS", help="a language that the pages link to, and its "
                        "words.ini, which names it")
    options = parser.parse_args()
    try:
        if options.masters:
            write_masters(options, options.out)
            return
        for required in ("main", "platform", "version", "copyright", "release_date", "words"):
            if getattr(options, required) is None:
                parser.error(f"--{required.replace('_', '-')} is needed")
        if options.platform == "windows" and options.license is None:
            parser.error("--platform windows needs --license")
        Lesson(options).write(options.out)
    except LessonError as error:
        sys.exit(f"lesson.py: {error}")
    except OSError as error:
        # A file it cannot read or write: one line that says so.
        where = f"{error.filename}: " if error.filename else ""
        sys.exit(f"lesson.py: {where}{error.strerror or error}")


if __name__ == "__main__":
    main()
