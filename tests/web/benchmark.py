#!/usr/bin/env python3
"""What the web page costs a learner, measured in Debian's headless Chromium
and printed as a table to copy into MEASUREMENTS.md, with the machine, the
browser and the date. A measurement, not a test: it passes no verdict, but
it fails (status 1, saying why) where a figure cannot be had, and then
prints none.

  benchmark.py --page DIR [--builds N] [--loads N] [--runs N]

  1. the bytes the learner's page fetches on load, raw and gzip -9, as the
     loopback server saw the requests; none of them the compiler's
  2. the compiler's bytes, and what the first Build fetches
  3. Build and run of the code of the learners' own experiment, the
     lesson's main.cpp (marks build-pressed to ended), the first in a fresh
     profile and later ones, at full speed and with the whole browser
     slowed to a quarter of the CPU
  4. a Run's first line (run-pressed to first-output), the first after the
     page's load and later ones, from file:// and over HTTP, against a
     floor: a module that only writes the lesson's four lines, run the same
     way
  5. the renderers' resident memory and the page's JS heap over 50 Runs"""

import argparse
import contextlib
import datetime
import gzip
import os
import signal
import statistics
import struct
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from urllib.parse import unquote, urlsplit

from browser import (EXPECTED_LINES, Browser, LoopbackServer, page_url, processes_below,
                     skip_unless_available)

# The longest a Build and its run may take at full speed, the compiler's
# first fetch included, and a Run, in seconds; a slowed browser gets
# THROTTLE_RATE times as long.
BUILD_TIMEOUT = 120
RUN_TIMEOUT = 30
THROTTLE_RATE = 4
THROTTLE_PERIOD = 0.020
MEMORY_RUNS, MEMORY_STEP = 50, 10
MIB = 1 << 20


class MeasurementFailed(Exception):
    pass


def gzipped_size(path):
    return len(gzip.compress(path.read_bytes(), compresslevel=9, mtime=0))


# --- The browser's processes --------------------------------------------

def signal_all(pids, number):
    for pid in pids:
        try:
            os.kill(pid, number)
        except ProcessLookupError:
            pass


class Throttle(threading.Thread):
    """The whole browser slowed to 1/rate of the CPU, as a low-end
    Chromebook: every process below the chromedriver runs period/rate of
    each period and is stopped (SIGSTOP) the rest. DevTools' CPU throttling
    would reach the page's main thread alone, not its workers."""

    def __init__(self, browser, rate=THROTTLE_RATE, period=THROTTLE_PERIOD):
        super().__init__(daemon=True)
        self.root = browser.driver.service.process.pid
        self.running_time, self.stopped_time = period / rate, period - period / rate
        self.ending = threading.Event()
        self.failure = None

    def run(self):
        pids = processes_below(self.root)
        try:
            while not self.ending.is_set():
                signal_all(pids, signal.SIGCONT)
                time.sleep(self.running_time)
                signal_all(pids, signal.SIGSTOP)
                began = time.monotonic()
                pids = processes_below(self.root)  # a new renderer, say
                time.sleep(max(0.0, self.stopped_time - (time.monotonic() - began)))
        except OSError as failure:  # no figure taken unthrottled unawares
            self.failure = failure
        finally:
            signal_all(processes_below(self.root), signal.SIGCONT)

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exception):
        self.ending.set()
        self.join()
        if self.failure is not None:
            raise MeasurementFailed(f"the browser could not be slowed: {self.failure}")


def renderer_memory(browser):
    """The resident memory of each of the browser's renderers, in bytes,
    by process id: the page's, and those of the browser's own chrome://
    parts."""
    resident = []
    for pid in sorted(processes_below(browser.driver.service.process.pid)):
        try:
            if b"--type=renderer" in Path(f"/proc/{pid}/cmdline").read_bytes():
                status = Path(f"/proc/{pid}/status").read_text(encoding="utf-8")
                resident.append(int(status.split("VmRSS:")[1].split()[0]) * 1024)
        except OSError:
            continue  # ended meanwhile
    return resident


# --- Pressing the page's buttons ------------------------------------------

# Clears the page's marks, starts something in the section arguments[0]
# (the code that follows, with `section` and `args`), and hands back the
# marks and the section's console once the section has data-ran="true".
AWAIT_RAN = """
const done = arguments[arguments.length - 1];
const args = [...arguments].slice(1, -1);
const section = document.getElementById(arguments[0]);
const names = ["run-pressed", "build-pressed", "first-output", "ended"];
names.forEach((name) => performance.clearMarks(name));
delete section.dataset.ran;
new MutationObserver((records, observer) => {
    if (section.dataset.ran !== "true") return;
    observer.disconnect();
    done({marks: Object.fromEntries(names.map((name) => [name,
              performance.getEntriesByName(name, "mark").map((mark) => mark.startTime)])),
          console: section.querySelector(".console").textContent,
          state: section.querySelector(".run-state").textContent});
}).observe(section, {attributes: true, attributeFilter: ["data-ran"]});
"""
CLICK = "document.getElementById(args[0]).click();"
# The floor through the page's own runner, compiled first and untimed.
RUN_FLOOR = """
WebAssembly.compile(new Uint8Array(args[0])).then((module) => {
    performance.mark("run-pressed");
    lessonPage.forBenchmark.runInSection(section, module, "floor", () => {});
}, (error) => done({error: String(error)}));
"""
# The lesson's Run pressed `args[0]` times by the page itself, each after
# the one before has ended; the last one's console handed back.
RUN_MANY = """
const [times, done] = [arguments[0], arguments[arguments.length - 1]];
const section = document.getElementById("run-lesson");
(async () => {
    for (let i = 0; i < times; i++) {
        await new Promise((ended) => {
            new MutationObserver((records, observer) => {
                if (section.dataset.ran === "true") { observer.disconnect(); ended(); }
            }).observe(section, {attributes: true, attributeFilter: ["data-ran"]});
            document.getElementById("lesson-run").click();
        });
    }
    return section.querySelector(".console").textContent;
})().then(done, (error) => done("failed: " + error));
"""
LESSON_TEXT = "".join(line + "\n" for line in EXPECTED_LINES)


def timed(browser, what, start, section, *args, begin, end, timeout):
    """Milliseconds from the page's mark `begin` to its mark `end` of what
    `start` starts in `section`, which must write the lesson's lines."""
    browser.driver.set_script_timeout(timeout)
    result = browser.driver.execute_async_script(AWAIT_RAN + start, section, *args)
    if "error" in result:
        raise MeasurementFailed(f"{what}: {result['error']}")
    if result["console"] != LESSON_TEXT:
        raise MeasurementFailed(f"{what} wrote {result['console']!r}, not the lesson's lines;"
                                f" the page said {result['state']!r}")
    marks = result["marks"]
    for name in (begin, end):
        if len(marks[name]) != 1:
            raise MeasurementFailed(f"{what}: the page made {len(marks[name])} marks {name!r}, not one")
    return marks[end][0] - marks[begin][0]


def build_and_run(browser, own, timeout):
    return timed(browser, "Build and run of the learners' own experiment", CLICK, own, f"{own}-build",
                 begin="build-pressed", end="ended", timeout=timeout) / 1000


def run_lesson(browser):
    return timed(browser, "the lesson's Run", CLICK, "run-lesson", "lesson-run",
                 begin="run-pressed", end="first-output", timeout=RUN_TIMEOUT)


def run_floor(browser, module):
    return timed(browser, "the floor's run", RUN_FLOOR, "run-lesson", list(module),
                 begin="run-pressed", end="first-output", timeout=RUN_TIMEOUT)


def floor_module():
    """A WebAssembly module that does no more than a Run must: `_start`
    writes the lesson's four lines, with one call of wasi's fd_write each."""
    def unsigned(n):
        out = bytearray()
        while True:
            byte, n = n & 0x7F, n >> 7
            out.append(byte | (0x80 if n else 0))
            if not n:
                return bytes(out)

    def i32_const(n):  # one byte of signed LEB128 holds every value here
        assert 0 <= n < 64
        return bytes([0x41, n])

    def vector(items):
        return unsigned(len(items)) + b"".join(items)

    def name(text):
        return vector([bytes([byte]) for byte in text.encode()])

    def section(number, body):
        return bytes([number]) + unsigned(len(body)) + body

    # Memory: the count written at 0, the iovecs at 8, then the lines.
    lines = [line.encode() + b"\n" for line in EXPECTED_LINES]
    text_at = 8 + 8 * len(lines)
    iovecs, text = b"", b""
    for line in lines:
        iovecs += struct.pack("<II", text_at + len(text), len(line))
        text += line
    data = bytes(8) + iovecs + text
    code = b"".join(i32_const(1) + i32_const(8 + 8 * i) + i32_const(1) + i32_const(0) + b"\x10\x00\x1a"
                    for i in range(len(lines)))  # fd_write(1, iovec i, 1, &written); drop
    body = b"\x00" + code + b"\x0b"
    i32 = b"\x7f"
    return b"".join([
        b"\0asm\x01\0\0\0",
        section(1, vector([b"\x60" + vector([i32] * 4) + vector([i32]), b"\x60\x00\x00"])),
        section(2, vector([name("wasi_snapshot_preview1") + name("fd_write") + b"\x00\x00"])),
        section(3, vector([b"\x01"])),
        section(5, vector([b"\x00\x01"])),
        section(7, vector([name("memory") + b"\x02\x00", name("_start") + b"\x00\x01"])),
        section(10, vector([unsigned(len(body)) + body])),
        section(11, vector([b"\x00" + i32_const(0) + b"\x0b" + unsigned(len(data)) + data])),
    ])


# --- The measurements -------------------------------------------------------

def open_settled(browser, url):
    """Opens the page and waits until its own programs are compiled, after
    which it fetches nothing more by itself."""
    browser.open(url)
    browser.driver.set_script_timeout(RUN_TIMEOUT)
    browser.driver.execute_async_script(
        "const done = arguments[0];"
        "lessonPage.forBenchmark.ownPrograms.then(() => done(), () => done());")


def paths_of(requests):
    return [unquote(urlsplit(path).path) for path, _ in requests]


def file_of(page, path):
    return page / ("index.html" if path == "/" else path.lstrip("/"))


def measure_builds(browser, server, builds, throttled):
    """The first Build and run in this (fresh) browser and the requests it
    made, the later ones' times and the requests they made."""
    open_settled(browser, server.url)
    own = browser.learners_own_experiment()
    browser.script("document.getElementById(arguments[0] + '-editor').open = true", own)
    timeout = BUILD_TIMEOUT * (THROTTLE_RATE if throttled else 1)
    with Throttle(browser) if throttled else contextlib.nullcontext():
        before = len(server.requests)
        first = build_and_run(browser, own, timeout)
        first_requests = server.requests[before:]
        later = [build_and_run(browser, own, timeout) for _ in range(builds)]
    return first, first_requests, later, server.requests[before + len(first_requests):]


def measure_runs(browser, urls, loads, runs, module):
    """For each of `urls`: the first Run after the page's load (the
    lesson's in half the loads, the floor's in the others), and later ones,
    the lesson's and the floor's by turns."""
    times = {scheme: {key: [] for key in ("first", "later", "floor first", "floor later")} for scheme in urls}
    for load in range(loads):
        for scheme, url in urls.items():
            browser.open(url)  # and Run pressed as soon as the page has loaded
            got = times[scheme]
            if load % 2 == 0:
                got["first"].append(run_lesson(browser))
            else:
                got["floor first"].append(run_floor(browser, module))
            for _ in range(runs):
                got["later"].append(run_lesson(browser))
                got["floor later"].append(run_floor(browser, module))
    return times


def measure_memory(browser, url):
    """The page's JS heap and the renderers' resident memory after each
    MEMORY_STEP Runs of the lesson, pressed by a script in the page."""
    open_settled(browser, url)
    browser.driver.execute_cdp_cmd("Performance.enable", {})
    rows = []
    for done in range(0, MEMORY_RUNS + 1, MEMORY_STEP):
        if done:
            browser.driver.set_script_timeout(RUN_TIMEOUT * MEMORY_STEP)
            console = browser.driver.execute_async_script(RUN_MANY, MEMORY_STEP)
            if console != LESSON_TEXT:
                raise MeasurementFailed(f"after {done} Runs the lesson wrote {console!r}")
        browser.driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
        metrics = browser.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
        heap = next(metric["value"] for metric in metrics if metric["name"] == "JSHeapUsedSize")
        rows.append((done, heap, renderer_memory(browser)))
    return rows


def measure(page, options):
    """Every figure, taken in fresh browsers, or an exception."""
    figures = {"files": sorted(path for path in page.rglob("*") if path.is_file())}
    progress(f"gzipping the page's {len(figures['files'])} files")
    with ThreadPoolExecutor() as pool:
        figures["gzipped"] = dict(zip(figures["files"], pool.map(gzipped_size, figures["files"])))
    with LoopbackServer(page) as server:
        progress("the first load, and any Build and run at full speed")
        with Browser() as browser:
            figures["version"] = browser.driver.capabilities["browserVersion"]
            open_settled(browser, server.url)
            figures["load"] = list(server.requests)
            figures["compiler"] = browser.script("return lessonPage.compilerFiles")
            if figures["compiler"] is not None:
                figures["builds"] = measure_builds(browser, server, options.builds, throttled=False)
        if figures["compiler"] is not None:
            progress(f"Build and run, the browser slowed {THROTTLE_RATE} times")
            with Browser() as browser:
                figures["slowed builds"] = measure_builds(browser, server, options.builds, throttled=True)
        progress("Runs from file:// and over HTTP")
        with Browser() as browser:
            figures["runs"] = measure_runs(browser, {"file://": page_url(page), "HTTP": server.url},
                                           options.loads, options.runs, floor_module())
        progress(f"memory over {MEMORY_RUNS} Runs")
        with Browser() as browser:
            figures["memory"] = measure_memory(browser, server.url)
    return figures


# --- The table --------------------------------------------------------------

def bytes_table(page, paths, gzipped):
    lines = [f"  {'file':<40}{'bytes':>12}{'gzip -9':>12}"]
    raw_total = gzip_total = 0
    for path in paths:
        file = file_of(page, path)
        raw_total += file.stat().st_size
        gzip_total += gzipped[file]
        lines.append(f"  {str(file.relative_to(page)):<40}{file.stat().st_size:>12}{gzipped[file]:>12}")
    lines.append(f"  {'in total':<40}{raw_total:>12}{gzip_total:>12}"
                 f"   ({raw_total / 1024:.0f} KiB, {gzip_total / 1024:.0f} KiB gzipped)")
    return lines


def ms_range(values):
    return f"{statistics.median(values):6.1f} ms ({min(values):.1f} to {max(values):.1f}, {len(values)})"


def report(page, options, figures):
    cpuinfo = Path("/proc/cpuinfo").read_text(encoding="utf-8")
    cpu = next((line.split(":", 1)[1].strip() for line in cpuinfo.splitlines()
                if line.startswith("model name")), "unnamed")
    out = [f"The web page's costs, measured {datetime.datetime.now().astimezone():%Y-%m-%d %H:%M %z} on "
           f"{os.cpu_count()} CPUs ({cpu}),",
           f"in headless Chromium {figures['version']}, over loopback HTTP (127.0.0.1) and from file://.", ""]

    load_paths = paths_of(figures["load"])
    out.append("1. The first load: what the learner's page fetched (the server's log)  [goal: 400 KB gzipped]")
    out += bytes_table(page, [path for path in load_paths if file_of(page, path).is_file()], figures["gzipped"])
    out += [f"  also asked for {path}: status {status}" for path, status in figures["load"] if status != 200]
    # Of compiler/, the page loads its side of the compiler and the list of
    # what the worker fetches, and nothing else.
    on_load = [path for path in load_paths if path.startswith("/compiler/")
               and path not in ("/compiler/client.js", "/compiler/files.js")]
    out += [f"  other compiler/ files fetched on load: {', '.join(on_load) if on_load else 'none'}", ""]

    if figures["compiler"] is None:
        out += ["2. and 3. This page has no compiler (lessonPage.compilerFiles is null): no Build to measure.", ""]
    else:
        _, first_requests, _, later_requests = figures["builds"]
        out.append(f"2. The compiler (@yowasp/clang {figures['compiler']['version']}): all of compiler/")
        out += bytes_table(page, [f"/{path.relative_to(page)}" for path in figures["files"]
                                  if path.relative_to(page).parts[0] == "compiler"], figures["gzipped"])
        out.append("  What the first Build fetched (the server's log):")
        out += bytes_table(page, paths_of(first_requests), figures["gzipped"])
        out += [f"  Later Builds fetched {len(later_requests)} files.", ""]

        out.append("3. Build and run of the learners' own experiment's code, build-pressed to ended"
                   "  [goals: later 3 s, first 10 s]")
        out.append(f"  {'':<24}{'first (fresh profile)':>22}   later: median (range, count)")
        for label, (first, _, later, _) in [("CPU at full speed", figures["builds"]),
                                            (f"CPU slowed {THROTTLE_RATE} times", figures["slowed builds"])]:
            out.append(f"  {label:<24}{first:>20.2f} s   {statistics.median(later):.2f} s "
                       f"({min(later):.2f} to {max(later):.2f}, {len(later)})")
        out += [f"  Slowed: every process below the chromedriver runs {THROTTLE_PERIOD / THROTTLE_RATE * 1000:.0f} ms"
                f" of each {THROTTLE_PERIOD * 1000:.0f} ms (SIGCONT) and is stopped",
                "  the rest (SIGSTOP), as DevTools' CPU throttling reaches the page's main thread alone.", ""]

    out += ["4. A Run's first line, run-pressed to first-output: median (range, count)  [goal: 2 times the floor]",
            f"  The floor: a hand-written module whose _start writes the {len(EXPECTED_LINES)} lines, one fd_write"
            " each, through runInSection.",
            f"  First: pressed as soon as the page has loaded, the lesson's Run in half of {options.loads} loads,",
            f"  the floor in the others; later: {options.runs} of each by turns after each load."]
    for scheme, got in figures["runs"].items():
        out.append(f"  {scheme}")
        for key in ("first", "later"):
            ratio = statistics.median(got[key]) / statistics.median(got[f"floor {key}"])
            out.append(f"    {key:<6} the lesson's Run {ms_range(got[key])}")
            out.append(f"    {'':<6} the floor       {ms_range(got[f'floor {key}'])}   Run / floor {ratio:.2f}")
    out.append("")

    out += [f"5. Memory over {MEMORY_RUNS} Runs of the lesson over HTTP, pressed by a script in the page,"
            " each figure after a garbage collection of the page's main thread  [goal: flat]",
            f"  {'Runs':>6}{'JS heap used':>16}   renderers resident: in all (each, by process id)"]
    for done, heap, resident in figures["memory"]:
        each = " + ".join(f"{size / MIB:.1f}" for size in resident)
        out.append(f"  {done:>6}{heap / MIB:>12.2f} MiB   {sum(resident) / MIB:.1f} MiB ({each})")
    print("\n".join(out))


def progress(text):
    print(f"benchmark.py: {text}", file=sys.stderr, flush=True)


def at_least(least):
    def parse(text):
        if int(text) < least:
            raise argparse.ArgumentTypeError(f"at least {least}")
        return int(text)
    return parse


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, type=Path)
    parser.add_argument("--builds", type=at_least(1), default=5, help="later Builds, each way (default 5)")
    # Two at least: half of them time the lesson's first Run, half the floor's.
    parser.add_argument("--loads", type=at_least(2), default=20, help="page loads, each way (default 20)")
    parser.add_argument("--runs", type=at_least(1), default=10, help="later Runs after each load (default 10)")
    options = parser.parse_args()
    page = options.page.resolve()
    try:
        skip_unless_available()
    except SystemExit:
        sys.exit("benchmark.py: cannot measure: the line above says what is missing")
    from selenium.common.exceptions import WebDriverException
    try:
        figures = measure(page, options)
    except MeasurementFailed as failure:
        sys.exit(f"benchmark.py: cannot measure: {failure}")
    except WebDriverException as failure:  # a script that timed out, a browser that failed
        sys.exit(f"benchmark.py: cannot measure: {type(failure).__name__}: {failure.msg}")
    report(page, options, figures)


if __name__ == "__main__":
    main()
