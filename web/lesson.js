// The lesson's page: keeps the learner's predictions in this browser, runs
// the compiled programs, shows what they write, and then marks the
// predictions against it and reveals the answers. Every line in a console
// box is one the program wrote; nothing here knows what a program writes.
"use strict";

const pageTitle = document.title;
const storagePrefix = "logical-operators/";

// Predictions and notes stay in this browser only, across a reload.
function keepPredictions() {
    for (const field of document.querySelectorAll(".kept")) {
        const key = storagePrefix + field.id;
        let saved = null;
        try {
            saved = localStorage.getItem(key);
        } catch (error) {
            return; // storage is switched off: the fields still work
        }
        if (field.type === "radio") {
            field.checked = saved === "checked";
            field.addEventListener("change", () => {
                for (const other of document.getElementsByName(field.name)) {
                    localStorage.setItem(storagePrefix + other.id, other.checked ? "checked" : "");
                }
            });
        } else {
            if (saved !== null) {
                field.value = saved;
            }
            field.addEventListener("input", () => localStorage.setItem(key, field.value));
        }
    }
}

function showVerdict(element, right, text) {
    element.textContent = (right ? "Right: " : "Not so: ") + text;
    element.classList.toggle("right", right);
    element.classList.toggle("wrong", !right);
    element.hidden = false;
}

// The numbers of the "Line N" lines among `lines`, in order.
function lineNumbers(lines) {
    return lines.map((line) => /^Line (\d+) /.exec(line)).filter(Boolean).map((match) => Number(match[1]));
}

function markLessonPredictions(lines) {
    const written = lineNumbers(lines);
    for (const condition of document.querySelectorAll("#predictions .condition")) {
        const holds = written.includes(Number(condition.dataset.line));
        const chosen = condition.querySelector("input:checked");
        const verdict = condition.querySelector(".verdict");
        const fact = holds ? `it holds: line ${condition.dataset.line} is written.`
                           : `it does not hold: no line ${condition.dataset.line}.`;
        if (chosen === null) {
            verdict.textContent = `No prediction made; ${fact}`;
            verdict.classList.remove("right", "wrong");
            verdict.hidden = false;
        } else {
            showVerdict(verdict, (chosen.value === "holds") === holds, fact);
        }
    }
    const predicted = (document.getElementById("predicted-lines").value.match(/\d+/g) || []).map(Number);
    const same = predicted.length === written.length && predicted.every((n, i) => n === written[i]);
    showVerdict(document.getElementById("predicted-lines-verdict"), same,
                `it writes lines ${written.join(", ")}, in that order.`);
}

function markExperimentPrediction(section, lines) {
    const field = section.querySelector("textarea");
    const verdict = section.querySelector(".verdict");
    const meaningful = (text) => text.split("\n").map((line) => line.trim()).filter((line) => line !== "");
    const predicted = meaningful(field.value);
    const written = meaningful(lines.join("\n"));
    if (predicted.length === 0) {
        verdict.textContent = "No prediction made: compare what it wrote with what you expected.";
        verdict.classList.remove("right", "wrong");
        verdict.hidden = false;
        return;
    }
    const same = predicted.length === written.length && predicted.every((line, i) => line === written[i]);
    showVerdict(verdict, same, same ? "that is what it wrote." : "compare your lines with what it wrote.");
}

function noteTitle() {
    const note = document.getElementById("lesson-title-note");
    note.textContent = document.title === pageTitle
        ? "The program left this tab's title as it was."
        : `The program gave this tab the title \u201c${document.title}\u201d, as it gives a console window its title.`;
    note.hidden = false;
}

// Runs the program of `section` in a runtime of its own, so that every run
// starts afresh, and shows what it writes as it writes it.
function runProgram(section) {
    const button = section.querySelector(".run-button");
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
        button.disabled = false;
        section.dataset.ran = "true";
        document.dispatchEvent(new CustomEvent("program-ended", { detail: section.id }));
    };

    const warnings = section.querySelector(".compiler");
    if (warnings !== null) {
        warnings.hidden = false;
    }
    button.disabled = true;
    output.textContent = "";
    output.hidden = false;
    state.textContent = "Running\u2026";
    document.title = pageTitle;
    delete section.dataset.ran;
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
            finish(`It ended with exit status ${status}.`);
        },
        onAbort: (reason) => finish(`The program stopped: ${reason}`),
    }).catch((error) => finish(`The program could not run: ${error}`));
}

function setUpPrinting() {
    for (const choice of document.getElementsByName("print")) {
        choice.addEventListener("change", () => {
            document.body.dataset.print = choice.value;
        });
    }
    document.getElementById("print-button").addEventListener("click", () => window.print());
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
setUpPrinting();
for (const section of document.querySelectorAll("[data-program]")) {
    addCompilerMessages(section);
    section.querySelector(".run-button").addEventListener("click", () => runProgram(section));
}
