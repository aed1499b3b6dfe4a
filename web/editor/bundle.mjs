// Bundles the page's code editor, editor.js, with the packages that npm
// installed for it (package.json, beside this file) into one classic script
// for the page, and gathers the license text of each package the bundle
// holds:
//
//   node bundle.mjs ENTRY OUT
//
// run in the folder where npm installed the packages. OUT gets
// lesson-editor.js and LICENSES/editor.txt. The script is checked to be a
// classic one (no import or export left) that gives lessonPage.codeEditor,
// and every package in it to be under the MIT License, with its text.
import fs from "node:fs";
import path from "node:path";
import vm from "node:vm";
import * as esbuild from "esbuild";

const [entry, out] = process.argv.slice(2);
if (out === undefined) {
    console.error("usage: node bundle.mjs ENTRY OUT");
    process.exit(2);
}

function fail(message) {
    console.error(`bundle.mjs: ${message}`);
    process.exit(1);
}

const result = await esbuild.build({
    entryPoints: [entry],
    bundle: true,
    format: "iife",
    minify: true,
    // What Debian 12's Chromium and Firefox ESR run, and older browsers too.
    target: "es2020",
    legalComments: "none",
    metafile: true,
    write: false,
    logLevel: "warning",
}).catch((error) => fail(error.message));

const script = result.outputFiles[0].text;
try {
    new vm.Script(script, { filename: "lesson-editor.js" });
} catch (error) {
    fail(`the bundle is not a classic script: ${error.message}`);
}
if (!script.includes("codeEditor")) {
    fail("the bundle does not give lessonPage.codeEditor");
}

// Each package whose files the bundle holds, by the folder npm put it in.
const packages = new Set();
for (const input of Object.keys(result.metafile.inputs)) {
    const found = /(?:^|\/)node_modules\/((?:@[^/]+\/)?[^/]+)\//.exec(input);
    if (found !== null) {
        packages.add(found[1]);
    }
}
if (packages.size === 0) {
    fail("the bundle holds no package");
}
const licenses = [];
for (const name of [...packages].sort()) {
    const folder = path.join("node_modules", name);
    const { version, license } = JSON.parse(fs.readFileSync(path.join(folder, "package.json"), "utf8"));
    if (license !== "MIT") {
        fail(`${name} ${version} is under ${license}, not the MIT License that NOTICES.txt names`);
    }
    const text = fs.readdirSync(folder).find((file) => /^LICEN[CS]E(\.md|\.txt)?$/i.test(file));
    if (text === undefined) {
        fail(`${name} ${version} carries no license text`);
    }
    licenses.push(`${name} ${version}\n\n${fs.readFileSync(path.join(folder, text), "utf8").trim()}\n`);
}

fs.mkdirSync(path.join(out, "LICENSES"), { recursive: true });
fs.writeFileSync(path.join(out, "lesson-editor.js"), script);
fs.writeFileSync(path.join(out, "LICENSES", "editor.txt"),
                 "The packages that lesson-editor.js holds, each under the MIT License:\n\n"
                 + licenses.join("\n\n"));
console.log(`lesson-editor.js: ${script.length} bytes, ${packages.size} packages`);
