// ESLint for the page's JavaScript (scripts/check-web-style runs it): the
// recommended rules, and a few picked for this code. Layout is Prettier's
// (.prettierrc.json), so no rule here is about layout.
import js from "@eslint/js";
import globals from "globals";

const picked = {
    eqeqeq: "error",
    "no-var": "error",
    "prefer-const": "error",
    "no-implied-eval": "error",
    "no-new-func": "error",
    "no-eval": "error",
    "no-unused-vars": ["error", {args: "after-used", caughtErrors: "none"}],
    "no-console": "off",
    strict: ["error", "global"],
};

export default [
    {
        files: ["**/*.js", "**/*.mjs"],
        ...js.configs.recommended,
        languageOptions: {ecmaVersion: 2022, sourceType: "module", globals: {...globals.browser}},
        rules: {...js.configs.recommended.rules, ...picked, strict: "off"},
    },
    // The service worker: a classic script in a worker's scope, filled in by the build.
    {
        files: ["web/service-worker.js"],
        languageOptions: {sourceType: "script", globals: {...globals.serviceworker}},
        rules: {strict: ["error", "global"]},
    },
    // The backend's emscripten libraries: classic scripts the emscripten compiler
    // runs, whose functions then live in the generated loader beside these names.
    {
        files: ["src/platform/browser/*.js"],
        languageOptions: {
            sourceType: "script",
            globals: {
                ...globals.browser,
                mergeInto: "readonly",
                LibraryManager: "readonly",
                Module: "writable",
                Asyncify: "readonly",
                HEAP32: "readonly",
                HEAPF32: "readonly",
                HEAPF64: "readonly",
                HEAPU8: "readonly",
                v3Backend: "readonly",
                v3Sound: "readonly",
                v3StartMusic: "readonly",
                FS: "readonly",
                UTF8ToString: "readonly",
            },
        },
        rules: {strict: ["error", "global"]},
    },
    // The tests run in node; what they hand the page runs there.
    {
        files: ["tests/web/**/*.mjs"],
        languageOptions: {globals: {...globals.node, ...globals.browser, Module: "readonly"}},
    },
    {ignores: ["**/node_modules/**", "build*/**"]},
];
