// The page's compiler at work: builds a learner's main.cpp into a
// WebAssembly program with clang and lld built for WebAssembly (npm's
// @yowasp/clang, its files unchanged in yowasp-clang/ beside this file). A
// module worker of its own (client.js starts it on the first Build), so that
// the page stays free while it works and Stop, which ends the program's
// worker, leaves the compiler it has fetched where it is. It needs the page
// served over HTTP: a browser starts no module worker from file://.
//
// The compiler is fetched and compiled once, when the worker starts; every
// Build after it reuses it. Builds run one after another.
//
// Gives and takes nothing of the page's scripts (lessonPage): a module of
// its own, in a worker of its own, it has the page's messages alone.
//
// The protocol. The page posts {id, source, assetBytes}, assetBytes being
// the sizes of the assets in all (files.js lists them); the
// worker answers with the same id:
//   {id, type: "progress", done, total}   bytes of the compiler fetched so far
//   {id, type: "messages", text}          the compiler's output, as it comes
//   {id, type: "built", wasm}             the program (an ArrayBuffer)
//   {id, type: "failed", status}          the compiler's exit status: see its messages
//   {id, type: "failed", lacks}           it built, but cannot run here: lacks is
//                                         "main" (there is no main) or "threads"
//   {id, type: "failed", error}           the compiler could not be had or run
"use strict";

// What a Build links with besides main.cpp, made with the same compiler
// and flags when the page was made (make-assets.mjs).
const ASSETS = ["lesson.pch", "console_title_wasi.o", "output_status.o"];
const HEADERS = ["console_title.hpp", "output_status.hpp"];

// Each of the compiler's files is beside this one, in the page's compiler/.
const here = (file) => new URL(file, self.location.href);

async function fetched(file, onChunk = () => {}) {
    const response = await pageFetch(here(file));
    if (!response.ok) {
        throw new Error(`${here(file).pathname}: ${response.status} ${response.statusText}`);
    }
    const reader = response.body.getReader();
    const chunks = [];
    for (let read = await reader.read(); !read.done; read = await reader.read()) {
        chunks.push(read.value);
        onChunk(read.value.length);
    }
    return new Uint8Array(await new Blob(chunks).arrayBuffer());
}

// The package compiles its .wasm files as they arrive, which a browser
// allows only for a response of the type application/wasm: some static
// hosts send .wasm files as another. The bytes stay as they are.
const pageFetch = self.fetch.bind(self);
self.fetch = async (input, init) => {
    const response = await pageFetch(input, init);
    if (!response.ok) {
        throw new Error(`${new URL(response.url).pathname}: ${response.status} ${response.statusText}`);
    }
    if (!new URL(response.url).pathname.endsWith(".wasm")) {
        return response;
    }
    const headers = new Headers(response.headers);
    headers.set("Content-Type", "application/wasm");
    return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
};

// How far the fetch has got, told to the Build that waits for it.
let progressTo = null;
const progress = { package: 0, packageTotal: 0, assets: 0, assetsTotal: 0 };
function tellProgress() {
    self.postMessage({ id: progressTo, type: "progress", done: progress.package + progress.assets,
                       total: progress.packageTotal + progress.assetsTotal });
}

// Everything a Build needs, fetched once: the compiler, its flags, the
// platform layer's headers and the assets.
async function fetchCompiler() {
    const { runClang } = await import("./yowasp-clang/bundle.js");
    const flags = JSON.parse(new TextDecoder().decode(await fetched("flags.json")));
    const platform = {};
    for (const header of HEADERS) {
        platform[header] = await fetched(`platform/${header}`);
    }
    const compilerFetched = runClang(null, {}, {
        fetchProgress: ({ doneLength, totalLength }) => {
            progress.package = doneLength;
            progress.packageTotal = totalLength;
            tellProgress();
        },
    });
    // lesson.pch names the header it was made from, which must be there too.
    const files = { platform, "lesson.hpp": flags.prefix_header };
    for (const file of ASSETS) {
        files[file] = await fetched(file, (length) => {
            progress.assets += length;
            tellProgress();
        });
    }
    await compilerFetched;
    return { runClang, flags, files };
}

let compiler = null;
let queue = Promise.resolve();
self.onmessage = ({ data: { id, source, assetBytes } }) => {
    progressTo = id;
    progress.assetsTotal = assetBytes;
    if (compiler === null) {
        compiler = fetchCompiler();
    }
    queue = queue.then(() => build(id, source));
};

// The headers that lesson.pch holds, as its prefix header includes them, and
// the page's own declarations, the rest of that header (flags.json says why).
function prefixParts(prefixHeader) {
    const lines = prefixHeader.split("\n");
    const including = (line) => /^\s*#\s*include\b/.test(line);
    return { headers: lines.filter(including).map(includedHeader),
             declarations: lines.filter((line) => !including(line)).join("\n") };
}

// The header that an #include line names, as "<iostream>" or "\"x.hpp\"".
function includedHeader(line) {
    const found = /^\s*#\s*include\s*([<"][^>"]*[>"])/.exec(line);
    return found === null ? null : found[1];
}

// Whether `source` includes each of `headers` before any code of its own,
// with nothing but comments and other #include lines before them: only then
// does lesson.pch, which the compiler reads before main.cpp, build what
// main.cpp alone would.
function includesFirst(source, headers) {
    const included = new Set();
    let rest = source;
    for (;;) {
        rest = rest.replace(/^\s+/, "");
        if (rest.startsWith("//")) {
            rest = rest.replace(/^[^\n]*/, "");
        } else if (rest.startsWith("/*") && rest.includes("*/")) {
            rest = rest.slice(rest.indexOf("*/") + 2);
        } else if (includedHeader(rest) !== null) {
            included.add(includedHeader(rest));
            rest = rest.replace(/^[^\n]*/, "");
        } else {
            return headers.every((header) => included.has(header));
        }
    }
}

async function build(id, source) {
    const post = (message, transfer = []) => self.postMessage({ id, ...message }, transfer);
    const decoder = new TextDecoder();
    const messages = (bytes) => {
        if (bytes) {
            post({ type: "messages", text: decoder.decode(bytes, { stream: true }) });
        }
    };
    // The linker's trace of the symbols that flags.json's checks name, on its
    // standard output: read here, not shown.
    const traceDecoder = new TextDecoder();
    let trace = "";
    const traced = (bytes) => {
        if (bytes) {
            trace += traceDecoder.decode(bytes, { stream: true });
        }
    };
    let runClang, flags, files;
    try {
        ({ runClang, flags, files } = await compiler);
    } catch (error) {
        compiler = null; // the next Build tries again
        post({ type: "failed", error: String(error.message || error) });
        return;
    }
    const prefix = prefixParts(flags.prefix_header);
    const header = includesFirst(source, prefix.headers) ? ["-include-pch", "lesson.pch"] : ["-include", "page.hpp"];
    const args = ["clang++", ...flags.compile, ...header, ...flags.link, ...flags.checks,
                  "main.cpp", "console_title_wasi.o", "output_status.o", "-o", "main.wasm"];
    try {
        const result = await runClang(args, { ...files, "page.hpp": prefix.declarations, "main.cpp": source },
                                      { stdout: traced, stderr: messages });
        // A program's start calls its main; where it has none, the C library
        // calls __main_argc_argv in its place, which then stays undefined and
        // traps at once.
        if (/: reference to __main_argc_argv$/m.test(trace) && !/: definition of __main_argc_argv$/m.test(trace)) {
            post({ type: "failed", lacks: "main" });
        } else if (/: reference to pthread_create$/m.test(trace)) {
            post({ type: "failed", lacks: "threads" });
        } else {
            const wasm = result["main.wasm"];
            post({ type: "built", wasm: wasm.buffer }, [wasm.buffer]);
        }
    } catch (error) {
        if (typeof error.code === "number") {
            post({ type: "failed", status: error.code });
        } else {
            post({ type: "failed", error: String(error.message || error) });
        }
    }
}
