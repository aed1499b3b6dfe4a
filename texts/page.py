"""The web pages: the lesson's parts as HTML (python3-markdown-it renders
them), in the pages' templates (web/index.html.in, web/teacher.html.in),
with each experiment's section made from the templates of sections/.

A section's template is HTML with @NAME@ placeholders, filled in with
words.ini's texts and the section's own values; a line that holds a
placeholder whose value is None is left out (the Run button of the
learners' own experiment, which runs only what its editor builds). Its last
line end is left to what holds it."""

import html
import json
import re
from pathlib import Path

from files import named, read_source
from markup import CUT_HERE, MARKDOWN, SHEET, Markdown, fail, inline_source, read_writing_room
from plain import with_worksheet_pages
from reader import fill, filled_in

SECTIONS = Path(__file__).resolve().parent / "sections"
# A paragraph that has words of the page's own, on the lines just before it
# (markup.PAGE_ALTERNATIVE_LINE), one for its screen, one for paper, or both.
ALTERNATIVES = re.compile(r"^((?:<!-- (?:page|paper): [A-Z_]+ -->\n)+)(.+?)(?=\n\n|\n?\Z)",
                          re.MULTILINE | re.DOTALL)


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
    """A writing room as lines to write on, the first after its label; a
    line to cut along; any other HTML as it is."""
    block = tokens[index]
    room = read_writing_room(block)
    if room:
        rules, label = room
        first = f'<span class="writing-label">{html.escape(label)}</span>' if label else ""
        return (f'<div class="writing-room" aria-hidden="true"><span class="writing-line">{first}'
                "</span>" + '<span class="writing-line"></span>' * (rules - 1) + "</div>\n")
    if block.content.strip() == CUT_HERE:
        return '<div class="cut-here" aria-hidden="true"></div>\n'
    return renderer.html_block(tokens, index, options, env)


MARKDOWN.add_render_rule("fence", render_fence)
MARKDOWN.add_render_rule("html_block", render_html_block)


def alternative(match, words, kind):
    """The paragraph of an ALTERNATIVES `match` as `kind` ("page" or
    "paper") has it: words.ini's words where its line names them, else the
    paragraph itself."""
    keys = dict(re.findall(r"<!-- (page|paper): ([A-Z_]+) -->", match.group(1)))
    return words[keys[kind]] if kind in keys else match.group(2)


def for_the_page(markdown, words, kind="page"):
    """Markdown as the web page shows it (`kind` "page") or prints it
    ("paper"): where a paragraph speaks of the other ways to the lesson and
    the page has its own words for it (<!-- page: KEY --> or
    <!-- paper: KEY --> before it), those words in its place."""
    return ALTERNATIVES.sub(lambda match: alternative(match, words, kind), markdown)


def for_screen_and_paper(markdown, words):
    """Markdown that the page both shows and prints: each paragraph that
    has words of the page's own twice, as its screen has it and as paper
    has it, each in a block that shows on its own medium alone
    (lesson.css)."""
    def both(match):
        screen, paper = (alternative(match, words, kind) for kind in ("page", "paper"))
        return (f'<div class="screen-only">\n\n{screen}\n\n</div>\n'
                f'<div class="paper-only">\n\n{paper}\n\n</div>')
    return ALTERNATIVES.sub(both, markdown)


def html_of(markdown, heading_shift=0):
    """Markdown as HTML, its headings `heading_shift` levels lower."""
    tokens = MARKDOWN.parse(markdown)
    if heading_shift:
        for token in tokens:
            if token.type in ("heading_open", "heading_close"):
                token.tag = f"h{min(int(token.tag[1]) + heading_shift, 6)}"
    return MARKDOWN.renderer.render(tokens, MARKDOWN.options, {})


def page_html(markdown, words, heading_shift=0):
    """The lesson's Markdown as HTML that the page both shows and prints,
    each medium with its own words (for_screen_and_paper)."""
    return html_of(for_screen_and_paper(markdown, words), heading_shift)


def inline_html(markdown):
    """A line of Markdown, such as a heading's text, as inline HTML."""
    return MARKDOWN.renderInline(markdown)


def section(template, words, **values):
    """The section that sections/TEMPLATE.html.in makes, with `words` and
    `values` in its placeholders."""
    name = f"{template}.html.in"
    clashes = sorted(set(words) & set(values))
    if clashes:
        fail(f"words.ini names what the section {name} takes from the lesson: "
             f"{' '.join(clashes)}")
    lines = [line for line in read_source(SECTIONS / name).split("\n")
             if not any(values.get(key, "") is None
                        for key in re.findall(r"@([A-Z0-9_]+)@", line))]
    return fill("\n".join(lines).removesuffix("\n"), {**words, **values}, name)


def run_box(name, button, output, words):
    """The Run button (none where `button` is None: the section runs only
    what its editor builds), the Stop button, which shows while a program
    runs or builds, the console-like box that shows what the program writes,
    announced as it changes, its exit status and the title it gave."""
    return section("run-box", words, ID=name, RUN=button, OUTPUT_LABEL=output)


def editor(name, source, words):
    """The section's main.cpp, to change and build with the page's compiler,
    folded until the learner opens it: the code as it came, which Reset
    puts back, the options it is built with, and why, a box for its input,
    the Build button, the progress of the compiler's first fetch, and what
    the compiler says, each warning and error by its line. (The parser
    drops one line end just after <textarea>: the template's.)"""
    return section("editor", words, ID=name, SOURCE=html.escape(source),
                   BUILD_OPTIONS=section("build-options", words))


def experiment_section(experiment, words, lesson_source):
    """An experiment's section: its question, a field for the prediction,
    its main.cpp in an editor, its Run box and, once it has run, its answer;
    where JavaScript is off the program cannot run, and the answer is there
    to unfold instead. The learners' own starts from the lesson's main.cpp,
    `lesson_source`, with a field for what they try."""
    name = f"experiment-{experiment.folder}"
    number = experiment.number
    values = {
        "ID": name,
        "TITLE": inline_html(experiment.title),
        "QUESTION": page_html(experiment.question, words, heading_shift=1),
        "RUN_BOX": run_box(
            name, None if experiment.is_learners_own
            else filled_in(words["RUN_EXPERIMENT"], number=number),
            filled_in(words["WHAT_THE_EXPERIMENT_WRITES"], number=number), words),
    }
    if experiment.is_learners_own:
        return section("own-experiment", words, EDITOR=editor(name, lesson_source, words),
                       **values)
    return section("experiment", words, FOLDER=experiment.folder,
                   EDITOR=editor(name, experiment.edited_source, words),
                   ANSWER=page_html(experiment.answer, words, heading_shift=2),
                   **values)


def languages_nav(page, words, other_languages):
    """Links to the same page in each other language, each named in its own
    language."""
    if not other_languages:
        return ""
    links = "".join(f'<li><a href="{named(page, language)}" hreflang="{language}" '
                    f'lang="{language}">{name}</a></li>' for language, name in other_languages)
    return (f'<nav class="languages" aria-label="{words["OTHER_LANGUAGES"]}">'
            f"<ul>{links}</ul></nav>")


def worksheet_html(markdown):
    """The worksheet as the page prints it, and the choice of its parts to
    print: each part (markup.SHEET) a section of its own, to begin a page,
    named by its first heading; in it each heading with what follows it, up
    to the next heading, kept on one page where it fits, as the plain text
    keeps it (plain.pages_of); a part that holds lines to cut along (the
    exit ticket's), in slips, each a third of a page."""
    document = Markdown(markdown)
    parts = [[]]
    for index, block in enumerate(document.blocks):
        if block.type == "html_block" and block.content.strip() == SHEET:
            parts.append([])
        elif block.type == "heading" or not parts[-1]:
            parts[-1].append([index])
        else:
            parts[-1][-1].append(index)
    sheets, choices = [], []
    for number, sections in enumerate((part for part in parts if part), start=1):
        slips = any(document.blocks[index].type == "html_block"
                    and document.blocks[index].content.strip() == CUT_HERE
                    for section in sections for index in section)
        classes = "sheet-section slip" if slips else "sheet-section"
        title = next((document.blocks[section[0]] for section in sections
                      if document.blocks[section[0]].type == "heading"), None)
        name = f"worksheet-sheet-{number}"
        sheets.append(f'<section class="sheet" id="{name}">\n' + "".join(
            f'<div class="{classes}">\n'
            f"{html_of(document.between(section[0], section[-1]), heading_shift=1)}</div>\n"
            for section in sections) + "</section>\n")
        label = inline_html(inline_source(title)) if title else str(number)
        choices.append(f'<span class="choice"><input type="checkbox" name="print-sheet" '
                       f'id="print-{name}" value="{name}" checked><label for="print-{name}">'
                       f"{label}</label></span>")
    return "".join(sheets), "\n".join(choices)


def pages(lesson, templates, language, version, other_languages):
    """The web pages, by their names: the learner's, index.html, and beside
    it the teacher's, teacher.html, each the lesson's parts as HTML in the
    page's template (`templates`, NAME.in), in `language`, each linking to
    itself in `other_languages` ((code, name) pairs)."""
    words = lesson.words
    learners_page = named("index.html", language)
    # On paper, the paper's words, and the lesson's own where the page has
    # none for paper: never what the page says of itself on the screen.
    sheets = {sheet: for_the_page(markdown, words, "paper")
              for sheet, markdown in lesson.sheets().items()}
    worksheet, sheet_choices = worksheet_html(sheets["worksheet"])
    introduction = re.sub(r"^## .*\n", "", lesson.introduction, count=1, flags=re.MULTILINE)
    say = {key.removeprefix("SAY_"): text for key, text in words.items()
           if key.startswith("SAY_")}
    values = {
        "LANGUAGE": language,
        "VERSION": html.escape(version),
        "KICKER": filled_in(words["KICKER"], version=html.escape(version)),
        "TEACHER_INTRODUCTION": filled_in(
            words["TEACHER_INTRODUCTION"],
            learners_page=f'<a href="{learners_page}">{learners_page}</a>'),
        "SAY": json.dumps(say, ensure_ascii=False, indent=1).replace("</", "<\\/"),
        "QUESTIONS": page_html(lesson.parts["questions"], words),
        "RUN_LESSON": "\n".join([
            editor("lesson", lesson.lesson_source, words),
            run_box("lesson", words["RUN_THE_PROGRAM"], words["WHAT_THE_PROGRAM_WRITES"], words),
        ]),
        "ANSWERS": page_html(lesson.parts["answers"], words),
        "EXPERIMENTS_INTRODUCTION": page_html(introduction, words),
        "EXPERIMENTS": "\n".join(experiment_section(experiment, words, lesson.lesson_source)
                                 for experiment in lesson.experiments),
        "GLOSSARY": page_html(lesson.parts["glossary"], words),
        "SOURCE": html.escape(lesson.lesson_source),
        "WORKSHEET": worksheet,
        "SHEET_CHOICES": sheet_choices,
        "ANSWER_KEY": html_of(sheets["answer-key"], heading_shift=1),
        "TEACHING": page_html(with_worksheet_pages(lesson.parts["teaching"], lesson, language),
                              words, heading_shift=1),
        "HINTS": page_html(lesson.parts["hints"], words, heading_shift=1),
        "TRUTH_TABLES": page_html(lesson.parts["truth-tables"], words),
    }
    clashes = sorted(set(words) & set(values) - {"KICKER", "TEACHER_INTRODUCTION"})
    if clashes:
        fail(f"words.ini names what the pages' templates take from the lesson: "
             f"{' '.join(clashes)}")
    values = {**words, **values}
    for number, hint in enumerate(lesson.hints, start=1):
        values[f"HINT_{number}"] = inline_html(hint)
    made = {}
    for template in templates:
        name = template.name.removesuffix(".in")
        values["LANGUAGES"] = languages_nav(name, words, other_languages)
        made[named(name, language)] = fill(read_source(template), values,
                                           template.name)
    return made
