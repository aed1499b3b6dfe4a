// The learner's code editor: CodeMirror 6 with line numbers, C++
// highlighting and the compiler's diagnostics at their line and column, in
// place of a section's <textarea>. esbuild bundles this module with its
// packages into one classic script, lesson-editor.js (bundle.mjs, beside
// this file), which lesson.js loads when a learner first opens an editor:
// a classic script, since a page opened from file:// runs no module.
//
// The page's Content Security Policy refuses the <style> element that
// CodeMirror puts in a document; inside a shadow root CodeMirror adopts a
// constructed style sheet instead, which the policy does not govern. So each
// editor lives in a shadow root of its own, and takes its colours from
// lesson.css's custom properties, which reach into it.
//
// Tab is the browser's: it moves the keyboard on, out of the editor
// (CodeMirror's indentWithTab is left out), and Enter indents the new line.
//
// Gives: lessonPage.codeEditor, {attach}. Takes: nothing.

import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { cpp } from "@codemirror/lang-cpp";
import { bracketMatching, HighlightStyle, indentOnInput, indentUnit, syntaxHighlighting } from "@codemirror/language";
import { lintGutter, lintKeymap, setDiagnostics } from "@codemirror/lint";
import { Compartment, EditorState, StateEffect, StateField, Transaction } from "@codemirror/state";
import {
    Decoration, drawSelection, EditorView, highlightActiveLine, highlightActiveLineGutter, keymap, lineNumbers,
} from "@codemirror/view";
import { tags } from "@lezer/highlight";

// The colours of the code, as lesson.css names them for each colour scheme.
const codeColours = HighlightStyle.define([
    { tag: [tags.keyword, tags.controlKeyword, tags.modifier, tags.operatorKeyword], color: "var(--code-keyword)" },
    { tag: [tags.typeName, tags.standard(tags.typeName)], color: "var(--code-type)" },
    { tag: [tags.string, tags.character], color: "var(--code-string)" },
    { tag: [tags.number, tags.bool], color: "var(--code-number)" },
    { tag: [tags.comment, tags.lineComment, tags.blockComment], color: "var(--code-comment)", fontStyle: "italic" },
    { tag: [tags.processingInstruction, tags.macroName], color: "var(--code-keyword)" },
    { tag: [tags.logicOperator, tags.operator], fontWeight: "bold" },
]);

const frame = EditorView.theme({
    "&": {
        height: "24rem",
        color: "var(--text)",
        backgroundColor: "var(--page)",
        border: "1px solid var(--line)",
        fontSize: "0.92em",
    },
    "&.cm-focused": { outline: "3px solid var(--accent)", outlineOffset: "2px" },
    ".cm-scroller": { overflow: "auto", fontFamily: 'ui-monospace, "DejaVu Sans Mono", monospace', lineHeight: "1.45" },
    ".cm-content": { caretColor: "var(--text)" },
    ".cm-cursor, .cm-dropCursor": { borderLeftColor: "var(--text)" },
    ".cm-gutters": { color: "var(--muted)", backgroundColor: "var(--panel)", borderRight: "1px solid var(--line)" },
    ".cm-activeLine": { backgroundColor: "var(--code-active-line)" },
    ".cm-activeLineGutter": { color: "var(--text)", backgroundColor: "var(--code-active-line)" },
    "&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground": {
        backgroundColor: "var(--code-selection)",
    },
});

// Ranges that the page marks with a class and a title of its own (the
// steps of an evaluation, say), kept where they are as the code changes.
const addMark = StateEffect.define();
const removeMark = StateEffect.define();
const marks = StateField.define({
    create: () => Decoration.none,
    update(value, transaction) {
        let decorations = value.map(transaction.changes);
        for (const effect of transaction.effects) {
            if (effect.is(addMark)) {
                decorations = decorations.update({ add: [effect.value] });
            } else if (effect.is(removeMark)) {
                decorations = decorations.update({ filter: (from, to, mark) => !effect.value(mark) });
            }
        }
        return decorations;
    },
    provide: (field) => EditorView.decorations.from(field),
});

const dark = matchMedia("(prefers-color-scheme: dark)");

// An editor of `textarea`'s code, named `label` to a screen reader, shown
// in its place: the textarea stays, hidden, and holds what the editor
// holds, so that what reads it (the page's storage, Build) reads on. Each
// change the learner makes reaches it as an "input" event, as typing would;
// a change through setText() does not.
function attach(textarea, label) {
    const host = document.createElement("div");
    host.className = "code-editor-host";
    textarea.after(host);
    textarea.hidden = true;
    const root = host.attachShadow({ mode: "open" });
    const scheme = new Compartment();
    const view = new EditorView({
        root,
        parent: root,
        state: EditorState.create({
            doc: textarea.value,
            extensions: [
                lineNumbers(), highlightActiveLineGutter(), highlightActiveLine(), history(), drawSelection(),
                indentOnInput(), bracketMatching(), cpp(), syntaxHighlighting(codeColours), lintGutter(), marks,
                indentUnit.of("    "), EditorState.tabSize.of(4), frame,
                keymap.of([...defaultKeymap, ...historyKeymap, ...lintKeymap]),
                scheme.of(EditorView.darkTheme.of(dark.matches)),
                // tabindex: a place of the keyboard's, as an editable element
                // is, said so that checkers see its scrolling box reachable.
                EditorView.contentAttributes.of({ "aria-label": label, tabindex: "0",
                    spellcheck: "false", autocorrect: "off", autocapitalize: "off" }),
                EditorView.updateListener.of((update) => {
                    if (!update.docChanged) {
                        return;
                    }
                    textarea.value = update.state.doc.toString();
                    if (update.transactions.some((transaction) => transaction.annotation(Transaction.userEvent))) {
                        textarea.dispatchEvent(new Event("input", { bubbles: true }));
                    }
                }),
            ],
        }),
    });
    dark.addEventListener("change", () => view.dispatch({
        effects: scheme.reconfigure(EditorView.darkTheme.of(dark.matches)) }));

    // A place in the code, {line, column} counted from 1, as an offset in it;
    // past a line's end, or the code's, its end.
    const offset = ({ line, column = 1 }) => {
        const doc = view.state.doc;
        const at = doc.line(Math.max(1, Math.min(line, doc.lines)));
        return Math.min(at.from + Math.max(0, column - 1), at.to);
    };

    return {
        element: host,
        text: () => view.state.doc.toString(),
        setText(text) {
            view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
        },
        focus: () => view.focus(),
        // The caret to `line` at `column`, that line brought into view, and the
        // keyboard to the editor.
        showLine(line, column = 1) {
            const at = offset({ line, column });
            view.dispatch({ selection: { anchor: at }, effects: EditorView.scrollIntoView(at, { y: "center" }) });
            view.focus();
        },
        // The compiler's diagnostics, each {line, column, severity, message}
        // (severity "error" or "warning"), marked from their column to their
        // line's end; none takes the marks away.
        markDiagnostics(diagnostics) {
            view.dispatch(setDiagnostics(view.state, diagnostics.map(({ line, column, severity, message }) => {
                const from = offset({ line, column });
                return { from, to: view.state.doc.lineAt(from).to, severity, message };
            })));
        },
        // Marks the code from `from` to `to` ({line, column} each) with the
        // class `className` and the title `title`; gives back what takes the
        // mark away again.
        markRange(from, to, { className, title = "" }) {
            const mark = Decoration.mark({ class: className, attributes: title ? { title } : {} })
                .range(offset(from), Math.max(offset(from), offset(to)));
            view.dispatch({ effects: addMark.of(mark) });
            return { remove: () => view.dispatch({ effects: removeMark.of((other) => other === mark.value) }) };
        },
        clearMarks() {
            view.dispatch({ effects: removeMark.of(() => true) });
        },
    };
}

(self.lessonPage ??= {}).codeEditor = { attach };
