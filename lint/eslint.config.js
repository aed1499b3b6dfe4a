// ESLint's configuration: its recommended rules on every JavaScript file of
// the tree, each file in the environment where it runs, named below. The
// analysis workflow runs ESLint from the top of the tree with a copy of this
// file beside the packages that npm installed (lint/lint.py), so the file
// names here are the tree's own.
import comments from "@eslint-community/eslint-plugin-eslint-comments";
import js from "@eslint/js";
import globals from "globals";

// The page's classic scripts share one global scope (web/index.html.in
// loads them in this order): what each gives the others, which the others
// may read and which it need not use itself. wasi.js's function runs in a
// worker too, where runner.js sends its text.
const pageScripts = {
    "web/wasi.js": ["runWasiProgram"],
    "web/runner.js": ["ProgramRunner", "trapKind"],
    "web/compiler.js": ["LearnerCompiler", "CompilerMessages"],
    "web/lesson.js": [],
};
// And what the build writes for the page: lesson-programs.js
// (web/page_programs.py) and lesson-compiler.js (web/Compiler.cmake).
const madeByTheBuild = ["lessonPrograms", "lessonCompiler"];

// The one rule of our own: a file whose environment is named nowhere here
// is reported, rather than linted as though it ran anywhere.
const environmentNamed = {
    meta: {
        type: "problem",
        schema: [],
        messages: {
            unnamed: "This file's environment is named nowhere in lint/eslint.config.js: add it there (a page's classic script, a worker, node)",
        },
    },
    create(context) {
        return { Program: (node) => context.report({ node, messageId: "unnamed" }) };
    },
};

const shared = (script) =>
    Object.fromEntries(
        Object.entries(pageScripts)
            .filter(([other]) => other !== script)
            .flatMap(([, names]) => names)
            .concat(madeByTheBuild)
            .map((name) => [name, "readonly"]),
    );

export default [
    js.configs.recommended,
    {
        plugins: { comments, lesson: { rules: { "environment-named": environmentNamed } } },
        linterOptions: { reportUnusedDisableDirectives: "error" },
        rules: {
            // Each directive that turns a rule off says why, after "--".
            "comments/require-description": "error",
            "comments/no-unlimited-disable": "error",
            "lesson/environment-named": "error",
        },
    },
    ...Object.entries(pageScripts).map(([script, names]) => ({
        files: [script],
        languageOptions: {
            sourceType: "script",
            globals: {
                ...(script === "web/wasi.js" ? globals.worker : globals.browser),
                ...shared(script),
            },
        },
        rules: {
            "lesson/environment-named": "off",
            "no-unused-vars": names.length === 0 ? "error"
                : ["error", { varsIgnorePattern: `^(${names.join("|")})$` }],
        },
    })),
    {
        // The page's compiler, a module worker of its own (web/compiler.js
        // starts it).
        files: ["web/compile-worker.js"],
        languageOptions: { sourceType: "module", globals: globals.worker },
        rules: { "lesson/environment-named": "off" },
    },
    {
        // Node's modules: what the build runs under node.
        files: ["**/*.mjs"],
        languageOptions: { sourceType: "module", globals: globals.node },
        rules: { "lesson/environment-named": "off" },
    },
    {
        // This file itself.
        files: ["lint/eslint.config.js"],
        languageOptions: { sourceType: "module", globals: globals.node },
        rules: { "lesson/environment-named": "off" },
    },
];
