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
// lessonPage.CompilerMessages (compiler/client.js), none of which the
// teacher's page has; and on both pages lessonPage.compilerFiles
// (compiler/files.js). Gives: lessonPage.forBenchmark, what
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
                const note = document.getElementById("storage-note");
                note.textContent = say("STORAGE_FULL");
                note.hidden = false;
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

    // On a shared computer: the learner's answers taken away, once asked.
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
            for (const marked of document.querySelectorAll(".verdict, .hint")) {
                marked.hidden = true;
            }
            const note = document.getElementById("storage-note");
            note.textContent = say("CLEARED");
            note.hidden = false;
        });
    }

    function showVerdict(element, right, text) {
        element.textContent = say(right ? "RIGHT" : "WRONG") + text;
        element.classList.toggle("right", right);
        element.classList.toggle("wrong", !right);
        element.hidden = false;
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

    function markLessonPredictions(lines) {
        const written = lines.map(lineNumber).filter((number) => number !== null);
        for (const condition of document.querySelectorAll("#predictions .condition")) {
            const line = Number(condition.dataset.line);
            const holds = written.includes(line);
            const chosen = condition.querySelector("input:checked");
            const verdict = condition.querySelector(".verdict");
            const hint = condition.querySelector(".hint");
            const fact = say(holds ? "HOLDS" : "FAILS", { line });
            hint.hidden = true;
            if (chosen === null) {
                verdict.textContent = say("NO_PREDICTION", { fact });
                verdict.classList.remove("right", "wrong");
                verdict.hidden = false;
            } else {
                const right = (chosen.value === "holds") === holds;
                showVerdict(verdict, right, fact);
                hint.hidden = right;
            }
        }
        const predicted = numbersIn(document.getElementById("predicted-lines").value);
        const same = predicted.length === written.length && predicted.every((n, i) => n === written[i]);
        showVerdict(document.getElementById("predicted-lines-verdict"), same,
                    say("LINES_WRITTEN", { lines: written.join(", ") }));
    }

    // A line as a learner may write it: spaces and case aside.
    function normalised(line) {
        return line.trim().replace(/\s+/g, " ").toLowerCase();
    }

    // What a learner predicted an experiment writes, one item a line: a line
    // written out, or a "Line N" line named by its number alone, as the main
    // question takes them ("2 4 5" for lines 2, 4 and 5).
    function predictedLines(text) {
        return text.split("\n").filter((line) => line.trim() !== "").flatMap((line) => (
            /^[\d\s,;.]+$/.test(line) ? numbersIn(line).map((number) => ({ number }))
                                      : [{ text: normalised(line) }]));
    }

    function sameLine(predicted, written) {
        return predicted.number !== undefined ? lineNumber(written) === predicted.number
                                              : normalised(written) === predicted.text;
    }

    function markExperimentPrediction(section, lines) {
        const field = section.querySelector("textarea");
        const verdict = section.querySelector(".verdict");
        const predicted = predictedLines(field.value);
        const written = lines.filter((line) => line.trim() !== "");
        if (predicted.length === 0) {
            verdict.textContent = say("NO_EXPERIMENT_PREDICTION");
            verdict.classList.remove("right", "wrong");
            verdict.hidden = false;
            return;
        }
        const compared = Math.min(predicted.length, written.length);
        const differs = written.slice(0, compared).findIndex((line, i) => !sameLine(predicted[i], line));
        if (differs >= 0) {
            showVerdict(verdict, false, say("OTHER_LINE", { number: differs + 1, line: written[differs] }));
        } else if (predicted.length !== written.length) {
            showVerdict(verdict, false, say("OTHER_COUNT", { written: written.length, expected: predicted.length }));
        } else {
            showVerdict(verdict, true, say("SAME_LINES"));
        }
    }

    // A code box wider than the page scrolls sideways inside itself, and can
    // then be reached with the keyboard to scroll it.
    function markScrollingCode() {
        for (const box of document.querySelectorAll("pre")) {
            const scrolls = box.scrollWidth > box.clientWidth;
            box.classList.toggle("scrolls", scrolls);
            if (scrolls) {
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
            (section.querySelector(".run-button") || section.querySelector(".build-button")).focus();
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
        const note = section.querySelector(".title-note");
        note.textContent = document.title === pageTitle ? say("TITLE_KEPT")
                                                        : say("TITLE_GIVEN", { title: document.title });
        note.hidden = false;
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

    // Runs `module`, named `name`, in the run box of `section`, and shows what
    // it writes as it writes it, exactly, in the order it comes, standard
    // error apart from standard output by its look; then `ended(written, how)`
    // gets what it wrote to standard output and how it ended, once it has.
    function runInSection(section, module, name, ended) {
        const output = section.querySelector(".console");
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
            if (fd === 1) {
                if (written === "") {
                    markNow("first-output");
                }
                written += text;
            }
        };
        output.textContent = "";
        output.hidden = false;
        section.querySelector(".title-note").hidden = true;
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
                } else if (message.type === "end") {
                    running = null;
                    noteTitle(section);
                    ended(written, message.how);
                    finish(section, this.replaced && message.how === "stopped" ? say("STOPPED_FOR_ANOTHER")
                                                                               : endInWords(message));
                }
            },
        };
        runner.run(module, [name]);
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

    // Runs the page's own program of `section`, then marks the learner's
    // predictions against what it wrote and shows the answers.
    function runProgram(section) {
        const button = section.querySelector(".run-button");
        if (isBusy(button) || runner === null) {
            return;
        }
        markNow("run-pressed");
        const warnings = section.querySelector(".compiler");
        if (warnings !== null) {
            warnings.hidden = false;
        }
        setBusy(section, true);
        delete section.dataset.ran;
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

    // Moves the editor's caret to the start of `line` and shows it there.
    function showLine(code, line) {
        const lines = code.value.split("\n");
        const start = lines.slice(0, line - 1).reduce((sum, text) => sum + text.length + 1, 0);
        const end = start + (lines[line - 1] || "").length;
        code.focus();
        code.setSelectionRange(start, end);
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
        } else if (message.type === "messages") {
            box.hidden = false;
            box.querySelector("pre").append(message.text);
            section.compilerMessages.add(message.text);
        } else {
            building.delete(message.id);
            section.querySelector(".build-progress").hidden = true;
            markScrollingCode();
            if (message.type === "built") {
                WebAssembly.compile(message.wasm).then(
                    (module) => runInSection(section, module, "main", () => {}),
                    (error) => finish(section, say("COULD_NOT_RUN", { reason: error.message })));
            } else if (message.status !== undefined) {
                finish(section, say("BUILD_FAILED"));
            } else {
                finish(section, say("COMPILER_FAILED", { reason: message.error }));
            }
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
        const code = section.querySelector(".code-editor");
        const box = section.querySelector(".build-messages");
        const list = box.querySelector(".diagnostics");
        box.hidden = true;
        box.querySelector("pre").textContent = "";
        list.textContent = "";
        section.compilerMessages = new page.CompilerMessages(({ line, column, severity, text }) => {
            const item = document.createElement("li");
            const goTo = document.createElement("button");
            goTo.type = "button";
            goTo.className = `diagnostic ${severity === "warning" ? "warning" : "error"}`;
            goTo.textContent = say("DIAGNOSTIC", {
                line, column, severity: say(severity === "warning" ? "WARNING" : "ERROR"), text });
            goTo.addEventListener("click", () => showLine(code, line));
            item.append(goTo);
            list.append(item);
        });
        setBusy(section, true);
        delete section.dataset.ran;
        section.querySelector(".console").hidden = true;
        section.querySelector(".title-note").hidden = true;
        section.querySelector(".run-state").textContent = say("BUILDING");
        building.set(compiler.build(code.value), section);
    }

    function setUpEditor(section) {
        const code = section.querySelector(".code-editor");
        const build = section.querySelector(".build-button");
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
            storage.remove(code.id);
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
        keepPredictions();
        setUpClearing();
        setUpPrinting();
        setUpProjector();
        setUpCompilerDownload();
        markScrollingCode();
        window.addEventListener("resize", markScrollingCode);
        for (const section of document.querySelectorAll("[data-program]")) {
            addCompilerMessages(section);
            section.querySelector(".run-button").addEventListener("click", () => runProgram(section));
        }
        for (const editor of document.querySelectorAll(".editor")) {
            setUpEditor(editor.closest("section"));
        }
        for (const stop of document.querySelectorAll(".stop-button")) {
            stop.addEventListener("click", () => stopSection(stop.closest("section")));
        }
    }

    document.addEventListener("DOMContentLoaded", start);
}
