// The page's bounded log (web/log.js) on its own, in node: what it keeps of
// a log longer than its bounds, and that a short one is kept to the byte.
//   node --test tests/web/bounded_log_test.mjs
import assert from "node:assert/strict";
import test from "node:test";
import {BoundedLog} from "../../web/log.js";

const encode = (text) => new TextEncoder().encode(text);
const decode = (bytes) => new TextDecoder().decode(bytes);
const note = /^\[\.\.\. (\d+) lines left out here: [^\n]*\]$/;

// Lines of varied lengths, each written in one write as the game does.
function lines(count, seed) {
    let state = seed;
    const out = [];
    for (let i = 0; i < count; ++i) {
        state = (state * 1103515245 + 12345) % 2147483648;
        out.push(`line ${i} ` + "x".repeat(state % 40));
    }
    return out;
}

test("a log within its bounds is kept whole, to the byte, and its size is what it gives", () => {
    for (const count of [0, 1, 5, 40]) {
        const log = new BoundedLog(256, 1024);
        const written = lines(count, count + 1);
        for (const line of written) log.append(encode(line + "\n"));
        const text = written.map((l) => l + "\n").join("");
        assert.equal(decode(log.bytes()), text);
        assert.equal(log.size, log.bytes().length);
    }
});

test("a longer log keeps its first and latest whole lines, and says how many it left out between them", () => {
    // [head bytes, tail bytes, lines]: the ring wrapped once, many times, by a line's width.
    for (const [head, tail, count] of [
        [64, 128, 30],
        [256, 1024, 5000],
        [100, 97, 400],
        [1, 64, 50],
    ]) {
        const log = new BoundedLog(head, tail);
        const written = lines(count, head + tail);
        for (const line of written) log.append(encode(line + "\n"));
        const kept = decode(log.bytes()).split("\n");
        assert.equal(kept.pop(), "", "the log ends with a line end");
        assert.equal(log.size, log.bytes().length);
        const at = kept.findIndex((l) => note.test(l));
        assert.ok(at >= 0, `a note in ${kept.join("|")}`);
        const first = kept.slice(0, at);
        const latest = kept.slice(at + 1);
        const left = Number(note.exec(kept[at])[1]);
        assert.deepEqual(first, written.slice(0, first.length), "the first lines, whole and in order");
        assert.deepEqual(latest, written.slice(written.length - latest.length), "the latest lines, whole and in order");
        assert.equal(first.length + left + latest.length, count, "every line kept or counted as left out");
        assert.ok(first.join("\n").length < head && latest.join("\n").length < tail, "within the bounds");
        assert.ok(latest.join("\n").length + 80 > tail, "the ring is used to within about a line");
    }
});

test("a write that fills the head exactly stays in it; one byte more goes to the ring", () => {
    // [the first write's size, whether the head keeps it]: the ring then
    // wraps, so what it took of the first write is left out.
    const headSize = 8;
    for (const [size, kept] of [
        [headSize, true],
        [headSize + 1, false],
    ]) {
        const first = "f".repeat(size - 1) + "\n";
        const log = new BoundedLog(headSize, 32);
        log.append(encode(first));
        for (const line of lines(20, 3)) log.append(encode(line + "\n"));
        const text = decode(log.bytes());
        assert.equal(text.startsWith(first), kept, `${JSON.stringify(first)} first in ${JSON.stringify(text)}`);
        assert.equal(note.test(text.split("\n")[kept ? 1 : 0]), true, "the note follows the head");
    }
});

test("a log truncated (a new run) starts again from its first line", () => {
    const log = new BoundedLog(32, 64);
    for (const line of lines(100, 7)) log.append(encode(line + "\n"));
    log.reset();
    log.append(encode("first\n"));
    log.append(encode("second\n"));
    assert.equal(decode(log.bytes()), "first\nsecond\n");
});

test("bytes from the heap's Int8Array view are stored as the same bytes", () => {
    const log = new BoundedLog(4, 8);
    const heap = new Int8Array([0x41, -4, 0x0a, -1, 0x0a, 0x42, 0x43, 0x0a]); // A, 0xFC (ü), \n ...
    log.append(heap, 0, 3);
    log.append(heap, 3, 5);
    assert.deepEqual(Array.from(log.bytes()), [0x41, 0xfc, 0x0a, 0xff, 0x0a, 0x42, 0x43, 0x0a]);
});
