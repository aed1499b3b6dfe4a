// Runs a program in a Web Worker, so that one that loops, writes without
// end or traps cannot hold up the page. A classic script: the page runs it,
// and it makes the worker's script from the text of two functions,
// runWasiProgram (wasi.js) and runnerWorker (below), as a Blob. A page
// opened from file:// may not start a worker from a file, but may from a
// blob: URL, which the page's CSP must allow: worker-src blob:.
//
// The protocol. The page posts {id, module, args, input, limits}: a compiled
// WebAssembly.Module (posting one costs no new compilation), argv, standard
// input's bytes, and {bytes, lines}, how much output to let through. The
// worker answers with messages carrying the same id:
//   {id, type: "output", chunks: [[fd, text], ...]}  for each write, at once
//   {id, type: "title", text}
//   {id, type: "no-input"}                           it read an empty input
//   {id, type: "end", how: "exit", status}
//   {id, type: "end", how: "limit"}                  output was cut there
//   {id, type: "end", how: "trap", name, message}    the error's own words
//   {id, type: "end", how: "error", message}         it could not be run
// Stop is the page's alone: it terminates the worker, which ends any
// program at once, and starts the next worker.
//
// Gives: lessonPage.ProgramRunner. Takes: lessonPage.runWasiProgram
// (wasi.js), its text, as the first worker starts. All else stays in the
// block below.
"use strict";

{
    // The worker's side. Only the text of this function goes to the worker, so
    // it may use nothing from this file but runWasiProgram.
    function runnerWorker(scope) {
        class LimitReached {}

        scope.onmessage = ({ data: { id, module, args, input, limits } }) => {
            const post = (message) => scope.postMessage({ id, ...message });
            const decoders = { 1: new TextDecoder(), 2: new TextDecoder() };
            let chunks = [];
            let bytes = 0;
            let lines = 0;

            const flush = () => {
                if (chunks.length > 0) post({ type: "output", chunks });
                chunks = [];
            };
            const add = (fd, text) => {
                if (text === "") return;
                const last = chunks[chunks.length - 1];
                if (last && last[0] === fd) last[1] += text;
                else chunks.push([fd, text]);
            };
            // Lets output through up to the limit, at its byte or after its last
            // line; the write that goes past it ends the program. Each write goes
            // to the page at once: a program may write a line and then loop, and
            // no timer runs in this worker while it does.
            const write = (fd, data) => {
                let end = lines < limits.lines ? Math.min(data.length, limits.bytes - bytes) : 0;
                for (let i = 0; i < end; i++) {
                    if (data[i] === 10 && ++lines === limits.lines) end = i + 1;
                }
                add(fd, decoders[fd].decode(data.subarray(0, end), { stream: end === data.length }));
                bytes += end;
                if (end < data.length) {
                    flush();
                    throw new LimitReached();
                }
                flush();
            };
            const setTitle = (text) => {
                flush();
                post({ type: "title", text });
            };
            const readWithoutInput = () => {
                flush();
                post({ type: "no-input" });
            };

            try {
                const status = runWasiProgram(module, { args, input, write, setTitle, readWithoutInput });
                flush();
                post({ type: "end", how: "exit", status });
            } catch (error) {
                flush();
                if (error instanceof LimitReached) post({ type: "end", how: "limit" });
                else if (error instanceof WebAssembly.RuntimeError || error instanceof RangeError)
                    post({ type: "end", how: "trap", name: error.name, message: error.message });
                else post({ type: "end", how: "error", message: String(error.message || error) });
            }
        };
    }

    // The page's side: one program at a time, in a worker kept ready for it.
    class ProgramRunner {
        // `listener(message)` gets the worker's messages for the current run,
        // and {id, type: "end", how: "stopped"} when Stop ended it.
        constructor(listener, limits = { bytes: 1 << 20, lines: 5000 }) {
            this.listener = listener;
            this.limits = limits;
            this.nextId = 1;
            this.current = null;
            this.failure = null;
            this.worker = this.startWorker();
        }

        startWorker() {
            if (!ProgramRunner.workerUrl) {
                const source = `${self.lessonPage.runWasiProgram}\n${runnerWorker}\nrunnerWorker(self);\n`;
                ProgramRunner.workerUrl = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
            }
            const worker = new Worker(ProgramRunner.workerUrl);
            worker.onmessage = ({ data }) => this.receive(data);
            // A worker that cannot start (a CSP without worker-src blob:, say)
            // ends the run it was given, or the next one, with why.
            worker.onerror = (event) => {
                event.preventDefault();
                this.failure = event.message || "the page could not start its worker";
                this.receive({ id: this.current, type: "end", how: "error", message: this.failure });
            };
            return worker;
        }

        // Starts `module` with `args` and `input`, its standard input's bytes; a
        // program still running is stopped first.
        run(module, args, input = new Uint8Array()) {
            if (this.current !== null) this.stop();
            this.current = this.nextId++;
            if (this.failure) {
                this.receive({ id: this.current, type: "end", how: "error", message: this.failure });
            } else {
                this.worker.postMessage({ id: this.current, module, args, input, limits: this.limits });
            }
            return this.current;
        }

        stop() {
            if (this.current === null) return;
            const id = this.current;
            this.current = null;
            this.worker.terminate();
            this.failure = null;
            this.worker = this.startWorker();
            this.listener({ id, type: "end", how: "stopped" });
        }

        receive(message) {
            // Late messages of a stopped run, or an error with no run, go nowhere.
            if (this.current === null || message.id !== this.current) return;
            if (message.type === "end") this.current = null;
            this.listener(message);
        }
    }

    (self.lessonPage ??= {}).ProgramRunner = ProgramRunner;
}
