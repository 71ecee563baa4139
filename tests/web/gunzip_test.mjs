// The page's own gzip unpacker (web/gunzip.js) on its own, in node: it gives
// back to the byte what node's zlib packed, in every kind of block, and
// throws on data that is cut short or damaged instead of giving wrong bytes.
//   node --test tests/web/gunzip_test.mjs
import assert from "node:assert/strict";
import fs from "node:fs";
import test from "node:test";
import zlib from "node:zlib";
import {gunzip} from "../../web/gunzip.js";

// Bytes from a small generator: the same each run.
function noise(length, seed) {
    const out = new Uint8Array(length);
    let state = seed;
    for (let i = 0; i < length; ++i) {
        state = (state * 1103515245 + 12345) % 2147483648;
        out[i] = state >> 16;
    }
    return out;
}

const text = new TextEncoder().encode("Vantora3 ".repeat(5000) + "the end");
// A script of the page: varied text, packed with dynamic codes.
const script = fs.readFileSync(new URL("../../web/gunzip.js", import.meta.url));

const cases = [
    ["nothing", new Uint8Array(0), {}],
    ["one byte", new Uint8Array([42]), {}],
    ["noise (stored blocks)", noise(200000, 7), {level: 9}],
    ["text at level 0 (stored blocks only)", text, {level: 0}],
    ["text at level 1", text, {level: 1}],
    ["text at level 9 (long matches that overlap)", text, {level: 9}],
    [
        "short text (fixed codes)",
        new TextEncoder().encode("abcabcabcabcabc"),
        {level: 9, strategy: zlib.constants.Z_FIXED},
    ],
    ["script (dynamic codes)", script, {level: 9}],
    ["runs of one byte", new Uint8Array(70000).fill(255), {level: 6, strategy: zlib.constants.Z_RLE}],
    ["noise and text in small blocks", Buffer.concat([noise(5000, 3), text, noise(5000, 4)]), {level: 9, memLevel: 1}],
];

test("gzip data from zlib comes back to the byte", () => {
    for (const [name, bytes, options] of cases) {
        const packed = zlib.gzipSync(bytes, options);
        assert.deepEqual(Buffer.from(gunzip(new Uint8Array(packed))), Buffer.from(bytes), name);
    }
});

test("a stored block right after a coded one starts where the coded one ended", () => {
    // A sync flush ends the coded blocks with an empty stored one; a
    // stored block of noise ends the stream. Runs of one byte make codes of
    // a bit or two, the end of the block's among them: the unpacker has
    // then read whole bytes ahead when the stored block starts.
    for (const [what, head, options] of [
        ["text", text, {level: 9}],
        ["runs of one byte", new Uint8Array(70000).fill(255), {level: 1}],
    ]) {
        const coded = zlib.deflateRawSync(head, {...options, finishFlush: zlib.constants.Z_SYNC_FLUSH});
        const tail = noise(3000, 9);
        const n = tail.length;
        const stored = Buffer.concat([Buffer.from([1, n & 255, n >> 8, ~n & 255, (~n >> 8) & 255]), tail]);
        const whole = Buffer.concat([head, tail]);
        const trailer = Buffer.alloc(8);
        trailer.writeUInt32LE(zlib.crc32(whole), 0);
        trailer.writeUInt32LE(whole.length, 4);
        const header = Buffer.from([0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3]);
        const packed = Buffer.concat([header, coded, stored, trailer]);
        assert.deepEqual(Buffer.from(gunzip(new Uint8Array(packed))), whole, what);
    }
});

test("a header with a name, a comment, extra fields and its own check is read past", () => {
    const packed = zlib.gzipSync(text, {level: 9});
    const body = packed.subarray(10);
    const extra = Buffer.from([4, 0, 1, 2, 3, 4]);
    const header = Buffer.from([0x1f, 0x8b, 8, 4 | 8 | 16 | 2, 0, 0, 0, 0, 0, 3]);
    const withAll = Buffer.concat([header, extra, Buffer.from("name.wasm\0a comment\0"), Buffer.from([0, 0]), body]);
    assert.deepEqual(Buffer.from(gunzip(new Uint8Array(withAll))), Buffer.from(text));
});

test("data cut short, damaged or not gzip at all throws", () => {
    const packed = new Uint8Array(zlib.gzipSync(text, {level: 9}));
    const flipped = (at) => {
        const copy = packed.slice();
        copy[at] ^= 0x10;
        return copy;
    };
    const damaged = [
        ["cut in the middle", packed.subarray(0, packed.length >> 1)],
        ["without its last byte", packed.subarray(0, packed.length - 1)],
        ["a bit changed in the data", flipped(packed.length >> 1)],
        ["a bit changed in the CRC", flipped(packed.length - 6)],
        ["a bit changed in the length", flipped(packed.length - 3)],
        ["a WebAssembly module, not gzip", new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0])],
        ["nothing", new Uint8Array(0)],
    ];
    for (const [name, bytes] of damaged) assert.throws(() => gunzip(bytes), /gzip data damaged/, name);
});
