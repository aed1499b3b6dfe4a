// Makes, with the page's own compiler run under node, what every Build on
// the page would otherwise spend seconds on again:
//   lesson.pch             <iostream> and the platform headers, precompiled
//   console_title_wasi.o   the platform layer, compiled
//   output_status.o
// A precompiled header serves only the compiler and the flags that made it,
// so these are made again whenever the package or flags.json changes.
//
//   node make-assets.mjs BUNDLE FLAGS PLATFORM OUT
// BUNDLE is the package's gen/bundle.js, FLAGS flags.json, PLATFORM the
// folder of the platform layer's files, OUT the folder to write into.
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [bundle, flagsFile, platformDir, out] = process.argv.slice(2);
if (out === undefined) {
    console.error("usage: node make-assets.mjs BUNDLE FLAGS PLATFORM OUT");
    process.exit(2);
}
const { runClang } = await import(pathToFileURL(path.resolve(bundle)));
const flags = JSON.parse(fs.readFileSync(flagsFile, "utf8"));

const platformFile = (name) => fs.readFileSync(path.join(platformDir, name));
const platform = {};
for (const name of ["console_title.hpp", "output_status.hpp", "console_title_wasi.cpp", "output_status.cpp"]) {
    platform[name] = platformFile(name);
}
// The compiler's messages go to standard error; its fetch is from files.
const options = { stderr: (bytes) => bytes && process.stderr.write(bytes), fetchProgress: () => {} };

// Each output is checked for: a compiler that wrote nothing must not pass.
function write(files, name, as = name) {
    const bytes = files[name];
    if (!(bytes instanceof Uint8Array) || bytes.length === 0) {
        throw new Error(`the compiler made no ${name}`);
    }
    fs.writeFileSync(path.join(out, as), bytes);
}

try {
    fs.mkdirSync(out, { recursive: true });
    await runClang(null, {}, options); // fetches the compiler, quietly
    const objects = await runClang(["clang++", ...flags.compile, "-c", "platform/console_title_wasi.cpp",
                                    "platform/output_status.cpp"], { platform }, options);
    write(objects, "console_title_wasi.o");
    write(objects, "output_status.o");
    const header = await runClang(["clang++", ...flags.compile, "-x", "c++-header", "lesson.hpp", "-o", "lesson.pch"],
                                  { "lesson.hpp": flags.prefix_header, platform }, options);
    write(header, "lesson.pch");
} catch (error) {
    console.error(`make-assets.mjs: ${error.message || error}`);
    process.exit(1);
}
