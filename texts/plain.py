"""The plain texts: Markdown rendered as plain text from python3-markdown-it's
syntax tree (headings underlined, code indented by four spaces, lists as the
Markdown numbers them, paragraphs wrapped at 78 columns, a code span never
broken across lines, a writing room as rules to write on, a line to cut
along as dashes, no Markdown left), the worksheet in pages, and the texts
that ship, each from its template."""

import re
import textwrap
import unicodedata

from files import named
from markup import CUT_HERE, SHEET, WORKSHEET_PAGES_LINE, Markdown, fail, read_writing_room
from reader import fill, filled_in

TEXT_WIDTH = 78
# A rule to write on, and a line to cut along: 75 columns.
RULE = 75
# A printed worksheet.txt's page: lines of 12 points at 6 a inch, with room
# for a printer's margins on A4 (64 lines) and on Letter (60).
PAGE_LINES = 56
# Stands in for a space that a line is never broken at (in a code span).
HELD_SPACE = "\x04"
# Follows a wide character while a paragraph is wrapped: its second column.
WIDE_PAD = "\x05"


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


def columns(text):
    """How many columns `text` takes on a terminal or a printed page: two for
    each wide or fullwidth character (Chinese, Japanese, Korean), one for
    any other, as Unicode's East Asian Width tells them apart."""
    return sum(2 if unicodedata.east_asian_width(character) in "WF" else 1
               for character in text)


def wrap(text, first, indent):
    """One paragraph, wrapped at TEXT_WIDTH columns by textwrap, never inside
    a word: `first` starts its first line and `indent` the others. Each run
    of spaces and line ends is one space, as on the page; a no-break space
    is kept, and never broken at. textwrap counts characters, so each
    character is followed, while it wraps, by as many WIDE_PADs as it takes
    columns beyond one."""
    words = re.sub(r"[ \t\n\r\f\v]+", " ", text).strip(" ")
    padded = "".join(character + WIDE_PAD * (columns(character) - 1) for character in words)
    wrapper = textwrap.TextWrapper(width=TEXT_WIDTH, initial_indent=first,
                                   subsequent_indent=indent, break_long_words=False,
                                   break_on_hyphens=False)
    lines = wrapper.wrap(padded) or [first]
    return ("".join(line.rstrip() + "\n" for line in lines)
            .replace(WIDE_PAD, "").replace(HELD_SPACE, " "))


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
        return f"{title}\n{rule * columns(title)}\n"
    if kind == "paragraph":
        return wrap(plain_inline(block.children[0]), indent, indent)
    if kind in ("fence", "code_block"):
        return "".join(f"{indent}    {line}".rstrip() + "\n"
                       for line in block.content.splitlines())
    if kind in ("bullet_list", "ordered_list"):
        return plain_list(block, indent)
    if kind == "hr":
        return indent + "_" * RULE + "\n"
    room = read_writing_room(block)
    if room:
        rules, label = room
        first = f"{label} " if label else ""
        return "\n".join([indent + first + "_" * (RULE - columns(first)) + "\n"]
                         + [indent + "_" * RULE + "\n"] * (rules - 1))
    if kind == "html_block" and block.content.strip() == CUT_HERE:
        return indent + "- " * (RULE // 2) + "-\n"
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


def sheets_of(markdown):
    """Markdown's parts, each of its top-level blocks, between the marks of
    a new sheet (markup.SHEET)."""
    parts = [[]]
    for block in Markdown(markdown).blocks:
        if block.type == "html_block" and block.content.strip() == SHEET:
            parts.append([])
        else:
            parts[-1].append(block)
    return [blocks for blocks in parts if blocks]


def pages_of(blocks, page_lines):
    """Blocks of Markdown as plain text in pages of `page_lines` lines at
    most. A page holds whole sections (a heading and what follows it, up to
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
        if lines(text for text, _ in section) <= page_lines:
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
        if pages[-1] and lines(pages[-1] + group) > page_lines:
            pages.append([])
        pages[-1] += group
    return ["\n".join(page) for page in pages]


def paged(markdown, page_lines=PAGE_LINES):
    """Markdown as plain text in pages of `page_lines` lines (pages_of),
    each but the last ended by a line that holds a form feed, as a printer
    takes it; each sheet (markup.SHEET) begins a page."""
    return "\f\n".join(page for blocks in sheets_of(markdown)
                        for page in pages_of(blocks, page_lines))


def sheet_pages(markdown, page_lines=PAGE_LINES):
    """Each sheet of paged(markdown): the text of its first heading, and the
    numbers of its first page and its last."""
    found = []
    last = 0
    for blocks in sheets_of(markdown):
        headings = [block for block in blocks if block.type == "heading"]
        title = plain_inline(headings[0].children[0]).replace(HELD_SPACE, " ") if headings else ""
        count = len(pages_of(blocks, page_lines))
        found.append((title, last + 1, last + count))
        last += count
    return found


def with_worksheet_pages(markdown, lesson, language):
    """`markdown` with the paragraph after the line <!-- worksheet pages -->
    replaced by the pages that each part of the worksheet takes in its plain
    text, in `language`."""
    words = lesson.words
    listing = filled_in(words["WORKSHEET_PAGES"], file=named("worksheet.txt", language)) + "\n\n"
    for title, first, last in sheet_pages(lesson.sheets()["worksheet"]):
        listing += "- " + filled_in(words["SHEET_PAGE" if first == last else "SHEET_PAGES"],
                                    sheet=title, first=first, last=last) + "\n"
    return re.sub(rf"^{re.escape(WORKSHEET_PAGES_LINE)}.+?(?=\n\n|\n?\Z)",
                  lambda _: listing.rstrip("\n"), markdown, flags=re.MULTILINE | re.DOTALL)


def plain_texts(lesson, platform, version, copyright_line, language):
    """Each plain text that ships, by its English name, in `language`, each
    from its template, NAME.md.in, Markdown that holds the lesson's parts:
    for `platform` posix the lesson as lesson.txt, for windows as
    README.txt."""
    sheets = lesson.sheets()
    platform_text = "README.txt" if platform == "windows" else "lesson.txt"
    values = {
        "VERSION": version,
        "COPYRIGHT": copyright_line,
        "QUESTIONS": lesson.parts["questions"],
        "ANSWERS": lesson.parts["answers"],
        "EXPERIMENT_QUESTIONS": lesson.experiment_questions(),
        "EXPERIMENT_ANSWERS": lesson.experiment_answers(),
        "GLOSSARY": lesson.parts["glossary"],
        "BUILD": lesson.parts[f"build-{platform}"],
    }
    texts = {
        "teaching.txt": plain_text(with_worksheet_pages(lesson.parts["teaching"], lesson,
                                                        language)),
        "worksheet.txt": paged(sheets["worksheet"]),
        "answer-key.txt": plain_text(sheets["answer-key"]),
    }
    for name in (platform_text, "BUILD.txt"):
        template = f"{name}.md.in"
        texts[name] = plain_text(fill(lesson.templates[template], values, template))
    return texts
