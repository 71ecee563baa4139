// The site's large files, the game's modules and its data, lie on the
// server packed with gzip (NAME.gz, web/pack_file.cmake): the modules at
// under 40% of their size to fetch and to keep offline, from any server,
// whether or not it compresses what it sends. This fetches one and unpacks
// it with the browser's DecompressionStream, or in script (gunzip.js) where
// the browser lacks it. A server that sends NAME.gz with Content-Encoding: gzip
// has the browser unpack it on the way: such bytes come as they are.
import {gunzip} from "./gunzip.js";

const isGzip = (bytes) => bytes.length >= 2 && bytes[0] === 0x1f && bytes[1] === 0x8b;

// The body of response, calling onProgress(bytes so far, all bytes) as it
// comes when the server says how many.
async function readBody(response, onProgress) {
    const total = Number(response.headers.get("Content-Length")) || 0;
    if (!response.body || !total) return new Uint8Array(await response.arrayBuffer());
    const parts = [];
    let received = 0;
    const reader = response.body.getReader();
    for (;;) {
        const {done, value} = await reader.read();
        if (done) break;
        parts.push(value);
        received += value.length;
        onProgress(Math.min(received, total), total);
    }
    const bytes = new Uint8Array(received);
    let at = 0;
    for (const part of parts) {
        bytes.set(part, at);
        at += part.length;
    }
    return bytes;
}

async function unpack(bytes) {
    if (typeof DecompressionStream !== "function") return gunzip(bytes);
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The bytes of the site's file name, fetched as name.gz and unpacked;
// onProgress(bytes so far, all bytes) as the packed file comes in. Throws an
// Error whose message says which file could not be had.
export async function fetchPacked(name, onProgress = () => {}) {
    const packed = name + ".gz";
    let bytes;
    try {
        const response = await fetch(packed);
        if (!response.ok) throw new Error("HTTP " + response.status);
        bytes = await readBody(response, onProgress);
    } catch {
        throw new Error("Could not load " + packed + " from the server.");
    }
    if (!isGzip(bytes)) return bytes;
    try {
        return await unpack(bytes);
    } catch {
        throw new Error(packed + " from the server is damaged; reloading the page may help.");
    }
}
