"""Makes the release files, each by the tools' own commands, and checks each
as soon as it is made; the CMake targets source_tarball, debian_package,
windows_zip and web_zip run it:

  release.py tarball   --source DIR --output-dir DIR
  release.py deb       --source DIR --output-dir DIR --work DIR --triplet T
                       [--cross] [--with-tarball]
  release.py win32-zip --source DIR --output-dir DIR --work DIR
  release.py web-zip   --source DIR --output-dir DIR --work DIR --web-compiler ON|AUTO|OFF
                       --web-editor ON|AUTO|OFF

The tarball is `git archive` of the commit checked out, compressed by
`gzip -9n`. The .debs and the zips are made from it, unpacked in WORK, as
Debian builds a package from its source package: a .deb by
`dpkg-buildpackage`, a zip by the win32 or web preset's build, then
`cmake --install` (win32) or a copy of the page's folder (web), `zip -X`
and `strip-nondeterminism`. Outside a git checkout of its own there is no
commit: the tree is copied instead, but for its build folders.

What this script does that no tool does, and so is written here: it checks
each archive member by member (name, type, mode, size, owner) against what
git committed or what was installed for it, and each of the tarball's files
against its blob; it checks that debian/changelog, NEWS.md, LICENSE and
debian/copyright agree with the version of CMakeLists.txt before a release
is made from them; it names each file from the version that it holds; and
it keeps a failed or interrupted make from leaving a file of a release's
name in the build folder.

Every command runs from an argument list, never through a shell, so that a
folder's name needs no quoting."""

import argparse
import contextlib
import datetime
import email.utils
import fcntl
import hashlib
import io
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tarfile
import threading
import time
import zipfile
from pathlib import Path

NAME = "logical-operators"

# The times that each kind of archive can hold, SOURCE_DATE_EPOCH's limits.
# dpkg-deb writes a later time than 0157777777777 s into a .deb's tar members
# as that one, with status 0 (Debian 12's dpkg).
DEB_TIMES = (0, 15032385535,
             "dpkg-deb dates a .deb's files no later than 15032385535 (2446-05-10 22:38:55 UTC)")
ZIP_EARLIEST = (315532800, "a zip's dates begin at 315532800 (1980-01-01 00:00 UTC)")
# The .exe's header, which the linker and strip date, holds 32 bits.
WIN32_TIMES = (ZIP_EARLIEST[0], 4294967295,
               ZIP_EARLIEST[1] + ", and the .exe's header holds the time in 32 bits, "
               "up to 4294967295 (2106-02-07 06:28:15 UTC)")
# A zip's date runs to 2107-12-31 23:59:58.
WEB_TIMES = (ZIP_EARLIEST[0], 4354819198,
             ZIP_EARLIEST[1] + ", and end at 4354819198 (2107-12-31 23:59:58 UTC)")


class Failure(Exception):
    """A step that failed, with what to tell the release maker."""


def say(text):
    print(text, flush=True)


def warn(text):
    print(f"Warning: {text}", file=sys.stderr, flush=True)


# The tools that each step runs itself, with their Debian packages. A build
# hands over each one's path as its configure found it (--tool) and the PATH
# that configure saw (--path), which the tools that these run by name
# (dpkg-buildpackage's, a preset build's) are found on; run by hand, the
# script finds them on its own PATH.
TOOLS = {"git": "git", "gzip": "gzip", "dpkg-parsechangelog": "dpkg-dev",
         "dpkg-architecture": "dpkg-dev", "dpkg-buildpackage": "dpkg-dev", "dpkg-deb": "dpkg",
         "hardening-check": "devscripts", "cmake": "cmake", "zip": "zip",
         "strip-nondeterminism": "strip-nondeterminism"}
# git only where the source is a checkout (checkout_commit).
STEP_TOOLS = {
    "tarball": ["gzip"],
    "deb": ["gzip", "dpkg-parsechangelog", "dpkg-architecture", "dpkg-buildpackage", "dpkg-deb",
            "hardening-check"],
    "win32-zip": ["gzip", "dpkg-parsechangelog", "cmake", "zip", "strip-nondeterminism"],
    "web-zip": ["gzip", "dpkg-parsechangelog", "cmake", "zip", "strip-nondeterminism"],
}
configured_tools = {}


def found_tool(name):
    """Where `name` is, as configure found it, or on PATH; None if nowhere."""
    if name in configured_tools:
        path = configured_tools[name]
        return path if path and os.access(path, os.X_OK) else None
    return shutil.which(name)


def tools_missing(names):
    """Why a step cannot run for want of some of `names`, or None."""
    why = []
    for name in names:
        if found_tool(name):
            continue
        if name not in configured_tools:
            where = "which is not on PATH"
        elif configured_tools[name]:
            where = f"which is not at {configured_tools[name]}, where configure found it"
        else:
            where = "which configure did not find"
        why.append(f"{name} (Debian: {TOOLS[name]}), {where}")
    return "This release step needs " + "; and ".join(why) if why else None


def tool(name):
    found = found_tool(name)
    if not found:
        raise Failure(tools_missing([name]))
    return found


def end_group(process, grace_seconds=30):
    """Ends the process group of `process`, its leader, with all it started
    there: SIGTERM, then, for what is still running after `grace_seconds`,
    SIGKILL; and waits until none of it is left."""
    deadline = time.monotonic() + grace_seconds
    kill = signal.SIGTERM
    while True:
        try:
            os.killpg(process.pid, kill)
        except ProcessLookupError:
            process.wait()
            return
        with contextlib.suppress(subprocess.TimeoutExpired):
            process.wait(timeout=0.1)
        if kill == signal.SIGTERM:
            kill = 0
        elif kill == 0 and time.monotonic() > deadline:
            kill = signal.SIGKILL


def run_child(command, **options):
    """subprocess.run(command, **options), with the child in a process group
    of its own, which this script ends whole where it is stopped: a signal
    to the step ends its children's children too (dpkg-buildpackage's
    compilers, a preset build's ninja), before its work folder goes."""
    if options.get("input") is not None:
        options["stdin"] = subprocess.PIPE
    given = options.pop("input", None)
    options.pop("check", None)
    with subprocess.Popen(command, process_group=0, **options) as process:
        try:
            stdout, stderr = process.communicate(given)
        except BaseException:
            end_group(process)
            raise
    return subprocess.CompletedProcess(command, process.returncode, stdout, stderr)


def run(command, **options):
    """Runs `command`; its output, unless captured, goes where ours goes."""
    result = run_child(command, **options)
    if result.returncode != 0:
        shown = ""
        if options.get("stdout") == subprocess.PIPE:
            shown = (result.stdout or "") + (result.stderr or "")
        raise Failure(f"{' '.join(map(str, command))} failed ({result.returncode})"
                      + (f":\n{shown}" if shown else ""))
    return result


def output_of(command, **options):
    return run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
               **options).stdout


# A make that is interrupted ends every step it started. A signal ends this
# script and its process group; where the make above it is killed alone
# (SIGTERM to `cmake --workflow`, say) the processes between are left
# running, and a watch of this script's ancestors ends it all the same.
# The watch goes up as far as the make's own processes, not to whatever
# started the make: a make left to run by a shell that has ended (nohup,
# a closed ssh session) goes on.
MAKE_PROCESSES = {"cmake", "ctest", "ninja", "make", "gmake"}
SHELLS = {"sh", "dash", "bash"}  # which run a make's commands


def stop(signal_number, _frame):
    # Once: the children's groups are ended as the step unwinds.
    for each in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(each, signal.SIG_IGN)
    raise SystemExit(128 + signal_number)


def parent_and_name(pid):
    fields = Path(f"/proc/{pid}/stat").read_text(encoding="utf-8", errors="replace").rsplit(")", 1)[1].split()
    parent = int(fields[1])
    return parent, Path(f"/proc/{parent}/comm").read_text(encoding="utf-8", errors="replace").strip()


def ancestors():
    """Each (process, its parent) from this script up to the first process
    of the make's whose parent is not one of the make's (a shell that one of
    them started to run a command counts as the make's)."""
    chain = []
    pid = os.getpid()
    while pid > 1:
        try:
            parent, name = parent_and_name(pid)
            if name in SHELLS and parent > 1:
                name = parent_and_name(parent)[1]
        except (OSError, ValueError):
            break
        if name not in MAKE_PROCESSES:
            break
        chain.append((pid, parent))
        pid = parent
    return chain


def watch_ancestors():
    chain = ancestors()

    def watch():
        while True:
            time.sleep(0.5)
            for pid, parent in chain:
                try:
                    fields = Path(f"/proc/{pid}/stat").read_text(encoding="utf-8", errors="replace").rsplit(")", 1)[1].split()
                    alive = int(fields[1]) == parent and fields[0] != "Z"
                except OSError:
                    alive = False
                if not alive:
                    print(f"The make that started this step has ended (process {pid}): "
                          "stopping, and leaving no release file", file=sys.stderr, flush=True)
                    os.killpg(os.getpgrp(), signal.SIGTERM)
                    return

    if Path("/proc/self/stat").exists():
        threading.Thread(target=watch, daemon=True).start()


@contextlib.contextmanager
def build_folder_locked(folder):
    """One release make at a time in a build folder: a lock on the folder
    itself, which leaves no file, held while the block runs and released
    however it ends."""
    folder.mkdir(parents=True, exist_ok=True)
    lock = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError as busy:
            raise Failure(f"The build folder {folder} is busy: another release make is running "
                          "in it. Wait for it to end, or make this release in another build "
                          "folder.") from busy
        yield
    finally:
        os.close(lock)


TARBALL_NAMES = r"-[^/]*\.tar\.gz"


def remove_earlier_release_files(folder, patterns):
    """An earlier make's files of this step's names (any version, or a part
    of one), which a user would take for this make's."""
    for entry in folder.iterdir():
        if entry.is_file() and any(re.fullmatch(re.escape(NAME) + pattern + r"(\.part)?",
                                                entry.name) for pattern in patterns):
            entry.unlink()


def keep(made, folder):
    """Moves a checked file into the build folder under its name, readable
    by all whatever the umask, as a .deb is."""
    os.chmod(made, 0o644)
    final = folder / made.name
    part = folder / (made.name + ".part")
    try:
        shutil.copyfile(made, part)
        os.chmod(part, 0o644)
        os.replace(part, final)
    finally:
        part.unlink(missing_ok=True)
    made.unlink()
    return final


# What the sources say of the release: the version, the news, the changelog
# and the copyright, which must agree before a release is made.
def project_version(cmake_lists):
    found = re.search(r"\bproject\(\s*" + re.escape(NAME) + r"\s+VERSION\s+([0-9][0-9.]*)\b",
                      cmake_lists)
    if not found:
        raise Failure("CMakeLists.txt's project() names no VERSION")
    return found.group(1)


def expected_debian_files(read, version):
    """debian/changelog's newest entry and debian/copyright, as NEWS.md,
    LICENSE and CMakeLists.txt have them."""
    news = read("NEWS.md")
    form = f"## {version} (YYYY-MM-DD)"
    start = ("\n" + news).find("\n## ")
    if start < 0:
        raise Failure(f'NEWS.md has no section; the newest must be headed "{form}"')
    section = news[start:]
    heading, _, body = section.partition("\n")
    match = re.fullmatch(r"## " + re.escape(version) + r" \(([0-9]{4}-[0-9]{2}-[0-9]{2})\)",
                         heading)
    if not match:
        raise Failure(f'NEWS.md\'s newest section is headed "{heading}": for this release it '
                      f'must be "{form}", with the version of CMakeLists.txt and the release date')
    try:
        day = datetime.date.fromisoformat(match.group(1))
    except ValueError as wrong:
        raise Failure(f"No such day: {match.group(1)}") from wrong
    body = body.split("\n## ")[0].strip()
    items = re.sub(r"\n([^\n])", r"\n  \1", ("\n" + body).replace("\n- ", "\n* "))[1:]
    maintainer = re.search(r"^Maintainer: (.+)$", read("debian/control"), re.M).group(1)
    released = email.utils.format_datetime(
        datetime.datetime.combine(day, datetime.time(), datetime.timezone.utc))
    released = released.replace("-0000", "+0000")
    changelog = (f"{NAME} ({version}) unstable; urgency=medium\n\n{items}\n\n"
                 f" -- {maintainer}  {released}\n")

    license_text = read("LICENSE")
    holder = re.search(r"^Copyright \(c\) (.+)$", license_text, re.M)
    if not holder:
        raise Failure('LICENSE must hold one line "Copyright (c) <years> <holder>"')
    terms = license_text[license_text.find("Permission is hereby granted"):].strip()
    terms = " " + terms.replace("\n\n", "\n.\n").replace("\n", "\n ")
    copyright_file = (
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        f"Upstream-Name: {NAME}\n"
        f"Upstream-Contact: {maintainer}\n\n"
        "Files: *\n"
        f"Copyright: {holder.group(1)}\n"
        "License: Expat\n"
        f"{terms}\n")
    return changelog, copyright_file


def check_release_sources(read, where):
    """Stops unless debian/changelog's newest entry is NEWS.md's newest
    section, for the version of CMakeLists.txt, and debian/copyright carries
    LICENSE as it stands, writing what each must be into `where`, the build
    folder, which a failed step leaves as it is; gives back the version."""
    version = project_version(read("CMakeLists.txt"))
    changelog, copyright_file = expected_debian_files(read, version)
    written = read("debian/changelog")
    trailer = written.find("\n -- ")
    end = written.find("\n", trailer + 1) if trailer >= 0 else -1
    if written[:end + 1] != changelog:
        where.mkdir(parents=True, exist_ok=True)
        (where / "debian-changelog-entry").write_text(changelog, encoding="utf-8")
        raise Failure(f"debian/changelog's newest entry is not NEWS.md's newest section for "
                      f"{NAME} {version}: debian/changelog must begin with "
                      f"{where / 'debian-changelog-entry'}")
    if read("debian/copyright") != copyright_file:
        where.mkdir(parents=True, exist_ok=True)
        (where / "debian-copyright").write_text(copyright_file, encoding="utf-8")
        raise Failure(f"debian/copyright does not carry LICENSE as it stands: it must be "
                      f"{where / 'debian-copyright'}")
    for earlier in ("debian-changelog-entry", "debian-copyright"):
        (where / earlier).unlink(missing_ok=True)
    return version


def source_date_epoch(tree, limits):
    """SOURCE_DATE_EPOCH where the environment sets it, else the date of
    debian/changelog's newest entry, as Debian's tools take it; stopped
    where the archive cannot hold that time, rather than written as another."""
    earliest, latest, why = limits
    epoch = os.environ.get("SOURCE_DATE_EPOCH", "")
    if epoch == "":
        epoch = output_of([tool("dpkg-parsechangelog"), "-l",
                           str(tree / "debian/changelog"), "-STimestamp"]).strip()
    if not re.fullmatch(r"[0-9]+", epoch):
        raise Failure(f"SOURCE_DATE_EPOCH must be a number of seconds: '{epoch}'")
    if not earliest <= int(epoch) <= latest:
        raise Failure(f"SOURCE_DATE_EPOCH {int(epoch)} is a time this release file cannot "
                      f"hold: {why}")
    return str(int(epoch))


# Archive members as one comparable form: (name, type, mode, size, owner).
def member(name, kind, mode, size, owner=(0, 0)):
    return (name.rstrip("/"), kind, mode & 0o7777, size if kind == "file" else 0, owner)


def installed_members(folder, top):
    """`top` below `folder` and everything below it, as a release archive
    holds them: root's, folders 0755, files 0644 or, where their owner could
    execute them, 0755."""
    members = set()
    for path in [folder / top, *sorted((folder / top).rglob("*"))]:
        name = str(path.relative_to(folder))
        info = path.lstat()
        if stat.S_ISDIR(info.st_mode):
            members.add(member(name, "dir", 0o755, 0))
        elif stat.S_ISREG(info.st_mode):
            members.add(member(name, "file", 0o755 if info.st_mode & stat.S_IXUSR else 0o644,
                               info.st_size))
        else:
            members.add(member(name, "other", info.st_mode, 0))
    return members


def tar_members(archive):
    members = set()
    for entry in archive:
        kind = "dir" if entry.isdir() else "file" if entry.isreg() else "other"
        name = entry.name[2:] if entry.name.startswith("./") else entry.name
        if name in ("", "."):
            continue
        members.add(member(name, kind, entry.mode, entry.size, (entry.uid, entry.gid)))
    return members


def zip_members(path):
    members = set()
    with zipfile.ZipFile(path) as archive:
        for info in archive.infolist():
            mode = info.external_attr >> 16
            kind = "dir" if info.is_dir() else "file" if stat.S_ISREG(mode) else "other"
            members.add(member(info.filename, kind, mode, info.file_size))
    return members


def check_members(label, actual, expected):
    if actual == expected and actual:
        return
    lines = []
    if not actual:
        lines.append("it holds no member at all")
    if not expected:
        lines.append("nothing was expected: what it was checked against is empty")
    shown = {m: f"{m[0]} type={m[1]} mode={m[2]:o} size={m[3]} uid={m[4][0]} gid={m[4][1]}"
             for m in actual | expected}
    lines += [f"expected: {shown[m]}" for m in sorted(expected - actual)]
    lines += [f"found:    {shown[m]}" for m in sorted(actual - expected)]
    raise Failure(f"{label} is not what it should hold:\n  " + "\n  ".join(lines))


# The source tarball.
def git_environment():
    environment = dict(os.environ, LC_ALL="C.UTF-8",
                       # The commit's own objects, never those that `git
                       # replace` puts in their place: the tarball names the
                       # commit, and holds it.
                       GIT_NO_REPLACE_OBJECTS="1")
    # Only this tree's own repository; and gzip would take options from GZIP.
    for variable in ("GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GZIP"):
        environment.pop(variable, None)
    return environment


def checkout_commit(source):
    """The commit checked out in `source`, or None, saying why, where
    `source` is no git checkout of its own."""
    def none(reason):
        say(f"No source tarball: {reason}. A source tarball is made from a commit, by this "
            "step in a git checkout; a release's tarball is checked against git archive of its "
            'commit (HACKING.md, "Verifying a release").')

    git = found_tool("git")
    if not git:
        if (source / ".git").exists():
            raise Failure("The source tarball is made with git, which is not installed "
                          "(Debian: git)")
        none(f"{source} is not a git checkout, and git is not installed")
        return None
    top = run_child([git, "rev-parse", "--show-toplevel"], cwd=source,
                    env=git_environment(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    text=True)
    if top.returncode != 0:
        if (source / ".git").exists():
            raise Failure(f"{source} has a .git, but git cannot read it:\n{top.stderr}")
        none(f"{source} is not a git checkout")
        return None
    if Path(top.stdout.strip()).resolve() != source.resolve():
        none(f"{source} is not a git checkout of its own; it lies inside {top.stdout.strip()}")
        return None
    commit = run_child([git, "rev-parse", "--verify", "--quiet", "HEAD^{commit}"],
                       cwd=source, env=git_environment(), stdout=subprocess.PIPE, text=True)
    if commit.returncode != 0:
        raise Failure(f"{source} has no commit checked out to make the source tarball from: "
                      "commit first")
    return commit.stdout.strip()


def make_tarball(source, work, where):
    """The source tarball of the commit checked out in `source`, made in
    `work` and checked; None outside a git checkout of its own."""
    commit = checkout_commit(source)
    if commit is None:
        return None
    environment = git_environment()
    git = [tool("git"), "-C", str(source), "-c", "core.quotePath=false"]

    def git_output(*arguments):
        return output_of([*git, *arguments], env=environment)

    changes = git_output("--no-optional-locks", "status", "--porcelain",
                         "--untracked-files=no").rstrip("\n")
    if changes:
        warn(f"The source tarball holds commit {commit} as it was committed; these changes to "
             "tracked files are not in it:\n  " + changes.replace("\n", "\n  "))
    flagged = [line[2:] for line in git_output("ls-files", "-v").splitlines()
               if line[:1] == "S" or line[:1].islower()]
    if flagged:
        warn(f"The source tarball holds commit {commit} as it was committed; git is told to take "
             "these files as committed whatever the work tree holds (skip-worktree, "
             "assume-unchanged), so that git status shows none of their changes, and any changes "
             "to tracked files are not in it:\n  " + "\n  ".join(flagged))

    def committed(path):
        return output_of([*git, "show", f"{commit}:{path}"], env=environment)

    version = check_release_sources(committed, where)
    prefix = f"{NAME}-{version}"
    made = work / f"{prefix}.tar.gz"
    made.unlink(missing_ok=True)
    # tar.umask 022: members 0644 or 0755 (git's default is 002); no line-end
    # or other conversion of a packager's settings. GNU gzip -9n rather than
    # git's own compression, whose bytes follow git's version and its zlib.
    # Whatever stops gzip, git archive is ended with it: leaving the block
    # closes the pipe, which ends git, and waits for it.
    gzip_program = tool("gzip")
    with open(made, "wb") as written, subprocess.Popen(
            [*git, "-c", "tar.umask=0022", "-c", "core.autocrlf=false", "-c", "core.eol=lf",
             "-c", "core.attributesFile=/dev/null", "archive", "--format=tar",
             f"--prefix={prefix}/", commit], stdout=subprocess.PIPE, env=environment,
            process_group=0) as archive:
        try:
            gzip = run_child([gzip_program, "-9n"], stdin=archive.stdout, stdout=written,
                             stderr=subprocess.PIPE, env=environment)
        except BaseException:
            end_group(archive)
            raise
        archive.stdout.close()
        archive.wait()
    if archive.returncode != 0 or gzip.returncode != 0:
        raise Failure(f"git archive | gzip -9n failed ({archive.returncode}, "
                      f"{gzip.returncode}) in {source}:\n"
                      + gzip.stderr.decode(errors="replace"))

    # Every blob and folder of the commit, with the mode, size and bytes git
    # records: a filter or a line-end conversion of a repository's own
    # attributes (.git/info/attributes) keeps a file's name and mode, and may
    # keep its size.
    expected = {member(prefix, "dir", 0o755, 0)}
    blobs = {}
    for line in git_output("ls-tree", "-r", "-t", "-l", "-z", commit).split("\0"):
        if not line:
            continue
        fields, path = line.split("\t", 1)
        mode, _, blob, size = fields.split()
        name = f"{prefix}/{path}"
        if mode == "040000":
            expected.add(member(name, "dir", 0o755, 0))
        elif mode in ("100644", "100755"):
            expected.add(member(name, "file", int(mode[3:], 8), int(size)))
            blobs[name] = blob
        else:
            raise Failure(f"The source tarball cannot hold {name} (git mode {mode})")
    with tarfile.open(made, "r:gz") as archive:
        entries = archive.getmembers()
        check_members(made.name, tar_members(entries), expected)
        for entry in entries:
            if entry.name in blobs:
                data = archive.extractfile(entry).read()
                blob = hashlib.sha1(b"blob %d\0" % len(data) + data).hexdigest()
                if blob != blobs[entry.name]:
                    raise Failure(f"{made.name} does not hold the bytes of commit {commit}: "
                                  f"{entry.name} differs from the commit's (a filter or line-end "
                                  "setting of this repository?)")
    say(f"Source tarball {made.name}, from commit {commit}")
    return made


def release_tree(source, work, where):
    """The tree that the .debs and the zips are made from, in `work` (made
    afresh): the source tarball of the commit, unpacked, or outside a git
    checkout of its own a copy of `source` but for its build folders. Gives
    back the tree, its version, and the tarball (None for a copy); what the
    sources' check finds wrong goes into `where`."""
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    try:
        tarball = make_tarball(source, work, where)
    except Failure as failure:
        raise Failure(f"No source tarball to build from: {failure}") from failure
    if tarball is not None:
        with tarfile.open(tarball, "r:gz") as archive:
            if hasattr(tarfile, "fully_trusted_filter"):
                archive.extractall(work, filter="fully_trusted")
            else:
                archive.extractall(work)
        tree = work / tarball.name[:-len(".tar.gz")]
        say(f"Built from {tarball.name}, the source tarball of the commit")
    else:
        copy = work / "copy"
        shutil.copytree(source, copy, symlinks=True,
                        ignore=lambda folder, names: [n for n in names if n in ("build", ".git")]
                        if Path(folder) == source else [])
        version = check_release_sources(lambda path: (copy / path).read_text(encoding="utf-8"),
                                        where)
        tree = work / f"{NAME}-{version}"
        copy.rename(tree)
        say(f"Built from a copy of {source}, which is no git checkout of its own")
        return tree, version, None
    return tree, tarball.name[len(NAME) + 1:-len(".tar.gz")], tarball


def run_logged(command, log, cwd, environment):
    """Runs a long step with its output in `log`; where it fails, shows what
    failed in it and the end of it (the log goes with the step's folder)."""
    with open(log, "wb") as written:
        result = run_child(command, cwd=cwd, env=environment, stdout=written,
                           stderr=subprocess.STDOUT)
    if result.returncode != 0:
        lines = log.read_text(encoding="utf-8", errors="replace").splitlines()
        # ninja's and CMake's own words for what failed, which a parallel
        # build's later output may have pushed out of the end.
        failed = [line for line in lines[:-80] if line.startswith(("FAILED: ", "CMake Error"))]
        raise Failure(f"{' '.join(command)} failed ({result.returncode}) in {cwd}; "
                      + ("what failed:\n" + "\n".join(failed) + "\n" if failed else "")
                      + "the end of its output:\n" + "\n".join(lines[-80:]))


# The .deb.
def make_deb(options):
    dpkg_buildpackage = tool("dpkg-buildpackage")
    dpkg_deb = tool("dpkg-deb")
    hardening_check = tool("hardening-check")
    # --force: the triplet's architecture, whatever DEB_HOST_* the shell holds.
    architecture = output_of([tool("dpkg-architecture"), "--force", "--host-type",
                              options.triplet, "--query", "DEB_HOST_ARCH"]).strip()
    if not re.fullmatch(r"[a-z0-9-]+", architecture):
        raise Failure(f"dpkg-architecture names no Debian architecture for {options.triplet}: "
                      f"'{architecture}'")
    remove_earlier_release_files(options.output_dir, [rf"_[^/]*_{re.escape(architecture)}\.deb"]
                                 + ([TARBALL_NAMES] if options.with_tarball else []))
    if os.environ.get("SOURCE_DATE_EPOCH"):
        source_date_epoch(None, DEB_TIMES)
    tree, version, tarball = release_tree(options.source, options.work, options.output_dir)
    epoch = source_date_epoch(tree, DEB_TIMES)

    # -J: as many jobs as the machine has cores, unless DEB_BUILD_OPTIONS
    # says how many (parallel=N).
    command = [dpkg_buildpackage, "-us", "-uc", "-b", "-J", f"--host-arch={architecture}"]
    if options.cross:
        command.append("-Pcross,nocheck")
    # LD_LIBRARY_PATH would have dpkg-shlibdeps take a cross compiler's copies
    # of the libraries (libgcc-s1-arm64-cross) for those of the architecture's
    # own packages. The compile commands serve the release tests.
    environment = dict(os.environ, SOURCE_DATE_EPOCH=epoch, CMAKE_EXPORT_COMPILE_COMMANDS="ON",
                       LC_ALL="C.UTF-8", TZ="UTC")
    environment.pop("LD_LIBRARY_PATH", None)
    say(f"dpkg-buildpackage {' '.join(command[1:])}, in {tree}")
    run_logged(command, options.work / "dpkg-buildpackage.log", tree, environment)
    made = options.work / f"{NAME}_{version}_{architecture}.deb"
    if not made.exists():
        raise Failure(f"dpkg-buildpackage made no {made.name} in {options.work}")

    # Its members, against what debhelper installed for it (debian/<package>,
    # but for the control files that dpkg-deb reads).
    installed = tree / "debian" / NAME
    expected = {(m[0][len(NAME) + 1:],) + m[1:] for m in installed_members(installed.parent, NAME)
                if m[0] != NAME and not (m[0] + "/").startswith(f"{NAME}/DEBIAN/")}
    contents = run_child([dpkg_deb, "--fsys-tarfile", str(made)], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    if contents.returncode != 0:
        raise Failure(f"dpkg-deb cannot read {made.name} ({contents.returncode}):\n"
                      + contents.stderr.decode(errors="replace"))
    with tarfile.open(fileobj=io.BytesIO(contents.stdout)) as archive:
        check_members(made.name, tar_members(archive.getmembers()), expected)
        program = archive.extractfile(f"./usr/bin/{NAME}").read()

    fields = output_of([dpkg_deb, "--field", str(made), "Architecture", "Depends"])
    named = dict(re.findall(r"^([A-Za-z-]+): (.*)$", fields, re.M))
    if named.get("Architecture") != architecture:
        raise Failure(f"{made.name} says it is for '{named.get('Architecture')}', "
                      f"not '{architecture}'")
    # Not none, which dpkg-shlibdeps leaves where it finds no library, and not
    # the cross compilers' copies, which no system installs.
    depends = named.get("Depends", "")
    if not depends or re.search(r"-cross([ ,:]|$)", depends):
        raise Failure(f"{made.name} depends on '{depends}': dpkg-shlibdeps found none of the "
                      f"program's {architecture} libraries (Debian: libc6:{architecture}, "
                      f"libstdc++6:{architecture}), or found a cross compiler's copies of them")

    # Its program, as hardening-check finds it; it reads readelf's words,
    # which LANGUAGE would translate.
    unpacked = options.work / NAME
    unpacked.write_bytes(program)
    verdicts = run_child([hardening_check, str(unpacked)], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True,
                         env={**environment, "LC_ALL": "C", "LANGUAGE": ""}).stdout
    unhardened = [p for p in ("Position Independent Executable", "Stack protected",
                              "Fortify Source functions", "Read-only relocations",
                              "Immediate binding")
                  if not re.search(r"\n " + p + r": yes[^\n]*\n", "\n" + verdicts)]
    if unhardened:
        raise Failure(f"The program that {made.name} holds lacks the hardening HACKING.md "
                      "promises:\n  " + "\n  ".join(unhardened)
                      + f"\nhardening-check says:\n{verdicts}")

    if options.with_tarball and tarball is not None:
        say(f"Source tarball {keep(tarball, options.output_dir)}")
    say(f"Debian package {keep(made, options.output_dir)}")


# The zips.
def make_zip(stage, top, made, epoch):
    """`top` below `stage`, zipped by Info-ZIP's zip without extra fields,
    then given its bytes by its contents alone by strip-nondeterminism:
    members sorted, each 0644 or 0755 and dated `epoch`; and checked member
    by member against the folder."""
    zip_program = tool("zip")
    strip_nondeterminism = tool("strip-nondeterminism")
    made.unlink(missing_ok=True)
    run_logged([zip_program, "-X", "-9", "-r", "-q", str(made), top], made.with_suffix(".log"),
               stage, dict(os.environ, TZ="UTC"))
    run([strip_nondeterminism, "--type", "zip", "--timestamp", epoch, str(made)],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=dict(os.environ, TZ="UTC"))
    check_members(made.name, zip_members(made), installed_members(stage, top))


def preset_build(tree, preset, log, environment, settings=()):
    """The preset's configure, with the cache `settings` (-DNAME=VALUE), and
    its build, in `tree`."""
    cmake = tool("cmake")
    for step in (["--preset", preset, *settings], ["--build", "--preset", preset]):
        run_logged([cmake, *step], log, tree, environment)


def built_by_preset(options, kind, preset, times, settings=()):
    """The tree of the release, built by `preset` there with its
    SOURCE_DATE_EPOCH (which the linker and strip write into the .exe's
    header too) and the cache `settings`, and the folder of the zip to
    make: (tree, top, stage, epoch, environment)."""
    remove_earlier_release_files(options.output_dir, [rf"-[^/]*-{kind}\.zip"])
    if os.environ.get("SOURCE_DATE_EPOCH"):
        source_date_epoch(None, times)
    tree, version, _ = release_tree(options.source, options.work, options.output_dir)
    epoch = source_date_epoch(tree, times)
    environment = dict(os.environ, SOURCE_DATE_EPOCH=epoch, LC_ALL="C.UTF-8", TZ="UTC")
    preset_build(tree, preset, options.work / "build.log", environment, settings)
    return tree, f"{NAME}-{version}-{kind}", options.work / "stage", epoch, environment


def make_win32_zip(options):
    tree, top, stage, epoch, environment = built_by_preset(options, "win32", "win32", WIN32_TIMES)
    run([tool("cmake"), "--install", str(tree / "build/win32"), "--strip", "--prefix",
         str(stage / top)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
        env=environment)
    made = options.work / f"{top}.zip"
    make_zip(stage, top, made, epoch)
    say(f"Windows zip {keep(made, options.output_dir)}")


def make_web_zip(options):
    # The page's compiler and code editor as the build that asked for the
    # zip has them: ON, required, in the package-web workflow; AUTO where a
    # test says so.
    tree, top, stage, epoch, _ = built_by_preset(
        options, "web", "web", WEB_TIMES,
        [f"-DLOGICAL_OPERATORS_WEB_COMPILER={options.web_compiler}",
         f"-DLOGICAL_OPERATORS_WEB_EDITOR={options.web_editor}"])
    page = tree / "build/web/web/page"
    # Where npm could not install the page's compiler the page goes without
    # Build (web/compiler/Prepare.cmake), and without its code editor it
    # keeps plain text boxes (web/editor/Prepare.cmake); the release maker
    # hears of either here.
    compiler = (page / "compiler/files.js").read_text(encoding="utf-8")
    if ".compilerFiles = null;" in compiler:
        warn("The web zip is made without the page's compiler, so without Build: "
             + compiler.splitlines()[0].removeprefix("// "))
    editor = (page / "lesson-editor.js").read_text(encoding="utf-8")
    if ".codeEditor = null;" in editor:
        warn("The web zip is made without the page's code editor, so with plain text boxes: "
             + editor.splitlines()[0].removeprefix("// "))
    shutil.copytree(page, stage / top)
    for path in [stage / top, *(stage / top).rglob("*")]:
        path.chmod(0o755 if path.is_dir() or path.stat().st_mode & stat.S_IXUSR else 0o644)
    made = options.work / f"{top}.zip"
    make_zip(stage, top, made, epoch)
    say(f"The web page's zip {keep(made, options.output_dir)}")


def make_source_tarball(options):
    remove_earlier_release_files(options.output_dir, [TARBALL_NAMES])
    work = options.output_dir / "source-tarball"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    try:
        made = make_tarball(options.source, work, options.output_dir)
        if made is not None:
            say(f"Source tarball {keep(made, options.output_dir)}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def tell(failure):
    print(failure if isinstance(failure, Failure) else f"The release step failed: {failure}",
          file=sys.stderr, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n", 1)[0])
    parser.add_argument("step", choices=["tarball", "deb", "win32-zip", "web-zip"])
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--output-dir", required=True, type=Path)
    parser.add_argument("--work", type=Path)
    parser.add_argument("--triplet")
    parser.add_argument("--cross", action="store_true")
    parser.add_argument("--with-tarball", action="store_true")
    parser.add_argument("--web-compiler", choices=["ON", "AUTO", "OFF"], default="ON",
                        help="the web page's compiler (web-zip): LOGICAL_OPERATORS_WEB_COMPILER")
    parser.add_argument("--web-editor", choices=["ON", "AUTO", "OFF"], default="ON",
                        help="the web page's code editor (web-zip): LOGICAL_OPERATORS_WEB_EDITOR")
    parser.add_argument("--tool", action="append", default=[], metavar="NAME=PATH",
                        help="a tool as configure found it (NAME-NOTFOUND where it did not)")
    parser.add_argument("--path", help="the PATH that configure saw, for every tool run")
    options = parser.parse_args()
    options.source = options.source.absolute()
    options.output_dir = options.output_dir.absolute()
    if options.work:
        options.work = options.work.absolute()
    elif options.step != "tarball":
        parser.error("--work is needed")

    if options.path is not None:
        os.environ["PATH"] = options.path
    for entry in options.tool:
        name, _, path = entry.partition("=")
        if name not in TOOLS:
            parser.error(f"--tool {entry}: no step runs {name}")
        configured_tools[name] = "" if path.endswith("-NOTFOUND") else path

    for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signal_number, stop)
    watch_ancestors()
    step = {"tarball": make_source_tarball, "deb": make_deb, "win32-zip": make_win32_zip,
            "web-zip": make_web_zip}[options.step]
    try:
        missing = tools_missing(STEP_TOOLS[options.step])
        if missing:
            raise Failure(missing)
        with build_folder_locked(options.output_dir):
            try:
                step(options)
            except BaseException as failure:
                # A failed step leaves nothing of its own: its work folder
                # goes too, once the failure is told, and while the lock is
                # held, so that no make after it loses its own folder.
                if isinstance(failure, (Failure, OSError)):
                    tell(failure)
                if options.work:
                    shutil.rmtree(options.work, ignore_errors=True)
                if isinstance(failure, (Failure, OSError)):
                    sys.exit(1)
                raise
    except (Failure, OSError) as failure:
        tell(failure)
        sys.exit(1)


if __name__ == "__main__":
    main()
