// The page's side of its compiler, which works in a worker of its own
// (worker.js, beside this file), apart from the one that runs programs, so
// that Stop leaves the 100 MB it has fetched and compiled where they are.
//
// Gives: lessonPage.LearnerCompiler and lessonPage.CompilerMessages.
// Takes: lessonPage.compilerFiles (files.js, beside this file: what there is
// of the compiler, null where this copy of the page has none), when asked.
// All else stays in the block below.
"use strict";

{
    class LearnerCompiler {
        // `listener(message)` gets the worker's messages (see worker.js),
        // and {id, type: "failed", error} where the worker cannot start.
        constructor(listener) {
            this.listener = listener;
            this.worker = null;
            this.nextId = 1;
            this.current = null;
        }

        // Why this page cannot build, as the name of its words for it, or null.
        static unavailable() {
            if (!self.lessonPage.compilerFiles) {
                return "NO_COMPILER";
            }
            if (location.protocol === "file:") {
                return "BUILD_NEEDS_A_WEB_ADDRESS";
            }
            return null;
        }

        // Builds `source` as main.cpp; returns the Build's id.
        build(source) {
            if (this.worker === null) {
                this.worker = new Worker("compiler/worker.js", { type: "module" });
                this.worker.onmessage = ({ data }) => {
                    if (data.type === "built" || data.type === "failed") {
                        this.current = null;
                    }
                    this.listener(data);
                };
                this.worker.onerror = (event) => {
                    event.preventDefault();
                    const id = this.current;
                    this.stop();
                    this.listener({ id, type: "failed",
                                    error: event.message || "the compiler's worker did not start" });
                };
            }
            this.current = this.nextId++;
            // The assets' bytes, whose fetch the worker counts; the package counts its own.
            const assetBytes = self.lessonPage.compilerFiles.files
                .filter((file) => !file.path.startsWith("yowasp-clang/"))
                .reduce((sum, file) => sum + file.bytes, 0);
            this.worker.postMessage({ id: this.current, source, assetBytes });
            return this.current;
        }

        // Ends a Build at once, with the compiler; the next Build starts it
        // again, from the browser's cache where it keeps the files.
        stop() {
            if (this.worker !== null) {
                this.worker.terminate();
            }
            this.worker = null;
            this.current = null;
        }
    }

    // Each warning or error that the compiler wrote of main.cpp, as
    // {line, column, severity, text}, from its messages as they come: an
    // error in a header that main.cpp includes at the line of its #include,
    // and the linker's error of a symbol that nothing defines, {line: null,
    // severity: "error", text, symbol}, at no line.
    class CompilerMessages {
        constructor(onMessage) {
            this.onMessage = onMessage;
            this.rest = "";
            this.includedAt = null;
        }

        add(text) {
            const lines = (this.rest + text).split("\n");
            this.rest = lines.pop();
            for (const line of lines) {
                const including = /^In file included from main\.cpp:(\d+):$/.exec(line);
                const found = /^(.+?):(\d+):(\d+): (fatal error|error|warning): (.*)$/.exec(line);
                const undefinedSymbol = /^wasm-ld: error: .*: undefined symbol: (.*)$/.exec(line);
                if (including !== null) {
                    this.includedAt = Number(including[1]);
                } else if (found !== null) {
                    const [, file, number, column, severity, message] = found;
                    if (file === "main.cpp") {
                        this.onMessage({ line: Number(number), column: Number(column), severity, text: message });
                    } else if (this.includedAt !== null) {
                        this.onMessage({ line: this.includedAt, column: 1, severity, text: message });
                    }
                    this.includedAt = null;
                } else if (undefinedSymbol !== null) {
                    this.onMessage({ line: null, severity: "error", text: line, symbol: undefinedSymbol[1] });
                }
            }
        }
    }

    (self.lessonPage ??= {}).LearnerCompiler = LearnerCompiler;
    self.lessonPage.CompilerMessages = CompilerMessages;
}
