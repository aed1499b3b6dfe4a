"""What the web page's tests share: Debian's Chromium, headless, driven by
chromium-driver through python3-selenium; a web server on the loopback
interface that a test starts and stops; and running a program on the page
as a learner does, by its Run button.

Where a tool is missing, skip_unless_available() says which, with its
Debian package, in a line that starts "Skipped: ", which CTest counts as a
skipped test, and exits."""

import base64
import functools
import http.server
import importlib.util
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
from pathlib import Path


def expected_output():
    """The title the program gives its window and the lines it writes, as
    tests/expected_output.txt, which the C++ tests read too, gives them."""
    entries = (Path(__file__).resolve().parent.parent / "expected_output.txt").read_text(
        encoding="utf-8").splitlines()
    titles = [entry[len("title "):] for entry in entries if entry.startswith("title ")]
    lines = [entry[len("line "):] for entry in entries if entry.startswith("line ")]
    if len(titles) != 1 or not lines:
        raise ValueError("tests/expected_output.txt must give one title and the lines")
    return titles[0], lines


EXPECTED_TITLE, EXPECTED_LINES = expected_output()


def read_words(path):
    """words.ini's texts, by their keys: each line KEY="text"."""
    words = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        match = re.fullmatch(r'([A-Z0-9_]+)="(.*)"', line)
        if match:
            words[match.group(1)] = match.group(2)
    return words


def said(words, key, **values):
    """What the page's script says by the name `key` (words.ini's SAY_key),
    each {name} in it filled in."""
    return re.sub(r"\{(\w+)\}", lambda match: str(values[match.group(1)]), words[f"SAY_{key}"])


def without_compiler(page):
    """Why the page in the folder `page` was made without its compiler, as
    its compiler/files.js says in its first line, or None where it has one."""
    files = (Path(page) / "compiler" / "files.js").read_text(encoding="utf-8")
    return files.splitlines()[0].removeprefix("// ") if ".compilerFiles = null;" in files else None


# The papers that a page is printed on, in inches, as Chromium takes them.
PAPERS = {"A4": (8.27, 11.69), "Letter": (8.5, 11.0)}
# What reads a printout, from Debian's poppler-utils.
PDF_TOOLS = ("pdfinfo", "pdftotext")


def without_code_editor(page):
    """Why the page in the folder `page` was made without its code editor,
    as its lesson-editor.js says in its first line, or None where it has
    one."""
    script = (Path(page) / "lesson-editor.js").read_text(encoding="utf-8")
    return script.splitlines()[0].removeprefix("// ") if ".codeEditor = null;" in script else None


def editor_made(page):
    """What takes the place of each editor's text box on the page in the
    folder `page`: "code", its code editor, or "plain", the text box
    itself, where the page was made without the code editor."""
    return "plain" if without_code_editor(page) else "code"


CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
# The longest a program may take to run on the page, in seconds.
RUN_TIMEOUT = 30


def skip(reason):
    print(f"Skipped: {reason}", flush=True)
    sys.exit(0)


def skip_unless_available(unavailable=""):
    """Exits, as skipped, where the page could not be built (`unavailable`
    says why) or the browser cannot be driven here."""
    if unavailable:
        skip(unavailable)
    if not os.access(CHROMIUM, os.X_OK):
        skip(f"no {CHROMIUM} (Debian: chromium)")
    if not os.access(CHROMEDRIVER, os.X_OK):
        skip(f"no {CHROMEDRIVER} (Debian: chromium-driver)")
    if importlib.util.find_spec("selenium") is None:
        skip(f"no selenium for {sys.executable} (Debian: python3-selenium)")


def processes_below(root):
    """The ids of every process descended from `root`, from /proc."""
    children = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                stat = (entry / "stat").read_text()
            except OSError:
                continue  # ended meanwhile
            parent = int(stat[stat.rindex(")") + 2:].split()[1])
            children.setdefault(parent, []).append(int(entry.name))
    found, waiting = [], [root]
    while waiting:
        for child in children.get(waiting.pop(), []):
            found.append(child)
            waiting.append(child)
    return found


class Browser:
    """Headless Chromium with a profile of its own, logging every request;
    with `javascript` off, as a browser whose user switched it off."""

    def __init__(self, javascript=True):
        # Imported here, so that a machine without selenium can still skip.
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        self.profile = tempfile.mkdtemp(prefix="logical-operators-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for argument in ["--headless", "--disable-gpu", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update",
                         "--disable-sync", f"--user-data-dir={self.profile}"]:
            options.add_argument(argument)
        if os.geteuid() == 0:
            # Chromium's sandbox refuses to run as root.
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        if not javascript:
            options.add_experimental_option(
                "prefs", {"profile.managed_default_content_settings.javascript": 2})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def open(self, url):
        self.driver.get(url)

    def worker_cpu_seconds(self):
        """The processor time that the pages' workers' threads have taken
        so far: Chromium names each such thread DedicatedWorker (V8's own
        threads, which compile a large module long after it was loaded,
        have names of their own)."""
        ticks = 0
        for pid in processes_below(self.driver.service.process.pid):
            for task in Path(f"/proc/{pid}/task").glob("*"):
                try:
                    if not (task / "comm").read_text().startswith("DedicatedWorker"):
                        continue
                    stat = (task / "stat").read_text()
                except OSError:
                    continue  # ended meanwhile
                fields = stat[stat.rindex(")") + 2:].split()
                ticks += int(fields[11]) + int(fields[12])  # utime, stime
        return ticks / os.sysconf("SC_CLK_TCK")

    def script(self, code, *arguments):
        return self.driver.execute_script(code, *arguments)

    def printed(self, paper):
        """What the open page prints on `paper` (a key of PAPERS), as
        Chromium prints it to PDF with its own margins: the number of pages,
        as pdfinfo counts them, and the text of each, as pdftotext reads
        it, with each run of spaces and line ends one space."""
        width, height = PAPERS[paper]
        pdf = self.driver.execute_cdp_cmd("Page.printToPDF",
                                          {"paperWidth": width, "paperHeight": height})
        with tempfile.TemporaryDirectory(prefix="logical-operators-print-") as folder:
            path = Path(folder) / "printed.pdf"
            path.write_bytes(base64.b64decode(pdf["data"]))
            info = subprocess.run(["pdfinfo", str(path)], capture_output=True, text=True,
                                  check=True).stdout
            text = subprocess.run(["pdftotext", "-enc", "UTF-8", str(path), "-"],
                                  capture_output=True, text=True, check=True).stdout
        pages = int(re.search(r"^Pages:\s+(\d+)$", info, re.M).group(1))
        texts = [" ".join(page.split()) for page in text.split("\f")][:pages]
        return pages, texts

    def requested_urls(self):
        """Every URL the page has asked for since the last call."""
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls

    def emulate(self, width, colour_scheme):
        """A window `width` CSS pixels wide (a phone's, as mobile, below 800)
        in the colour scheme 'light' or 'dark'."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": 900, "deviceScaleFactor": 1, "mobile": width < 800})
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-color-scheme", "value": colour_scheme}]})

    def run(self, section_id):
        """Presses the Run button of the section `section_id`, as a learner
        does, waits for the program's end, and gives back the text of its
        console box, one string for each line."""
        from selenium.webdriver.support.ui import WebDriverWait
        self.driver.find_element("css selector", f"#{section_id} .run-button").click()
        # Asked every 50 ms, not every 500, as a program on the page ends in a few.
        WebDriverWait(self.driver, RUN_TIMEOUT, poll_frequency=0.05).until(lambda driver: driver.execute_script(
            "return document.getElementById(arguments[0]).dataset.ran === 'true'", section_id))
        return self.console_lines(section_id)

    def console_lines(self, section_id):
        text = self.script(
            "return document.querySelector('#' + arguments[0] + ' .console').textContent", section_id)
        return text.split("\n")[:-1] if text else []

    def open_editor(self, section_id):
        """Opens the editor `section_id` (the experiment's section's id, or
        "lesson" in the section that runs the lesson), as a learner does,
        and waits until the code editor, or the page's plain text box where
        the code editor cannot be had, is in place there; gives back which,
        "code" or "plain"."""
        from selenium.webdriver.support.ui import WebDriverWait
        self.script("document.getElementById(arguments[0] + '-editor').open = true", section_id)
        found = "return document.getElementById(arguments[0] + '-editor').dataset.editor"
        WebDriverWait(self.driver, RUN_TIMEOUT, poll_frequency=0.05).until(
            lambda driver: driver.execute_script(found, section_id))
        return self.script(found, section_id)

    def editor_content(self, section_id):
        """The element of the section's code editor that takes the
        learner's typing, inside its shadow root."""
        return self.script("return document.querySelector('#' + arguments[0] + '-editor .code-editor-host')"
                           ".shadowRoot.querySelector('.cm-content')", section_id)

    def replace_code(self, section_id, code):
        """Puts `code` in place of all the code in the section's editor, as
        a learner does who selects it all and pastes: in the code editor by
        Ctrl+A and a paste, in the text box by its value."""
        if self.open_editor(section_id) == "plain":
            self.script("const field = document.getElementById(arguments[0] + '-code');"
                        "field.value = arguments[1];"
                        "field.dispatchEvent(new Event('input'));", section_id, code)
            return
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        content = self.editor_content(section_id)
        content.click()
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL).perform()
        self.script("const paste = new DataTransfer();"
                    "paste.setData('text/plain', arguments[1]);"
                    "arguments[0].dispatchEvent(new ClipboardEvent('paste', {clipboardData: paste, bubbles: true}));",
                    content, code)
        if self.code(section_id) != code:
            raise AssertionError(f"the code editor of {section_id} did not take the pasted code")

    def code(self, section_id):
        """The code in the editor `section_id`, as it shows it: the code
        editor's, where it has taken the text box's place, or the text
        box's (lessonPage.editors gives each section's)."""
        return self.script(
            "const field = document.getElementById(arguments[0] + '-code');"
            "return lessonPage.editors.get(field.closest('section').id).text()", section_id)

    def learners_own_experiment(self):
        """The id of the learners' own experiment's section on the page
        that is open: the one experiment that has an editor and no program of
        the page's own, so no Run button, only Build."""
        found = self.script(
            "return [...document.querySelectorAll('section.experiment')]"
            ".filter((section) => section.querySelector('.editor') && !section.querySelector('.run-button'))"
            ".map((section) => section.id)")
        if len(found) != 1:
            raise AssertionError(f"the page has not one experiment of the learners' own, but {found}")
        return found[0]

    def visible_text(self):
        """What the page shows: the text of everything not hidden."""
        return self.script("return document.body.innerText")


class LoopbackServer:
    """A static web server of `folder` on 127.0.0.1, at a free port, that
    records the path of each request and its status."""

    def __init__(self, folder):
        self.requests = []
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_request(self, code="-", size="-"):
                server.requests.append((self.path, int(code)))

            def log_message(self, *_):
                pass  # the requests are the test's to examine

        handler = functools.partial(Handler, directory=str(folder))
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()



class BrowserTestCase(unittest.TestCase):
    """Tests that share one headless Chromium, `browser`, and, where
    `served_folder` gives a folder, one loopback server of it, `server`."""

    @staticmethod
    def served_folder():
        return None

    @classmethod
    def setUpClass(cls):
        cls.browser = Browser()
        folder = cls.served_folder()
        cls.server = None if folder is None else LoopbackServer(folder)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        if cls.server is not None:
            cls.server.close()


def page_url(folder, name="index.html"):
    """The file:// address of the page `name` in `folder`."""
    return Path(folder, name).resolve().as_uri()
