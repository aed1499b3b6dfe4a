"""The files that the lesson's texts are written to: each checked as it is
written, with Windows' line ends where asked, and each folder of them made
whole or not at all."""

import contextlib
import re
import shutil

from markup import fail


def named(name, language):
    """A file's name in a language: the English's as it is, another's with
    the language before the extension, as Debian names a document's
    translations (lesson.de.txt, index.de.html)."""
    if language == "en":
        return name
    stem, dot, extension = name.rpartition(".")
    return f"{stem}.{language}.{extension}" if dot else f"{name}.{language}"


# What a source may hold of the control characters: a tab and a line end.
CONTROL = re.compile(r"[\x00-\x08\x0b-\x1f\x7f-\x9f]")


def read_source(path):
    """The text of a source, which must be UTF-8 and hold no control
    character but a tab and a line end: a stray byte stops the make, naming
    the file, its line and column, rather than shipping as U+FFFD."""
    data = path.read_bytes()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        before = data[:error.start].decode("utf-8")
        fail(f"{path}, {place(before)}: the byte 0x{data[error.start]:02x}, which is not UTF-8")
    control = CONTROL.search(text)
    if control:
        fail(f"{path}, {place(text[:control.start()])}: the control character "
             f"U+{ord(control.group(0)):04X}")
    return text


def place(before):
    """The line and column that follow the text `before`."""
    line = before.count("\n") + 1
    column = len(before) - (before.rfind("\n") + 1) + 1
    return f"line {line}, column {column}"


def write_text(path, text, crlf=False):
    """`text` in `path`, each line ending in CR LF where `crlf` is on, as
    Windows shows text, and in LF alone where not, read back to check it."""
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


@contextlib.contextmanager
def staged_folder(out):
    """A folder beside `out`, OUT.part, to make it in: put in the place of
    `out` whole once all is made in it, and removed, with all it holds,
    where making it fails or is stopped, so that a failed make leaves no
    part of it."""
    staging = out.with_name(out.name + ".part")
    shutil.rmtree(staging, ignore_errors=True)
    staging.mkdir(parents=True)
    try:
        yield staging
    except BaseException:
        shutil.rmtree(staging, ignore_errors=True)
        raise
    shutil.rmtree(out, ignore_errors=True)
    staging.rename(out)
