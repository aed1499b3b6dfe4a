"""The Markdown of the lesson's sources, as python3-markdown-it parses it, the
marks that the lesson adds to it, and the error that stops the making of
the lesson's texts."""

import re
import sys
from pathlib import Path

try:
    from markdown_it import MarkdownIt
    from markdown_it.tree import SyntaxTreeNode
except ImportError:
    sys.exit(f"{Path(sys.argv[0]).name}: the lesson's texts are made with python3-markdown-it "
             "(Debian: python3-markdown-it), which is not installed")

# Where a learner writes an answer by hand: rules a blank line apart, 8.5 mm
# apart at 6 lines an inch (plain text), 8 mm on paper from the page (HTML),
# as many as it says (three where it says none), the first after its label
# where it has one: <!-- writing room: 2 | Why: -->.
WRITING_ROOM = re.compile(r"<!-- writing room(?:: (\d+))?(?: \| (.+?))? -->")
# Where the worksheet's next part begins, on a page of its own, to be printed
# apart; and where a slip is cut off from the one above it.
SHEET = "<!-- sheet -->"
CUT_HERE = "<!-- cut here -->"
# Before a paragraph that speaks of the other ways to the lesson, where the
# web page has words of its own in its place (words.ini's KEY): "page" on
# its screen; "paper" on what it prints, where, without one, the paragraph
# itself stays, suited to paper as the plain texts are. A paragraph may
# have both, a line each.
PAGE_ALTERNATIVE_LINE = re.compile(r"<!-- (page|paper): ([A-Z_]+) -->\n")
# Before a paragraph of TEACHING.md that the texts made from it replace with
# the pages that each part of the worksheet takes in its plain text.
WORKSHEET_PAGES_LINE = "<!-- worksheet pages -->\n"

MARKDOWN = MarkdownIt("commonmark", {"html": True})


def writing_room(lines, label=""):
    """The mark of a writing room of `lines` rules, the first after `label`."""
    return f"<!-- writing room: {lines}{f' | {label}' if label else ''} -->"


def read_writing_room(block):
    """(rules, label) of a block that marks a writing room, or None."""
    found = WRITING_ROOM.fullmatch(block.content.strip()) if block.type == "html_block" else None
    return (int(found.group(1) or 3), found.group(2) or "") if found else None


class LessonError(Exception):
    pass


def fail(message):
    raise LessonError(message)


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

    def source_of(self, node):
        """The source of one block, those inside lists too, as its lines
        stand."""
        start, stop = node.map
        return "".join(self.lines[start:stop])


def inline_source(block):
    """A heading's or a paragraph's text, as its Markdown writes it."""
    return block.children[0].content if block.children else ""


def document_nodes(nodes):
    """Every block of a document, those inside lists too, in order."""
    for node in nodes:
        yield node
        if node.type not in ("paragraph", "heading", "inline"):
            yield from document_nodes(node.children)
