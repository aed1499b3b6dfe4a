// ESLint's configuration: its recommended rules on every JavaScript file of
// the tree, each file in the environment where it runs, named below. The
// analysis workflow runs ESLint from the top of the tree with a copy of this
// file beside the packages that npm installed (lint/lint.py), so the file
// names here are the tree's own.
import comments from "@eslint-community/eslint-plugin-eslint-comments";
import js from "@eslint/js";
import globals from "globals";

// The page's classic scripts, in the order web/index.html.in loads them
// (web/teacher.html.in loads compiler/files.js and lesson.js alone), each
// with the globals of where it runs. They share one global scope, and one
// name in it, the page's namespace lessonPage, which each reaches as
// self.lessonPage: each says at its top what it gives it and takes from it,
// and declares nothing else at its top level (no-implicit-globals), where
// every other script would share it. wasi.js's function runs in a worker too,
// where runner.js sends its text: there it declares runWasiProgram, which
// runner.js's own function for the worker calls. The build writes two more,
// lesson-programs.js (web/page_programs.py) and compiler/files.js
// (web/compiler/Prepare.cmake), which give lessonPage.programs and
// lessonPage.compilerFiles in the same way; they are not files of the tree.
const pageScripts = {
    "web/wasi.js": globals.worker,
    "web/runner.js": { ...globals.browser, runWasiProgram: "readonly" },
    "web/compiler/client.js": globals.browser,
    "web/lesson.js": globals.browser,
};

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
    ...Object.entries(pageScripts).map(([script, environment]) => ({
        files: [script],
        languageOptions: { sourceType: "script", globals: environment },
        rules: {
            "lesson/environment-named": "off",
            "no-implicit-globals": ["error", { lexicalBindings: true }],
        },
    })),
    {
        // The page's compiler, a module worker of its own
        // (web/compiler/client.js starts it), which shares nothing with the
        // page's scripts.
        files: ["web/compiler/worker.js"],
        languageOptions: { sourceType: "module", globals: globals.worker },
        rules: { "lesson/environment-named": "off" },
    },
    {
        // The page's code editor, a module that the build bundles with its
        // packages into one classic script, lesson-editor.js
        // (web/editor/bundle.mjs), which the page loads.
        files: ["web/editor/editor.js"],
        languageOptions: { sourceType: "module", globals: globals.browser },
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
