// Unpacks gzip data (one member, as `gzip` writes it) in script: the page's
// way to its packed files (packed.js) in a browser without
// DecompressionStream. Checks the length and CRC-32 the data carries, so a
// damaged file throws instead of giving wrong bytes. Slower than the
// browser's own, and only for the few browsers that lack it.

const lengthBase = [
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258,
];
const lengthExtra = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
const distanceBase = [
    1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145,
    8193, 12289, 16385, 24577,
];
const distanceExtra = [
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13,
];
// The order in which a dynamic block gives the code lengths of its code lengths.
const codeLengthOrder = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

const damaged = (what) => new Error("gzip data damaged: " + what);

// Codes up to this many bits are decoded by one look-up.
const fastBits = 9;

// A canonical Huffman code from its symbols' code lengths: how many codes
// each length has, and the symbols in code order; and fast, indexed by the
// next fastBits bits as they come: the symbol << 4 | its code's length,
// or 0 for a longer code.
function huffman(lengths) {
    const counts = new Uint16Array(16);
    for (const length of lengths) counts[length] += 1;
    counts[0] = 0;
    const offsets = new Uint16Array(16);
    for (let length = 1; length < 16; ++length) offsets[length] = offsets[length - 1] + counts[length - 1];
    const symbols = new Uint16Array(lengths.length);
    const next = new Uint16Array(16);
    for (let length = 1, code = 0; length < 16; ++length) {
        code = (code + counts[length - 1]) << 1;
        next[length] = code;
    }
    const fast = new Int32Array(1 << fastBits);
    lengths.forEach((length, symbol) => {
        if (length === 0) return;
        symbols[offsets[length]++] = symbol;
        const code = next[length]++;
        if (length > fastBits) return;
        // Deflate sends a code's first bit first: the table is indexed by
        // the bits as they come, the code reversed.
        let reversed = 0;
        for (let i = 0; i < length; ++i) reversed |= ((code >> i) & 1) << (length - 1 - i);
        for (let rest = 0; rest < 1 << (fastBits - length); ++rest)
            fast[reversed | (rest << length)] = (symbol << 4) | length;
    });
    return {counts, symbols, fast};
}

// The fixed codes of block type 1.
let fixed = null;
function fixedCodes() {
    if (!fixed) {
        const literals = new Array(288).fill(8, 0, 144).fill(9, 144, 256).fill(7, 256, 280).fill(8, 280, 288);
        fixed = {literals: huffman(literals), distances: huffman(new Array(30).fill(5))};
    }
    return fixed;
}

// Reads deflate's bits, least significant first, from bytes[at...end).
class Bits {
    constructor(bytes, at, end) {
        this.bytes = bytes;
        this.at = at;
        this.end = end;
        this.buffer = 0;
        this.count = 0;
    }

    // The next n bits (n at most 24) as a number.
    take(n) {
        while (this.count < n) {
            if (this.at >= this.end) throw damaged("it ends early");
            this.buffer |= this.bytes[this.at++] << this.count;
            this.count += 8;
        }
        const value = this.buffer & ((1 << n) - 1);
        this.buffer >>>= n;
        this.count -= n;
        return value;
    }

    // The next symbol of the code (huffman's).
    decode({counts, symbols, fast}) {
        while (this.count < fastBits && this.at < this.end) {
            this.buffer |= this.bytes[this.at++] << this.count;
            this.count += 8;
        }
        if (this.count >= fastBits) {
            const entry = fast[this.buffer & ((1 << fastBits) - 1)];
            if (entry !== 0) {
                const length = entry & 15;
                this.buffer >>>= length;
                this.count -= length;
                return entry >> 4;
            }
        }
        let code = 0;
        let first = 0;
        let index = 0;
        for (let length = 1; length < 16; ++length) {
            code |= this.take(1);
            const count = counts[length];
            if (code - first < count) return symbols[index + code - first];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        throw damaged("a code that no symbol has");
    }

    // Drops the bits left of the byte being read (stored blocks start on a
    // byte); whole bytes read ahead go back to the stream.
    align() {
        this.at -= this.count >> 3;
        this.buffer = 0;
        this.count = 0;
    }
}

// The literal/length and distance codes of a dynamic block.
function dynamicCodes(bits) {
    const literalCount = bits.take(5) + 257;
    const distanceCount = bits.take(5) + 1;
    const codeLengthCount = bits.take(4) + 4;
    const codeLengthLengths = new Array(19).fill(0);
    for (let i = 0; i < codeLengthCount; ++i) codeLengthLengths[codeLengthOrder[i]] = bits.take(3);
    const codeLengths = huffman(codeLengthLengths);
    const lengths = [];
    while (lengths.length < literalCount + distanceCount) {
        const symbol = bits.decode(codeLengths);
        if (symbol < 16) {
            lengths.push(symbol);
            continue;
        }
        let repeat;
        let length = 0;
        if (symbol === 16) {
            if (lengths.length === 0) throw damaged("a length repeated before the first");
            length = lengths[lengths.length - 1];
            repeat = 3 + bits.take(2);
        } else {
            repeat = symbol === 17 ? 3 + bits.take(3) : 11 + bits.take(7);
        }
        for (let i = 0; i < repeat; ++i) lengths.push(length);
    }
    if (lengths.length > literalCount + distanceCount) throw damaged("too many code lengths");
    return {
        literals: huffman(lengths.slice(0, literalCount)),
        distances: huffman(lengths.slice(literalCount)),
    };
}

// Unpacks the deflate stream in bits into out (its exact size); returns the
// byte after the stream.
function inflate(bits, out) {
    let written = 0;
    const room = (n) => {
        if (written + n > out.length) throw damaged("more data than its length says");
    };
    let last = 0;
    while (!last) {
        last = bits.take(1);
        const type = bits.take(2);
        if (type === 0) {
            bits.align();
            const at = bits.at;
            if (at + 4 > bits.end) throw damaged("it ends early");
            const length = bits.bytes[at] | (bits.bytes[at + 1] << 8);
            const check = bits.bytes[at + 2] | (bits.bytes[at + 3] << 8);
            if ((length ^ 0xffff) !== check) throw damaged("a stored block's length");
            if (at + 4 + length > bits.end) throw damaged("it ends early");
            room(length);
            out.set(bits.bytes.subarray(at + 4, at + 4 + length), written);
            written += length;
            bits.at = at + 4 + length;
            continue;
        }
        if (type === 3) throw damaged("a block of an unknown type");
        const {literals, distances} = type === 1 ? fixedCodes() : dynamicCodes(bits);
        for (;;) {
            const symbol = bits.decode(literals);
            if (symbol < 256) {
                room(1);
                out[written++] = symbol;
            } else if (symbol === 256) {
                break;
            } else {
                const lengthCode = symbol - 257;
                if (lengthCode >= 29) throw damaged("a length code out of range");
                const length = lengthBase[lengthCode] + bits.take(lengthExtra[lengthCode]);
                const distanceCode = bits.decode(distances);
                if (distanceCode >= 30) throw damaged("a distance code out of range");
                const distance = distanceBase[distanceCode] + bits.take(distanceExtra[distanceCode]);
                if (distance > written) throw damaged("a distance before the start");
                room(length);
                // Byte by byte: a copy may overlap what it writes.
                for (let i = 0; i < length; ++i, ++written) out[written] = out[written - distance];
            }
        }
    }
    if (written !== out.length) throw damaged("less data than its length says");
    bits.align();
    return bits.at;
}

let crcTable = null;
function crc32(bytes) {
    if (!crcTable) {
        crcTable = new Int32Array(256);
        for (let n = 0; n < 256; ++n) {
            let c = n;
            for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
            crcTable[n] = c;
        }
    }
    let crc = -1;
    for (let i = 0; i < bytes.length; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ -1) >>> 0;
}

const word = (bytes, at) => (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;

// The bytes that gzip data (a Uint8Array) holds; throws an Error saying
// what is wrong with data that is not whole, well-formed gzip.
export function gunzip(data) {
    if (data.length < 18 || data[0] !== 0x1f || data[1] !== 0x8b || data[2] !== 8) throw damaged("not gzip");
    const flags = data[3];
    if (flags & 0xe0) throw damaged("unknown header flags");
    let at = 10;
    if (flags & 4) at += 2 + (data[at] | (data[at + 1] << 8));
    // A name and a comment, each ended by a zero byte.
    for (const flag of [8, 16]) {
        if (!(flags & flag)) continue;
        while (at < data.length && data[at] !== 0) ++at;
        ++at;
    }
    if (flags & 2) at += 2;
    if (at + 8 > data.length) throw damaged("it ends early");
    const trailer = data.length - 8;
    const out = new Uint8Array(word(data, trailer + 4));
    const end = inflate(new Bits(data, at, trailer), out);
    if (end !== trailer) throw damaged("bytes between the data and its end");
    if (crc32(out) !== word(data, trailer)) throw damaged("its CRC-32 does not match");
    return out;
}
