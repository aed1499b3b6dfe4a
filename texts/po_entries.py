"""Each translated entry of a language's PO files held against its English: a
translation changes the words, never what a page or a text does. Where an
entry's translation differs from its English in what follows, the build
stops, naming the language, the PO file with the entry's line, and the
entry:

  every entry      the @KEY@ placeholders of the templates and the manual
                   page, and the {name} ones of words.ini: the same names,
                   as often (a language may put them in another order); and
                   no control character that the English does not hold.
  the lesson's     its HTML, tag by tag with its attributes, comments and
                   declarations too, in order: words.ini's texts go into the
                   pages as HTML, so a translation holds the English's
                   markup and no other; and, as markdown-it parses the
                   entry, its blocks (a paragraph stays one paragraph: no
                   code block, list or heading comes in), the targets of its
                   links and images, in order, and its code spans: each of
                   the English's, and no other (a language may name the same
                   code twice, or in another order, where English says "it").
                   A code block's entry is code: the same as the English.
  the manual's     its roff requests (a line that begins with . or '), and
                   every escape but those of a character (\\(aq, \\[u00E4],
                   \\&, \\-, ...), as the English has them, in order.

polib (Debian: python3-polib) reads the PO files."""

import re
import sys
from collections import Counter
from pathlib import Path

from files import CONTROL
from markup import MARKDOWN

try:
    import polib
except ImportError:
    sys.exit(f"{Path(sys.argv[0]).name}: the translations are checked with polib "
             "(Debian: python3-polib), which is not installed")

TEMPLATE_PLACEHOLDER = re.compile(r"@[A-Z0-9_]+@")
WORDS_PLACEHOLDER = re.compile(r"\{\w+\}")
# A start or end tag, a comment, a declaration or a processing instruction,
# as a browser begins to read one, up to its end or the end of the text.
HTML_MARKUP = re.compile(r"<[A-Za-z!?/][^<>]*>?")
ROFF_REQUEST = re.compile(r"^[.'].*", re.MULTILINE)
# A roff escape: \(xx, \[name] or \ and one character (the escape's
# name, such as \f or \X, whose argument follows it).
ROFF_ESCAPE = re.compile(r"\\(\(..|\[[^\]]*\]|.)")
# The escapes that stand for a character, or that only shape the text.
ROFF_CHARACTER = re.compile(r"\\(\(..|\[[^\]]*\]|[&\-e\\ ~|^0%,/:'`])")


def quoted(items):
    return ", ".join(items) if items else "none"


def differs(what, english, translated):
    """What is wrong where the translation's `what` (a list) is not the
    English's, or None."""
    if translated == english:
        return None
    return f"its {what} are {quoted(translated)}, where the English's are {quoted(english)}"


def block_name(token):
    """A block as a translator knows it, or None for the end of one."""
    if token.type.endswith("_close"):
        return None
    if token.type in ("fence", "code_block"):
        info = f"```{token.info} " if token.type == "fence" else ""
        return f"a code block ({one_line(info + token.content, 50)})"
    if token.type == "html_block":
        return f"HTML ({one_line(token.content, 40)})"
    return "a " + token.type.removesuffix("_open").replace("_", " ")


def markdown_shape(text):
    """An entry's Markdown as what it does: its blocks, each by its kind,
    its tag, and a code block's or an HTML block's text, in order; the
    texts of its code spans; and its links and images, each by its target,
    in order."""
    blocks = []
    codes = set()
    links = []
    for token in MARKDOWN.parse(text):
        if token.type != "inline":
            blocks.append((token.type, token.tag, token.info, token.content, block_name(token)))
            continue
        for child in token.children or []:
            if child.type == "code_inline":
                codes.add(f"`{child.content}`")
            elif child.type == "link_open":
                links.append(f"a link to {child.attrGet('href')}")
            elif child.type == "image":
                links.append(f"an image of {child.attrGet('src')}")
    return blocks, codes, links


def lesson_fault(english, translated, is_code):
    """What is wrong with a translation of one entry of the lesson, or None."""
    if is_code:
        return None if translated == english else "it is code, which stays as the English has it"
    fault = differs("HTML tags", HTML_MARKUP.findall(english), HTML_MARKUP.findall(translated))
    if fault:
        return fault
    english_blocks, english_codes, english_links = markdown_shape(english)
    blocks, codes, links = markdown_shape(translated)
    if blocks != english_blocks:
        def names(shape):
            return quoted([block[-1] for block in shape if block[-1]])
        return (f"it reads as {names(blocks)}, where the English reads as "
                f"{names(english_blocks)}")
    # A language may name the same code more often, or in another order.
    return (differs("code spans", sorted(english_codes), sorted(codes))
            or differs("links and images", english_links, links))


def manual_fault(english, translated):
    """What is wrong with a translation of one entry of the manual page, or
    None."""
    fault = differs("roff requests", ROFF_REQUEST.findall(english),
                    ROFF_REQUEST.findall(translated))
    if fault:
        return fault

    def escapes(text):
        return [match.group(0) for match in ROFF_ESCAPE.finditer(text)
                if not ROFF_CHARACTER.fullmatch(match.group(0))]
    return differs("roff escapes", escapes(english), escapes(translated))


def entry_fault(entry, domain):
    english, translated = entry.msgid, entry.msgstr
    for placeholder in (TEMPLATE_PLACEHOLDER, WORDS_PLACEHOLDER):
        found, wanted = (Counter(placeholder.findall(text)) for text in (translated, english))
        if found != wanted:
            return (f"its placeholders are {quoted(sorted(found.elements()))}, where the "
                    f"English's are {quoted(sorted(wanted.elements()))}")
    controls = set(CONTROL.findall(translated)) - set(CONTROL.findall(english))
    if controls:
        return "it holds the control character " + quoted(
            sorted(f"U+{ord(character):04X}" for character in controls))
    if domain == "man":
        return manual_fault(english, translated)
    return lesson_fault(english, translated, "code block" in entry.comment)


def one_line(text, most=70):
    said = " ".join(text.split())
    return said if len(said) <= most else said[:most - 1].rstrip() + "…"


def translation_faults(po_file, domain, language, named):
    """Each fault of the translated entries of `po_file` (a PO file of the
    domain `domain`, "lesson" or "man"), one line each, naming the language,
    the PO file as `named`, with the entry's line there, and the entry."""
    faults = []
    for entry in polib.pofile(str(po_file)).translated_entries():
        fault = entry_fault(entry, domain)
        if fault:
            faults.append(f'{language} ({named}:{entry.linenum}), the entry '
                          f'"{one_line(entry.msgid)}": {fault}')
    return faults
