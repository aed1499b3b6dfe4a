// The lesson's pages: the learner's keeps the learner's predictions in this
// browser, runs the compiled programs, shows what they write, and then marks
// the predictions against it and reveals the answers; the teacher's shows
// its questions large for a projector, and what the page's compiler costs a
// class to fetch. Both print what the reader chooses.
// Every line in a console box is one the program wrote; nothing here knows
// what a program writes, and every word the page says is the page's own
// (its element #page-words), not this script's.
//
// Takes, once the page has loaded (DOMContentLoaded, after every script
// the page defers has run), what the learner's page's other scripts give:
// lessonPage.ProgramRunner (runner.js), lessonPage.programs
// (lesson-programs.js), and lessonPage.LearnerCompiler and
// lessonPage.CompilerMessages (compiler/client.js), and, once a learner
// first opens an editor, lessonPage.codeEditor (lesson-editor.js, which
// this script loads then), none of which the teacher's page has; and on
// both pages lessonPage.compilerFiles (compiler/files.js). Gives:
// lessonPage.editors, each section's editor by the section's id (see
// plainEditor for what one does), and lessonPage.forBenchmark, what
// tests/web/benchmark.py drives: the promise of the page's compiled
// programs, ownPrograms, and runInSection. All else stays in the block
// below.
"use strict";

{
    const page = (self.lessonPage ??= {});
    const pageTitle = document.title;
    const wordsElement = document.getElementById("page-words");
    const words = wordsElement === null ? {} : JSON.parse(wordsElement.textContent);

    // One of the page's sentences, with each {name} in it filled in.
    function say(name, values = {}) {
        return words[name].replace(/\{(\w+)\}/g, (_, key) => String(values[key]));
    }

    // What this page keeps, under keys of its own: this lesson's version, at
    // this address, so that another copy or another version of the lesson, in
    // another folder or under another name, keeps its own.
    const version = document.querySelector('meta[name="lesson-version"]');
    const storagePrefix = `logical-operators/${version === null ? "" : version.content}${location.pathname}#`;

    // Storage may be switched off, or full: the page works without it, and says
    // once that it keeps nothing more.
    const storage = {
        broken: false,
        get(key) {
            try {
                return localStorage.getItem(storagePrefix + key);
            } catch {
                return null;
            }
        },
        set(key, value) {
            if (this.broken) {
                return;
            }
            try {
                localStorage.setItem(storagePrefix + key, value);
            } catch {
                this.broken = true;
                // No note cut short is left to come back after a reload.
                this.remove(key);
                document.getElementById("storage-note").textContent = say("STORAGE_FULL");
            }
        },
        remove(key) {
            try {
                localStorage.removeItem(storagePrefix + key);
            } catch {
                // nothing kept, nothing to take away
            }
        },
    };

    function keptFields() {
        return document.querySelectorAll(".kept");
    }

    function restoreField(field) {
        const saved = storage.get(field.id);
        if (field.type === "radio") {
            field.checked = saved === "checked";
        } else {
            // A field's own text, the code in an editor, is what it holds until
            // the learner changes it.
            field.value = saved === null ? field.defaultValue : saved;
            editors.get(field.dataset.editorOf)?.setText(field.value);
        }
    }

    // Predictions and notes stay in this browser only, across a reload, and in
    // every tab that shows this page.
    function keepPredictions() {
        for (const field of keptFields()) {
            restoreField(field);
            if (field.type === "radio") {
                field.addEventListener("change", () => {
                    for (const other of document.getElementsByName(field.name)) {
                        storage.set(other.id, other.checked ? "checked" : "");
                    }
                });
            } else {
                field.addEventListener("input", () => storage.set(field.id, field.value));
            }
        }
        window.addEventListener("storage", (event) => {
            if (event.key === null || event.key.startsWith(storagePrefix)) {
                keptFields().forEach(restoreField);
            }
        });
    }

    // On a shared computer: all the learner wrote taken away, once asked, the
    // code in the editors and its input too, as its button's sentence says.
    function setUpClearing() {
        const button = document.getElementById("clear-answers");
        if (button === null) {
            return;
        }
        button.addEventListener("click", () => {
            if (!window.confirm(say("CLEAR_ASK"))) {
                return;
            }
            for (const field of keptFields()) {
                storage.remove(field.id);
                restoreField(field);
            }
            for (const said of document.querySelectorAll(".verdict, .hint")) {
                said.replaceChildren();
            }
            for (const section of document.querySelectorAll("section")) {
                if (editors.has(section.id)) {
                    forgetBuild(section);
                }
            }
            document.getElementById("storage-note").textContent = say("CLEARED");
        });
    }

    function showVerdict(element, right, text) {
        element.textContent = say(right ? "RIGHT" : "WRONG") + text;
        element.classList.toggle("right", right);
        element.classList.toggle("wrong", !right);
    }

    function showNoPrediction(element, text) {
        element.textContent = text;
        element.classList.remove("right", "wrong");
    }

    // The number of a "Line N" line, or null for any other line.
    function lineNumber(line) {
        const match = /^Line (\d+) /.exec(line);
        return match === null ? null : Number(match[1]);
    }

    // The numbers a learner wrote for lines, as "1 2 4 5", "1, 2, 4, 5" or
    // "1245" (each line's number is one digit).
    function numbersIn(text) {
        const runs = text.match(/\d+/g) || [];
        return runs.flatMap((run) => (run.length > 1 && /^[1-9]+$/.test(run) ? [...run] : [run])).map(Number);
    }

    // How a prediction of the lines a program writes is read, the main
    // question's and each experiment's alike. A learner writes the lines in
    // order, one a line or several on one, and may name a "Line N" line by
    // its number alone ("2 4 5", "L2 L4 L5", "lines 2, 4 and 5", "Line 2,
    // Line 4"). A line written out is compared by its letters, digits and
    // operators alone: spaces, case and other punctuation do not count, so
    // "a&&b is 1" is "a && b is 1" and "b is looked at" is "(b is looked at)".
    // The page's words say which words may stand before a line's number
    // (LINE_WORDS) and join numbers (JOINING_WORDS), in the page's language.
    const KEPT = "\\p{L}\\p{N}&|!=<>%";
    const JUNK = `[^${KEPT}]`;
    const escaped = (text) => text.replace(/[\\^$.*+?()[\]{}|]/g, "\\$&");
    // The letters, digits and operators of `text`, anything else between them.
    const loosely = (text) => [...text.toLowerCase()].filter((character) => new RegExp(`[${KEPT}]`, "u").test(character))
        .map(escaped).join(`${JUNK}*`);
    const wordsOf = (name) => say(name).split(/\s+/).filter(Boolean).sort((a, b) => b.length - a.length).map(loosely);
    const lineWord = () => `(?:${wordsOf("LINE_WORDS").join("|")})`;
    const between = () => `(?:${JUNK}|(?<!\\p{L})(?:${wordsOf("JOINING_WORDS").join("|")})(?!\\p{L}))*`;

    // What a learner may write for the line `written`: it written out, or, for
    // a "Line N" line, its number, with or without a word for a line before
    // it, but not as the start of the line written out wrongly.
    function lineForms(written) {
        const number = lineNumber(written);
        if (number === null) {
            return loosely(written);
        }
        const firstWord = /^Line \d+\W*(\w*)/.exec(written)[1];
        const notWrittenOut = firstWord === "" ? "" : `(?!${JUNK}*${loosely(firstWord)})`;
        return `(?:${loosely(written)}|(?:${lineWord()}${JUNK}*)?${number}${notWrittenOut})`;
    }

    // How many lines a learner wrote in `text`: a line of numbers names a line
    // with each, any other line is one.
    function linesNamed(text) {
        const numbersOnly = new RegExp(`^${between()}(?:(?:${lineWord()}${JUNK}*)?\\d+${between()})+$`, "iu");
        return text.split("\n").filter((line) => new RegExp(`[${KEPT}]`, "u").test(line))
            .reduce((sum, line) => sum + (numbersOnly.test(line) ? numbersIn(line).length : 1), 0);
    }

    // How `prediction` compares with `lines`, the program's lines: {none}
    // where it holds nothing; {same}; {differs: i}, where the program's line
    // i (from 0) is not the one the learner wrote there; or {expected: n},
    // where the learner wrote n lines, the program's first ones, and it wrote
    // another number of them.
    function compareLines(prediction, lines) {
        if (!new RegExp(`[${KEPT}]`, "u").test(prediction)) {
            return { none: true };
        }
        const forms = lines.map(lineForms);
        for (let matched = forms.length; matched >= 0; matched--) {
            const start = forms.slice(0, matched).map((form) => between() + form).join("");
            const found = new RegExp(`^${start}(.*)$`, "isu").exec(prediction);
            if (found === null) {
                continue;
            }
            const rest = found[1];
            if (new RegExp(`^${between()}$`, "iu").test(rest)) {
                return matched === forms.length ? { same: true } : { expected: matched };
            }
            return matched === forms.length ? { expected: matched + linesNamed(rest) } : { differs: matched };
        }
        return { differs: 0 };
    }

    // "the first", "the second": the page's words for the line at `index`.
    function ordinal(index) {
        const ordinals = say("ORDINALS").split(/\s+/);
        return index < ordinals.length ? ordinals[index] : `${index + 1}.`;
    }

    function markLessonPredictions(lines) {
        const written = lines.map(lineNumber).filter((number) => number !== null);
        for (const condition of document.querySelectorAll("#predictions .condition")) {
            const line = Number(condition.dataset.line);
            const holds = written.includes(line);
            const chosen = condition.querySelector("input:checked");
            const verdict = condition.querySelector(".verdict");
            const hint = condition.querySelector(".hint");
            const fact = say(holds ? "HOLDS" : "FAILS", { line });
            hint.replaceChildren();
            if (chosen === null) {
                showNoPrediction(verdict, say("NO_PREDICTION", { fact }));
            } else {
                const right = (chosen.value === "holds") === holds;
                showVerdict(verdict, right, fact);
                if (!right) {
                    hint.append(condition.querySelector(".hint-text").content.cloneNode(true));
                }
            }
        }
        const verdict = document.getElementById("predicted-lines-verdict");
        const fact = say("LINES_WRITTEN", { lines: written.join(", ") });
        const compared = compareLines(document.getElementById("predicted-lines").value, lines);
        if (compared.none) {
            showNoPrediction(verdict, say("NO_PREDICTION", { fact }));
        } else {
            showVerdict(verdict, compared.same === true, fact);
        }
    }

    function markExperimentPrediction(section, lines) {
        const verdict = section.querySelector(".verdict");
        const written = lines.filter((line) => line.trim() !== "");
        const compared = compareLines(section.querySelector(".prediction textarea").value, written);
        if (compared.none) {
            showNoPrediction(verdict, say("NO_EXPERIMENT_PREDICTION"));
        } else if (compared.differs !== undefined) {
            showVerdict(verdict, false, say("OTHER_LINE", {
                ordinal: ordinal(compared.differs), line: written[compared.differs] }));
        } else if (compared.expected !== undefined) {
            showVerdict(verdict, false, say("OTHER_COUNT", { written: written.length, expected: compared.expected }));
        } else {
            showVerdict(verdict, true, say("SAME_LINES"));
        }
    }

    // A code box wider than the page scrolls sideways inside itself, and so
    // does a console taller than its greatest height, downwards: either can
    // then be reached with the keyboard to scroll it.
    function markScrollingCode() {
        for (const box of document.querySelectorAll("pre")) {
            const sideways = box.scrollWidth > box.clientWidth;
            box.classList.toggle("scrolls", sideways);
            if (sideways || box.scrollHeight > box.clientHeight) {
                box.tabIndex = 0;
            } else {
                box.removeAttribute("tabindex");
            }
        }
    }

    // The page's own programs: one WebAssembly module, which lesson-programs.js
    // carries, that runs the program its first argument names ("lesson", "01"),
    // compiled once, as the page loads, for every Run.
    function compileOwnPrograms() {
        if (page.programs === undefined) {
            return Promise.reject(new Error("lesson-programs.js did not load"));
        }
        const text = atob(page.programs.wasm);
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; i++) {
            bytes[i] = text.charCodeAt(i);
        }
        return WebAssembly.compile(bytes);
    }

    // One program runs at a time, in a worker of its own (runner.js), which
    // Stop ends at once, and a Run ends the one before it. `running` is the
    // section whose program runs, with what it does with the worker's messages.
    // The runner, and the page's programs compiled, are made as the page starts.
    let running = null;
    let runner = null;
    let ownPrograms = null;

    function startRunner() {
        if (page.ProgramRunner === undefined) {
            return;
        }
        runner = new page.ProgramRunner((message) => {
            if (running !== null) {
                running.receive(message);
            }
        });
        ownPrograms = compileOwnPrograms();
        ownPrograms.catch(() => {}); // each Run says why it cannot run
    }

    // A moment for the benchmark (tests/web/benchmark.py): the last of its name
    // alone is kept, so that the marks do not pile up over a class's Runs.
    function markNow(name) {
        performance.clearMarks(name);
        performance.mark(name);
    }

    // What a section is busy with, if anything: its button keeps the keyboard's
    // focus and does nothing while it is, and its Stop button shows.
    function setBusy(section, busy) {
        const stop = section.querySelector(".stop-button");
        for (const button of section.querySelectorAll(".run-button, .build-button")) {
            if (busy) {
                button.setAttribute("aria-disabled", "true");
            } else if (!button.classList.contains("unavailable")) {
                button.removeAttribute("aria-disabled");
            }
        }
        if (!busy && document.activeElement === stop) {
            [...section.querySelectorAll(".run-button, .build-button")].find((button) => !button.hidden)?.focus();
        }
        stop.hidden = !busy;
    }

    function isBusy(button) {
        return button.getAttribute("aria-disabled") === "true";
    }

    // What the section's run or build came to: said, and told to whoever waits.
    function finish(section, message) {
        markNow("ended");
        section.querySelector(".run-state").textContent = message;
        setBusy(section, false);
        markScrollingCode();
        section.dataset.ran = "true";
        document.dispatchEvent(new CustomEvent("program-ended", { detail: section.id }));
    }

    function noteTitle(section) {
        section.querySelector(".title-note").textContent = document.title === pageTitle
            ? say("TITLE_KEPT") : say("TITLE_GIVEN", { title: document.title });
    }

    // What stopped a program that trapped, as the name of the page's words for
    // it (words.ini: TRAP_...), from the trap's message, which differs between
    // browsers; null where none of these is it.
    function trapKind(message) {
        const kinds = [
            [/divi(de|sion) by zero|remainder by zero/i, "TRAP_DIVISION_BY_ZERO"],
            // Before the conversion's: V8 says "divide result unrepresentable".
            [/integer overflow|divide result unrepresentable/i, "TRAP_DIVISION_OVERFLOW"],
            [/unreachable/i, "TRAP_UNREACHABLE"],
            [/out of bounds|index out of/i, "TRAP_MEMORY"],
            [/call stack|too much recursion/i, "TRAP_STACK"],
            [/unrepresentable|invalid conversion/i, "TRAP_CONVERSION"],
            [/signature mismatch|null function|indirect call/i, "TRAP_INDIRECT_CALL"],
        ];
        const found = kinds.find(([pattern]) => pattern.test(message));
        return found ? found[1] : null;
    }

    // How a program's run ended, in the page's words.
    function endInWords(message) {
        switch (message.how) {
        case "exit":
            return say("ENDED", { status: message.status });
        case "limit":
            return say("OUTPUT_CUT", { lines: runner.limits.lines, megabytes: runner.limits.bytes / (1 << 20) });
        case "trap": {
            const kind = trapKind(message.message);
            return say("STOPPED", { reason: kind === null ? `${message.name}: ${message.message}` : say(kind) });
        }
        case "stopped":
            return say("STOPPED_BY_STOP");
        default:
            return say("COULD_NOT_RUN", { reason: message.message });
        }
    }

    // A console box keeps its newest line in view as the program writes, at
    // the next frame, unless the learner has scrolled up in it to read: then
    // it stays where they are, until they scroll down to its end again.
    function keepNewestInView(output) {
        output.dataset.newest = "true";
        output.addEventListener("scroll", () => {
            if (output.scrollTop + output.clientHeight >= output.scrollHeight - 2) {
                output.dataset.newest = "true";
            } else if (output.scrollTop < (output.scrolledTo ?? 0) - 2) {
                output.dataset.newest = "false";
            }
        });
    }

    function scrollToNewest(output) {
        if (output.dataset.newest === "true" && !output.scrollPending) {
            output.scrollPending = true;
            requestAnimationFrame(() => {
                output.scrollPending = false;
                output.scrollTop = output.scrollHeight;
                output.scrolledTo = output.scrollTop;
            });
        }
    }

    // Runs `module`, named `name`, in the run box of `section`, with what the
    // learner typed in the section's input box, if it has one, as its standard
    // input, and shows what it writes as it writes it, exactly, in the order
    // it comes, standard error apart from standard output by its look; then
    // `ended(written, how)` gets what it wrote to standard output and how it
    // ended, once it has.
    function runInSection(section, module, name, ended) {
        const output = section.querySelector(".console");
        const inputNote = section.querySelector(".input-note");
        let written = "";
        const show = (fd, text) => {
            const last = output.lastElementChild;
            if (last !== null && last.dataset.fd === String(fd)) {
                last.firstChild.appendData(text);
            } else {
                const span = document.createElement("span");
                span.className = fd === 1 ? "stdout" : "stderr";
                span.dataset.fd = String(fd);
                span.append(document.createTextNode(text));
                output.append(span);
            }
            scrollToNewest(output);
            if (fd === 1) {
                if (written === "") {
                    markNow("first-output");
                }
                written += text;
            }
        };
        output.textContent = "";
        output.dataset.newest = "true";
        output.scrolledTo = 0;
        output.hidden = false;
        section.querySelector(".title-note").textContent = "";
        inputNote.textContent = "";
        section.querySelector(".run-state").textContent = say("RUNNING");
        document.title = pageTitle;
        if (running !== null) {
            running.replaced = true;
        }
        runner.stop();
        running = {
            section,
            receive(message) {
                if (message.type === "output") {
                    message.chunks.forEach(([fd, text]) => show(fd, text));
                } else if (message.type === "title") {
                    document.title = message.text;
                } else if (message.type === "no-input") {
                    inputNote.textContent = say("NO_INPUT");
                } else if (message.type === "end") {
                    running = null;
                    noteTitle(section);
                    ended(written, message.how);
                    finish(section, this.replaced && message.how === "stopped" ? say("STOPPED_FOR_ANOTHER")
                                                                               : endInWords(message));
                }
            },
        };
        const input = section.querySelector(".program-input");
        runner.run(module, [name], new TextEncoder().encode(input === null ? "" : input.value));
    }

    // The lines a program wrote: what ends in a line end, and any last line
    // that does not.
    function linesOf(written) {
        const lines = written.split("\n");
        if (lines[lines.length - 1] === "") {
            lines.pop();
        }
        return lines;
    }

    // What a section's Run runs is the program that its editor stands for:
    // the page's own, built from the code as it came, until a Build of the
    // learner's code succeeds; then the program that Build made, until Reset
    // or another Build. After a failed Build the learner's code has no
    // program, and Run is not offered until it has one again.
    function showWhatRunRuns(section) {
        const button = section.querySelector(".run-button");
        if (button === null) {
            return;
        }
        button.dataset.label ??= button.textContent;
        button.textContent = section.built ? say("RUN_YOUR_BUILD") : button.dataset.label;
        button.hidden = section.buildFailed === true;
    }

    // The section's editor back to its code as it came, with no Build of the
    // learner's, nor what the compiler said of one.
    function forgetBuild(section) {
        section.built = null;
        section.buildFailed = false;
        section.querySelector(".build-messages").hidden = true;
        section.querySelector(".diagnostics").textContent = "";
        editors.get(section.id).markDiagnostics([]);
        showWhatRunRuns(section);
    }

    // Runs the program of `section` that its editor stands for: the page's own,
    // after which it marks the learner's predictions against what it wrote and
    // shows the answers, or the learner's last Build.
    function runProgram(section) {
        const button = section.querySelector(".run-button");
        if (isBusy(button) || button.hidden || runner === null) {
            return;
        }
        markNow("run-pressed");
        setBusy(section, true);
        delete section.dataset.ran;
        if (section.built) {
            runInSection(section, section.built, "main", () => {});
            return;
        }
        const warnings = section.querySelector(".compiler");
        if (warnings !== null) {
            warnings.hidden = false;
        }
        ownPrograms.then((module) => runInSection(section, module, section.dataset.program, (written, how) => {
            if (how !== "exit") {
                return;
            }
            const lines = linesOf(written);
            if (section.id === "run-lesson") {
                markLessonPredictions(lines);
                document.getElementById("answers").hidden = false;
            } else {
                markExperimentPrediction(section, lines);
                section.querySelector(".answer").hidden = false;
            }
        }), (error) => finish(section, say("COULD_NOT_RUN", { reason: error.message })));
    }

    // The learner's code: built by the page's compiler (compiler/client.js),
    // made on the first Build, and run in the section's run box. `building` maps
    // each Build's id to its section.
    let compiler = null;
    const building = new Map();

    function stopSection(section) {
        if (running !== null && running.section === section) {
            runner.stop();
        }
        if ([...building.values()].includes(section)) {
            // The compiler's worker ends, and with it every Build it had.
            compiler.stop();
            for (const [id, other] of building) {
                building.delete(id);
                other.querySelector(".build-progress").hidden = true;
                finish(other, say("STOPPED_BY_STOP"));
            }
        }
    }

    // Each section's editor of its main.cpp, by the section's id: the plain
    // text box of the page until the code editor takes its place.
    const editors = new Map();

    // The page's own editor: its <textarea>, with what the code editor
    // (lesson-editor.js) does too, as far as a text box can. `text()` and
    // `setText(text)` read and replace the code (setText as the page's, not as
    // the learner's typing: nothing is kept for it); `showLine(line, column)`
    // puts the caret there and brings the line into view; `markDiagnostics`
    // marks the compiler's messages at their places, `markRange(from, to,
    // {className, title})` a stretch of the code, and `clearMarks()` takes
    // those away: a text box has no marks, and leaves the messages to the
    // list of them, whose buttons lead to their lines.
    function plainEditor(textarea) {
        return {
            element: textarea,
            text: () => textarea.value,
            setText(text) {
                textarea.value = text;
            },
            focus: () => textarea.focus(),
            showLine(line, column = 1) {
                const lines = textarea.value.split("\n");
                const start = lines.slice(0, line - 1).reduce((sum, text) => sum + text.length + 1, 0);
                const at = start + Math.min(column - 1, (lines[line - 1] || "").length);
                textarea.focus();
                textarea.setSelectionRange(at, at);
                // Which a text box does not scroll to by itself: there, in the middle.
                const lineHeight = textarea.scrollHeight / lines.length;
                textarea.scrollTop = Math.max(0, (line - 0.5) * lineHeight - textarea.clientHeight / 2);
            },
            markDiagnostics() {},
            markRange: () => ({ remove() {} }),
            clearMarks() {},
        };
    }

    // lesson-editor.js, loaded once, when a learner first opens an editor: the
    // first load of the page stays without it. It gives lessonPage.codeEditor,
    // or, where the page was made without it, null; where it cannot load, the
    // page keeps its text boxes.
    let codeEditorLoaded = null;
    function loadCodeEditor() {
        codeEditorLoaded ??= new Promise((resolve) => {
            const script = document.createElement("script");
            script.src = "lesson-editor.js";
            script.onload = script.onerror = () => resolve();
            document.head.append(script);
        });
        return codeEditorLoaded;
    }

    // The code editor in place of the section's text box, where it can be had.
    function upgradeEditor(section) {
        const details = section.querySelector(".editor");
        const textarea = section.querySelector(".code-editor");
        let editor = null;
        if (page.codeEditor) {
            try {
                editor = page.codeEditor.attach(textarea, textarea.labels[0].textContent);
            } catch {
                editor = null; // the text box stays
            }
        }
        if (editor !== null) {
            editors.set(section.id, editor);
            textarea.labels[0].addEventListener("click", () => editor.focus());
        }
        details.dataset.editor = editor === null ? "plain" : "code";
    }

    // The moment a learner first opens a section's editor (its <details>): the
    // code editor is loaded, once for the page, and takes the place of the
    // section's text box. Whatever a Build of this section will need may be
    // made ready from here.
    function editorOpened(section) {
        loadCodeEditor().then(() => upgradeEditor(section));
    }

    // What the compiler said of the learner's code, in the page's words where
    // the page has its own for it.
    function diagnosticText({ text, symbol }) {
        const unavailable = /^'([^']+)' is unavailable: /.exec(text);
        if (unavailable !== null) {
            return say(unavailable[1] === "system" ? "UNAVAILABLE_PROGRAM" : "UNAVAILABLE_FILE",
                       { name: unavailable[1] });
        }
        return symbol === undefined ? text : say("UNDEFINED_SYMBOL", { name: symbol });
    }

    // A warning or error in the section's list, a button that leads to its
    // line in the editor where it has one.
    function addDiagnostic(section, diagnostic) {
        const severity = say(diagnostic.severity === "warning" ? "WARNING" : "ERROR");
        const text = diagnosticText(diagnostic);
        const item = document.createElement("li");
        if (diagnostic.line === null) {
            item.className = "diagnostic error";
            item.textContent = say("DIAGNOSTIC_OF_THE_PROGRAM", { severity, text });
        } else {
            const goTo = document.createElement("button");
            goTo.type = "button";
            goTo.className = `diagnostic ${diagnostic.severity === "warning" ? "warning" : "error"}`;
            goTo.textContent = say("DIAGNOSTIC", { line: diagnostic.line, column: diagnostic.column, severity, text });
            goTo.addEventListener("click", () => editors.get(section.id).showLine(diagnostic.line, diagnostic.column));
            item.append(goTo);
            section.diagnostics.push({ line: diagnostic.line, column: diagnostic.column,
                                       severity: diagnostic.severity === "warning" ? "warning" : "error",
                                       message: text });
        }
        section.querySelector(".diagnostics").append(item);
    }

    // What a program that built lacks to run here: a main, or a page that runs
    // threads. A thread's is said at the first line of code (not an #include)
    // that names one.
    function addLack(section, lacks, source) {
        if (lacks === "main") {
            addDiagnostic(section, { line: null, severity: "error", text: say("NO_MAIN") });
            return;
        }
        const lines = source.split("\n");
        const line = lines.findIndex((text) => !/^\s*#/.test(text) && /\b(j?thread|async)\b/.test(text));
        addDiagnostic(section, line < 0 ? { line: null, severity: "error", text: say("NO_THREADS") } : {
            line: line + 1, column: lines[line].search(/\b(j?thread|async)\b/) + 1, severity: "error",
            text: say("NO_THREADS") });
    }

    function onCompilerMessage(message) {
        const section = building.get(message.id);
        if (section === undefined) {
            return; // a Build that Stop ended
        }
        const box = section.querySelector(".build-messages");
        if (message.type === "progress") {
            const progress = section.querySelector(".build-progress");
            const bar = progress.querySelector("progress");
            bar.max = message.total;
            bar.value = message.done;
            progress.querySelector("label").textContent = say("FETCHING_COMPILER", {
                megabytes: (message.total / 1e6).toFixed(0),
                percent: Math.floor((100 * message.done) / message.total),
            });
            progress.hidden = message.total === 0;
            return;
        }
        if (message.type === "messages") {
            box.hidden = false;
            box.querySelector("pre").append(message.text);
            section.compilerMessages.add(message.text);
            return;
        }
        building.delete(message.id);
        section.querySelector(".build-progress").hidden = true;
        if (message.lacks !== undefined) {
            box.hidden = false;
            addLack(section, message.lacks, section.builtSource);
        }
        editors.get(section.id).markDiagnostics(section.diagnostics);
        markScrollingCode();
        if (message.type === "built") {
            WebAssembly.compile(message.wasm).then((module) => {
                section.built = module;
                showWhatRunRuns(section);
                runInSection(section, module, "main", () => {});
            }, (error) => finish(section, say("COULD_NOT_RUN", { reason: error.message })));
        } else if (message.status !== undefined || message.lacks !== undefined) {
            section.built = null;
            section.buildFailed = true;
            showWhatRunRuns(section);
            const withheld = section.querySelector(".run-button") === null ? "" : ` ${say("RUN_WITHHELD")}`;
            finish(section, say("BUILD_FAILED") + withheld);
        } else {
            finish(section, say("COMPILER_FAILED", { reason: message.error }));
        }
    }

    function buildAndRun(section) {
        const button = section.querySelector(".build-button");
        if (isBusy(button) || page.LearnerCompiler.unavailable() !== null) {
            return;
        }
        markNow("build-pressed");
        if (compiler === null) {
            compiler = new page.LearnerCompiler(onCompilerMessage);
        }
        const box = section.querySelector(".build-messages");
        box.hidden = true;
        box.querySelector("pre").textContent = "";
        section.querySelector(".diagnostics").textContent = "";
        section.diagnostics = [];
        editors.get(section.id).markDiagnostics([]);
        section.compilerMessages = new page.CompilerMessages((diagnostic) => addDiagnostic(section, diagnostic));
        setBusy(section, true);
        delete section.dataset.ran;
        section.querySelector(".console").hidden = true;
        section.querySelector(".title-note").textContent = "";
        section.querySelector(".input-note").textContent = "";
        section.querySelector(".run-state").textContent = say("BUILDING");
        // The text box holds what the editor holds, and is what is kept and built.
        section.builtSource = section.querySelector(".code-editor").value;
        building.set(compiler.build(section.builtSource), section);
    }

    function setUpEditor(section) {
        const code = section.querySelector(".code-editor");
        const build = section.querySelector(".build-button");
        code.dataset.editorOf = section.id;
        editors.set(section.id, plainEditor(code));
        const details = section.querySelector(".editor");
        details.addEventListener("toggle", () => {
            if (details.open && details.dataset.opened === undefined) {
                details.dataset.opened = "true";
                editorOpened(section);
            }
        });
        const why = page.LearnerCompiler.unavailable();
        if (why !== null) {
            const note = section.querySelector(".build-note");
            note.textContent = say(why);
            note.hidden = false;
            build.classList.add("unavailable");
            build.setAttribute("aria-disabled", "true");
            build.setAttribute("aria-describedby", note.id);
        }
        build.addEventListener("click", () => buildAndRun(section));
        section.querySelector(".reset-button").addEventListener("click", () => {
            if (code.value !== code.defaultValue && !window.confirm(say("RESET_ASK"))) {
                return;
            }
            code.value = code.defaultValue;
            editors.get(section.id).setText(code.defaultValue);
            storage.remove(code.id);
            forgetBuild(section);
        });
    }

    // A field shows only the lines it has room for, and prints so: each note
    // prints whole from a copy beside it, made as the page is printed, which
    // only paper shows.
    function copyNotesForPaper() {
        for (const field of document.querySelectorAll("textarea.kept")) {
            if (field.closest(".editor") !== null) {
                continue; // code, which paper leaves out
            }
            let copy = field.nextElementSibling;
            if (copy === null || !copy.classList.contains("on-paper")) {
                copy = document.createElement("div");
                copy.className = "on-paper";
                copy.setAttribute("aria-hidden", "true");
                field.after(copy);
            }
            copy.textContent = field.value;
        }
    }

    // What the page prints: the choice of its parts (body's data-print), and
    // of the worksheet's, each of which begins a page.
    function setUpPrinting() {
        for (const choice of document.getElementsByName("print")) {
            choice.addEventListener("change", () => {
                document.body.dataset.print = choice.value;
            });
        }
        const showSheet = (box) => {
            document.getElementById(box.value).hidden = !box.checked;
        };
        for (const box of document.getElementsByName("print-sheet")) {
            showSheet(box);
            box.addEventListener("change", () => showSheet(box));
        }
        window.addEventListener("beforeprint", copyNotesForPaper);
        document.getElementById("print-button").addEventListener("click", () => window.print());
    }

    // The teacher's page: its questions and truth tables alone, large, and
    // back, its button saying which it will do (and so no aria-pressed, which
    // would make it "Back to the notes, pressed").
    function setUpProjector() {
        const button = document.getElementById("projector-button");
        if (button === null) {
            return;
        }
        const showLarge = button.textContent;
        const show = (large) => {
            document.body.dataset.view = large ? "projector" : "";
            button.textContent = large ? say("BACK_TO_THE_NOTES") : showLarge;
            button.focus();
        };
        button.addEventListener("click", () => show(document.body.dataset.view !== "projector"));
        document.addEventListener("keydown", (event) => {
            if (event.key === "Escape" && document.body.dataset.view === "projector") {
                show(false);
            }
        });
    }

    // The teacher's page: what the first Build fetches in each browser, by the
    // page's own list of its compiler's files (compiler/files.js), and what a
    // class fetches in all; or that this copy has no compiler.
    function setUpCompilerDownload() {
        const section = document.getElementById("compiler-download");
        if (section === null || page.compilerFiles === undefined) {
            return; // not the teacher's page, or files.js did not load
        }
        const bytes = document.getElementById("compiler-bytes");
        section.hidden = false;
        if (page.compilerFiles === null) {
            bytes.textContent = say("CLASS_NO_COMPILER");
            document.getElementById("class-size-field").hidden = true;
            return;
        }
        const number = new Intl.NumberFormat(document.documentElement.lang, { maximumFractionDigits: 1 });
        const size = (count) => (count < 1e9 ? `${number.format(Math.round(count / 1e6))} MB`
                                             : `${number.format(count / 1e9)} GB`);
        const each = page.compilerFiles.files.reduce((sum, file) => sum + file.bytes, 0);
        bytes.textContent = say("COMPILER_BYTES", { size: size(each), bytes: number.format(each) });
        const learners = document.getElementById("class-size");
        const total = document.getElementById("class-bytes");
        const count = () => {
            const many = Number(learners.value);
            total.textContent = Number.isInteger(many) && many > 0 ? say("CLASS_BYTES", { total: size(each * many) })
                                                                    : "";
        };
        count();
        learners.addEventListener("input", count);
    }

    // What the compiler wrote as it built one of the page's own programs, where
    // it wrote anything, in a box beside the program's run, shown once it runs.
    // lesson-programs.js gives the messages, the page the box.
    function addCompilerMessages(section) {
        const messages = page.programs?.messages[section.dataset.program];
        if (messages === undefined) {
            return;
        }
        const box = document.getElementById("compiler-messages").content.firstElementChild.cloneNode(true);
        box.querySelector("pre").textContent = messages;
        section.querySelector(".run").after(box);
    }

    function start() {
        startRunner();
        page.forBenchmark = { ownPrograms, runInSection };
        page.editors = editors;
        for (const editor of document.querySelectorAll(".editor")) {
            setUpEditor(editor.closest("section"));
        }
        keepPredictions();
        setUpClearing();
        setUpPrinting();
        setUpProjector();
        setUpCompilerDownload();
        markScrollingCode();
        window.addEventListener("resize", markScrollingCode);
        for (const output of document.querySelectorAll(".console")) {
            keepNewestInView(output);
        }
        for (const section of document.querySelectorAll("[data-program]")) {
            addCompilerMessages(section);
            section.querySelector(".run-button").addEventListener("click", () => runProgram(section));
        }
        for (const stop of document.querySelectorAll(".stop-button")) {
            stop.addEventListener("click", () => stopSection(stop.closest("section")));
        }
    }

    document.addEventListener("DOMContentLoaded", start);
}
