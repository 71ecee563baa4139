// The page's event types (v3Backend.eventType in the backend's emscripten
// library) against the C++ enum that reads them (WebEventType in
// web_backend.cpp): the same names, the same numbers, in node.
//   node --test tests/web/event_types_test.mjs
import assert from "node:assert/strict";
import fs from "node:fs";
import test from "node:test";
import vm from "node:vm";

const folder = new URL("../../src/platform/browser/", import.meta.url);

// The library's table, as the emscripten compiler sees it: the script run
// with a mergeInto that keeps what it is given.
function libraryEventTypes() {
    const library = {};
    vm.runInNewContext(fs.readFileSync(new URL("web_backend.js", folder), "utf8"), {
        mergeInto: (target, members) => Object.assign(target, members),
        LibraryManager: {library},
    });
    // A plain object of this realm, to compare with one.
    return {...library.$v3Backend.eventType};
}

// The enum's kWebName = number entries, named as the library names them (kWebKeyDown: keyDown).
function cppEventTypes() {
    const source = fs.readFileSync(new URL("web_backend.cpp", folder), "utf8");
    const body = /enum WebEventType\s*\{([^}]*)\}/.exec(source);
    assert.ok(body, "web_backend.cpp declares enum WebEventType");
    const types = {};
    for (const entry of body[1].split(",").map((e) => e.trim())) {
        if (!entry) continue;
        const match = /^kWeb(\w)(\w*)\s*=\s*(\d+)$/.exec(entry);
        assert.ok(match, `every entry has its number written out (${entry})`);
        types[match[1].toLowerCase() + match[2]] = Number(match[3]);
    }
    return types;
}

test("the library's event types are the C++ enum's, name for name and number for number", () => {
    const library = libraryEventTypes();
    assert.ok(Object.keys(library).length > 0, "the library names its event types");
    assert.deepEqual(library, cppEventTypes());
    assert.equal(new Set(Object.values(library)).size, Object.keys(library).length, "no two types share a number");
});
