"""The masters that po4a translates, made from the English sources, and a
translation read back from them.

A master is Markdown in which each code block of README.md's and
TEACHING.md's marked parts stands as an empty fenced block that names it
(```code 3), and so does each part's start (```part questions), each
answer's <details> and </details>, each <!-- page: KEY --> and
<!-- paper: KEY --> line, the <!-- worksheet pages --> line, and each
template's place for a part (```fill QUESTIONS). po4a passes a fence
line through as it is and offers no empty block for translation, so a
translator never sees the code and never moves a part; and po4a's reading
of Markdown does not reach into the code, where it would take a diff's -
and + lines for a list's (po4a 0.69).
A translated master is read back with the English parts' code blocks in
their places. Beside them, words.ini and the manual page's template are
masters as they stand."""

import re

from files import read_source, staged_folder, write_text
from markup import PAGE_ALTERNATIVE_LINE, WORKSHEET_PAGES_LINE, Markdown, document_nodes, fail
from reader import README_PARTS, TEACHING_PARTS, TEMPLATES, read_parts, read_words

# The masters, as po4a reads each: Markdown, an ini file and a manual page.
MARKDOWN_MASTERS = ("readme.md", "teaching.md") + tuple(name.removesuffix(".in")
                                                        for name in TEMPLATES)
WORDS_MASTER = "words.ini"
MANUAL_MASTER = "logical-operators.1.in"
MASTERS = MARKDOWN_MASTERS + (WORDS_MASTER, MANUAL_MASTER)
ANSWER_START = "<details>\n<summary>"


def fence(name):
    return f"```{name}\n```\n"


def code_blocks(markdown):
    """The fenced code blocks of `markdown`, those inside lists too, as their
    source, in order."""
    document = Markdown(markdown)
    return [document.source_of(node) for node in document_nodes(document.blocks)
            if node.type == "fence"]


def stand_in(lines, node, what):
    """The lines of `node` in `lines` as one empty fenced block that names
    `what`, indented as the node is (in a list)."""
    start, stop = node.map
    indent = re.match(r"[ ]*", lines[start]).group(0)
    lines[start:stop] = [indent + fence(what).replace("\n", "\n" + indent, 1)] + [""] * (
        stop - start - 1)


def master_of_parts(parts):
    """The master of these parts (name: Markdown) for po4a to translate."""
    pieces = []
    for name, markdown in parts.items():
        document = Markdown(markdown)
        lines = list(document.lines)
        number = 0
        for node in document_nodes(document.blocks):
            if node.type == "fence":
                number += 1
                stand_in(lines, node, f"code {number}")
            elif node.type == "html_block" and node.content.startswith(ANSWER_START):
                stand_in(lines, node, "answer")
            elif node.type == "html_block" and node.content.strip() == "</details>":
                stand_in(lines, node, "answer-end")
            elif node.type == "html_block" and PAGE_ALTERNATIVE_LINE.fullmatch(node.content):
                kind, key = PAGE_ALTERNATIVE_LINE.fullmatch(node.content).groups()
                stand_in(lines, node, f"{kind} {key}")
            elif node.type == "html_block" and node.content == WORKSHEET_PAGES_LINE:
                stand_in(lines, node, "worksheet-pages")
        pieces.append(fence(f"part {name}") + "\n" + "".join(lines).strip("\n") + "\n")
    return "\n".join(pieces)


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

        stand_ins = r"^[ ]*```code (\d+)\n[ ]*```\n"
        numbers = [int(number) for number in re.findall(stand_ins, markdown, re.MULTILINE)]
        for number in numbers:
            if not 1 <= number <= len(codes):
                fail(f"{file_name}, part {name}, names code block {number}, which is not there")
        # Each of the English's code blocks once, in its order: a stand-in
        # that a translation moved or wrote in again would put code there.
        if numbers != list(range(1, len(codes) + 1)):
            fail(f"{file_name}, part {name}, holds its code blocks in the order "
                 f"{' '.join(map(str, numbers))}, where the English holds 1 to {len(codes)}")
        markdown = re.sub(stand_ins, lambda found, codes=codes: codes[int(found.group(1)) - 1],
                          markdown, flags=re.MULTILINE)
        markdown = markdown.replace(
            fence("answer"), f"{ANSWER_START}{words['WHAT_IT_WRITES_AND_WHY']}</summary>\n")
        markdown = markdown.replace(fence("answer-end"), "</details>\n")
        markdown = re.sub(r"^```(page|paper) ([A-Z_]+)\n```\n", r"<!-- \1: \2 -->\n",
                          markdown, flags=re.MULTILINE)
        markdown = markdown.replace(fence("worksheet-pages"), WORKSHEET_PAGES_LINE)
        parts[name] = markdown.strip("\n") + "\n"
    missing = [name for name in english if name not in parts]
    if missing:
        fail(f"{file_name} lacks the parts {' '.join(missing)}")
    return parts


def master_of_template(template):
    """A template of the plain texts as a master: each paragraph that is a
    place for a part (@QUESTIONS@) as a fence that names it."""
    return re.sub(r"^@([A-Z0-9_]+)@\n", lambda match: fence(f"fill {match.group(1)}"), template,
                  flags=re.MULTILINE)


def template_of_master(master):
    return re.sub(r"^```fill ([A-Z0-9_]+)\n```\n", r"@\1@\n", master, flags=re.MULTILINE)


def write_masters(readme, teaching, templates, words, manual, folder):
    """The masters, in `folder`, made whole or not at all: README.md's and
    TEACHING.md's parts (from the files `readme` and `teaching`), the plain
    texts' templates (in the folder `templates`), and as they stand the
    words (`words`) and the manual page's template (`manual`)."""
    parts = read_parts(read_source(readme), read_source(teaching))
    with staged_folder(folder) as staging:
        for master, names in (("readme.md", README_PARTS), ("teaching.md", TEACHING_PARTS)):
            write_text(staging / master, master_of_parts({name: parts[name] for name in names}))
        for name in TEMPLATES:
            template = read_source(templates / name)
            write_text(staging / name.removesuffix(".in"), master_of_template(template))
        write_text(staging / WORDS_MASTER, read_source(words))
        write_text(staging / MANUAL_MASTER, read_source(manual))


def read_translation(folder, english_parts, translation):
    """A language's parts, templates and words, from its masters as po4a
    translated them, in `folder`, with the English parts' code; a fault
    names `translation`, the language and its PO file."""
    words = read_words(folder / WORDS_MASTER)
    parts = {}
    for master, names in (("readme.md", README_PARTS), ("teaching.md", TEACHING_PARTS)):
        english = {name: english_parts[name] for name in names}
        parts.update(parts_of_master(read_source(folder / master), english,
                                     words, f"{translation}, {master}"))
    templates = {name: template_of_master(read_source(folder / name.removesuffix(".in")))
                 for name in TEMPLATES}
    return parts, templates, words
