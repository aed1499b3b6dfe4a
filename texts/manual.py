"""The manual page, from its template (man/logical-operators.1.in, or a
translation's), with the lines the program writes as README.md shows them."""

import re

from reader import fill


def roff(text):
    """Text as roff shows it as it stands: backslashes and hyphens escaped,
    and a line that begins with a control character kept as text."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return re.sub(r"(^|\n)([.'])", r"\1\\&\2", text)


def manual_page(lesson, template, template_name, version, release_date, copyright_line,
                translations):
    """The manual page that `template` makes; `translations` are the
    lesson's, each (code, name in its language)."""
    values = {
        "VERSION": version,
        "RELEASE_DATE": release_date,
        "COPYRIGHT": copyright_line,
        "COPYRIGHT_ROFF": roff(copyright_line),
        "OUTPUT_ROFF": roff(lesson.output.rstrip("\n")),
        # The lesson's translations, each named in itself: de (Deutsch).
        "TRANSLATIONS": roff(", ".join(f"{language} ({name})" for language, name in translations)),
    }
    return fill(template, values, template_name)
