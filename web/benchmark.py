#!/usr/bin/env python3
"""What the web page costs a learner: the size of its files, raw and as a
web server would send them gzipped, and the time from opening the page to
the program's first line, in headless Chromium, as the median of several
runs. A measurement, not a test: it prints and passes no verdict.

  benchmark.py --page DIR [--runs N]

Each run opens the page afresh in a new browser profile, presses Run as
soon as the page has loaded, and reads when the first line arrived
(performance.mark "first-output", in milliseconds since the page's
navigation began)."""

import argparse
import gzip
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "web"))
from browser import Browser, page_url, skip_unless_available  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, type=Path)
    parser.add_argument("--runs", type=int, default=9)
    options = parser.parse_args()

    total_raw = total_gzipped = 0
    print(f"{'file':<24}{'bytes':>10}{'gzip -9':>10}")
    for file in sorted(options.page.iterdir()):
        raw = file.read_bytes()
        gzipped = len(gzip.compress(raw, compresslevel=9, mtime=0))
        total_raw += len(raw)
        total_gzipped += gzipped
        print(f"{file.name:<24}{len(raw):>10}{gzipped:>10}")
    print(f"{'in total':<24}{total_raw:>10}{total_gzipped:>10}"
          f"   ({total_raw / 1024:.0f} KiB, {total_gzipped / 1024:.0f} KiB gzipped)")

    skip_unless_available()
    times = []
    for _ in range(options.runs):
        with Browser() as browser:
            browser.open(page_url(options.page))
            browser.run("run-lesson")
            times.append(browser.script(
                "return performance.getEntriesByName('first-output')[0].startTime"))
    print(f"first output after opening the page, file://, {options.runs} runs: median "
          f"{statistics.median(times):.0f} ms (from {min(times):.0f} to {max(times):.0f} ms)")


if __name__ == "__main__":
    main()
