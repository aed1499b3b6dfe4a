// The lesson's pages: the learner's keeps the learner's predictions in this
// browser, runs the compiled programs, shows what they write, and then marks
// the predictions against it and reveals the answers; the teacher's shows
// its questions large for a projector. Both print what the reader chooses.
// Every line in a console box is one the program wrote; nothing here knows
// what a program writes, and every word the page says is the page's own
// (its element #page-words), not this script's.
"use strict";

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
        } catch (error) {
            return null;
        }
    },
    set(key, value) {
        if (this.broken) {
            return;
        }
        try {
            localStorage.setItem(storagePrefix + key, value);
        } catch (error) {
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
        } catch (error) {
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
        field.value = saved === null ? "" : saved;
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

function noteTitle() {
    const note = document.getElementById("lesson-title-note");
    note.textContent = document.title === pageTitle ? say("TITLE_KEPT") : say("TITLE_GIVEN", { title: document.title });
    note.hidden = false;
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

// Runs the program of `section` in a runtime of its own, so that every run
// starts afresh, and shows what it writes as it writes it. The Run button
// keeps the keyboard's focus while it waits, and presses of it do nothing.
function runProgram(section) {
    const button = section.querySelector(".run-button");
    if (button.getAttribute("aria-disabled") === "true") {
        return;
    }
    const state = section.querySelector(".run-state");
    const output = section.querySelector(".console");
    const lines = [];
    const show = (line, stream) => {
        const span = document.createElement("span");
        span.className = stream;
        span.textContent = line + "\n";
        output.append(span);
        if (stream === "stdout") {
            if (lines.length === 0) {
                // For the benchmark (web/benchmark.py): when a run's first line arrived.
                performance.mark("first-output");
            }
            lines.push(line);
        }
    };
    const finish = (message) => {
        state.textContent = message;
        button.removeAttribute("aria-disabled");
        markScrollingCode();
        section.dataset.ran = "true";
        document.dispatchEvent(new CustomEvent("program-ended", { detail: section.id }));
    };

    const warnings = section.querySelector(".compiler");
    if (warnings !== null) {
        warnings.hidden = false;
    }
    button.setAttribute("aria-disabled", "true");
    output.textContent = "";
    output.hidden = false;
    state.textContent = say("RUNNING");
    document.title = pageTitle;
    delete section.dataset.ran;
    try {
        createLessonRuntime({
            arguments: [section.dataset.program],
            print: (line) => show(line, "stdout"),
            printErr: (line) => show(line, "stderr"),
            onExit: (status) => {
                if (section.id === "run-lesson") {
                    noteTitle();
                    markLessonPredictions(lines);
                    document.getElementById("answers").hidden = false;
                } else {
                    markExperimentPrediction(section, lines);
                    section.querySelector(".answer").hidden = false;
                }
                finish(say("ENDED", { status }));
            },
            onAbort: (reason) => finish(say("STOPPED", { reason })),
        }).catch((error) => finish(say("COULD_NOT_RUN", { reason: error })));
    } catch (error) {
        finish(say("COULD_NOT_RUN", { reason: error }));
    }
}

function setUpPrinting() {
    for (const choice of document.getElementsByName("print")) {
        choice.addEventListener("change", () => {
            document.body.dataset.print = choice.value;
        });
    }
    document.getElementById("print-button").addEventListener("click", () => window.print());
}

// The teacher's page: its questions and truth tables alone, large.
function setUpProjector() {
    const button = document.getElementById("projector-button");
    if (button === null) {
        return;
    }
    const show = (large) => {
        document.body.dataset.view = large ? "projector" : "";
        button.setAttribute("aria-pressed", String(large));
        button.focus();
    };
    button.addEventListener("click", () => show(document.body.dataset.view !== "projector"));
    document.addEventListener("keydown", (event) => {
        if (event.key === "Escape" && document.body.dataset.view === "projector") {
            show(false);
        }
    });
}

// What the compiler wrote as it built a program, where it wrote anything,
// in a box beside the program's run, shown once it runs. The runtime's
// script gives the messages (lessonCompilerMessages), the page the box.
function addCompilerMessages(section) {
    const name = /([^/]+)\.wasm$/.exec(section.dataset.program)[1];
    const messages = typeof lessonCompilerMessages === "undefined" ? undefined : lessonCompilerMessages[name];
    if (messages === undefined) {
        return;
    }
    const box = document.getElementById("compiler-messages").content.firstElementChild.cloneNode(true);
    box.querySelector("pre").textContent = messages;
    section.querySelector(".run").after(box);
}

keepPredictions();
setUpClearing();
setUpPrinting();
setUpProjector();
markScrollingCode();
window.addEventListener("resize", markScrollingCode);
for (const section of document.querySelectorAll("[data-program]")) {
    addCompilerMessages(section);
    section.querySelector(".run-button").addEventListener("click", () => runProgram(section));
}
