// The game's log in the page. Its file keeps the run's first lines (the
// start-up) and its most recent ones, with one line saying how many were left
// out between them, so that the page's memory stays flat however long it runs.
// Needs emscripten's FS before the game starts; the log button needs the page.
import {$} from "./dom.js";
import {download} from "./download.js";
import {showMessage} from "./message.js";

// What the page keeps of the log: the first lines up to headBytes, the latest
// up to tailBytes (some 2 minutes of play at 15 lines a frame).
export const headBytes = 64 * 1024;
export const tailBytes = 1024 * 1024;
export const logPath = "/vantora3/log/log.txt";
const newline = 10;

// A log that keeps its first headSize bytes (whole writes, from the first
// on) and its last tailSize bytes (in a ring); a line cut by the ring is left
// out with the ones before it.
export class BoundedLog {
    constructor(headSize = headBytes, tailSize = tailBytes) {
        this.head = new Uint8Array(headSize);
        this.tail = new Uint8Array(tailSize);
        this.reset();
    }

    // Empties the log (the file truncated).
    reset() {
        this.headUsed = 0;
        this.headOpen = true;
        this.tailWritten = 0; // bytes ever written to the ring
        this.droppedLines = 0; // line ends the ring has overwritten
        this.lastDropped = newline; // the last byte it overwrote
    }

    // Appends bytes[offset, offset + length) (a typed array).
    append(bytes, offset = 0, length = bytes.length - offset) {
        if (this.headOpen) {
            if (this.headUsed + length <= this.head.length) {
                this.head.set(bytes.subarray(offset, offset + length), this.headUsed);
                this.headUsed += length;
                return;
            }
            this.headOpen = false;
        }
        const ring = this.tail;
        const size = ring.length;
        while (length > 0) {
            const chunk = Math.min(length, size - (this.tailWritten % size));
            const at = this.tailWritten % size;
            // Once the ring is full it overwrites its oldest bytes.
            if (this.tailWritten >= size) {
                for (let i = at; i < at + chunk; ++i) if (ring[i] === newline) ++this.droppedLines;
                this.lastDropped = ring[at + chunk - 1];
            }
            ring.set(bytes.subarray(offset, offset + chunk), at);
            this.tailWritten += chunk;
            offset += chunk;
            length -= chunk;
        }
    }

    // The kept part of the ring (from its first whole line) and the note on
    // the lines left out; null while nothing was left out.
    #cut() {
        const ring = this.tail;
        const size = ring.length;
        if (this.tailWritten <= size) return null;
        const oldest = this.tailWritten % size;
        const ordered = [ring.subarray(oldest), ring.subarray(0, oldest)];
        let skip = 0;
        let dropped = this.droppedLines;
        if (this.lastDropped !== newline) {
            // The oldest kept bytes end a line the ring cut: left out too.
            const first = ring.indexOf(newline, oldest);
            const wrapped = first < 0 ? ring.subarray(0, oldest).indexOf(newline) : -1;
            if (first >= 0) skip = first - oldest + 1;
            else if (wrapped >= 0) skip = size - oldest + wrapped + 1;
            else skip = size;
            dropped += 1;
        }
        const joinsLine = this.headUsed > 0 && this.head[this.headUsed - 1] !== newline ? "\n" : "";
        const note = new TextEncoder().encode(
            `${joinsLine}[... ${dropped} lines left out here: the page keeps the first and the latest lines of the log ...]\n`,
        );
        return {ordered, skip, note, kept: size - skip};
    }

    // The log's size in bytes, as bytes() gives it.
    get size() {
        const cut = this.#cut();
        return cut ? this.headUsed + cut.note.length + cut.kept : this.headUsed + this.tailWritten;
    }

    // The log as a file: the first lines, the note, the latest lines.
    bytes() {
        const cut = this.#cut();
        const out = new Uint8Array(this.size);
        out.set(this.head.subarray(0, this.headUsed));
        if (!cut) {
            out.set(this.tail.subarray(0, this.tailWritten), this.headUsed);
            return out;
        }
        out.set(cut.note, this.headUsed);
        let at = this.headUsed + cut.note.length;
        let skip = cut.skip;
        for (const part of cut.ordered) {
            const from = Math.min(skip, part.length);
            out.set(part.subarray(from), at);
            at += part.length - from;
            skip -= from;
        }
        return out;
    }
}

// Makes the file at path (in emscripten's FS, before the game runs) keep its
// bytes in log: the game opens, truncates, appends and closes it as any file.
export function keepBounded(FS, path = logPath, log = new BoundedLog()) {
    FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
    FS.writeFile(path, new Uint8Array(0));
    const node = FS.lookupPath(path).node;
    const fileNodeOps = node.node_ops;
    const fileStreamOps = node.stream_ops;
    node.node_ops = {
        ...fileNodeOps,
        getattr(n) {
            n.usedBytes = log.size;
            return fileNodeOps.getattr(n);
        },
        setattr(n, attr) {
            const {size, ...rest} = attr;
            if (size !== undefined) {
                // Only the truncation that starts a run: the game never shortens its log otherwise.
                if (size !== 0) throw new FS.ErrnoError(28); // EINVAL
                log.reset();
            }
            fileNodeOps.setattr(n, rest);
        },
    };
    node.stream_ops = {
        ...fileStreamOps,
        // Every write appends, as the game's log does (O_APPEND).
        write(stream, buffer, offset, length) {
            log.append(buffer, offset, length);
            stream.node.timestamp = Date.now();
            return length;
        },
        read(stream, buffer, offset, length, position) {
            const bytes = log.bytes();
            if (position >= bytes.length) return 0;
            const size = Math.min(bytes.length - position, length);
            buffer.set(bytes.subarray(position, position + size), offset);
            return size;
        },
        llseek(stream, offset, whence) {
            stream.node.usedBytes = log.size;
            return fileStreamOps.llseek(stream, offset, whence);
        },
    };
    return log;
}

// Makes the page's log button offer the log of the game Module runs.
export function startLogButton(Module) {
    $("download-log").addEventListener("click", () => downloadLog(Module.FS));
}

// Offers the log as the file log.txt (its bytes, Windows-1252 as the game wrote them).
function downloadLog(FS) {
    try {
        download("log.txt", FS.readFile(logPath), "text/plain;charset=windows-1252");
    } catch {
        showMessage("Log", "There is no log yet.");
    }
}
