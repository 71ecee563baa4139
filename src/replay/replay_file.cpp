/*
 * Builds the bytes of a replay file for the writer and reads them back. Helpers make the header
 * and each kind of chunk. File::Read checks a whole file's bytes and keeps its inputs chunks still
 * coded. InputStream, LastScore and PlayedNanoseconds then decode those chunks through ChunkBytes.
 * Every inputs chunk is range coded with one context shared in file order, so decoding must start
 * from the first chunk with a fresh context and go on in order. The beginning and end chunks are
 * coded without that shared context.
 */
#include "replay/replay_file.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

#include "base/range_coder.h"
#include "replay/replay_coding.h"

namespace replay {
namespace {

constexpr char kMagic[] = "VANTORA3 REPLAY\r\n\x1a\n";
constexpr size_t kMagicSize = sizeof(kMagic) - 1;
// The magic, then the u16 format version and the u32 rules version; the first chunk starts at this
// offset.
constexpr size_t kHeaderSize = kMagicSize + 2 + 4;
// Kind byte, stored length, plain length and CRC: 13 bytes before each chunk's stored bytes.
constexpr size_t kChunkHeaderSize = 1 + 4 + 4 + 4;
constexpr uint8_t kBeginningKind = 'B';
constexpr uint8_t kInputsKind = 'I';
constexpr uint8_t kEndKind = 'E';
// The first format kept the whole run and no rules version.
constexpr uint16_t kRunFormat = 1;

// Little-endian, low byte first, the order GetU32 reads back.
void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The CRC covers the stored (coded) bytes, not the plain ones, so File::Read can tell a damaged
// chunk before it tries to decode it. The plain length goes beside them because decoding needs it.
std::vector<uint8_t> Chunk(uint8_t kind, const std::vector<uint8_t>& plain, RangeCoder::Context* context = nullptr) {
    const std::vector<uint8_t> stored = RangeCoder::Encode(plain.data(), plain.size(), context);
    std::vector<uint8_t> out;
    out.reserve(kChunkHeaderSize + stored.size());
    out.push_back(kind);
    PutU32(&out, static_cast<uint32_t>(stored.size()));
    PutU32(&out, static_cast<uint32_t>(plain.size()));
    PutU32(&out, Crc32(stored.data(), stored.size()));
    out.insert(out.end(), stored.begin(), stored.end());
    return out;
}

bool Decode(const std::vector<uint8_t>& stored, uint32_t plainSize, std::vector<uint8_t>* plain,
            RangeCoder::Context* context = nullptr) {
    return RangeCoder::Decode(stored.data(), stored.size(), plainSize, plain, context);
}

}  // namespace

// Decodes every input through an InputStream. A damaged file gives false even if some readings
// were seen, and *nanoseconds is then left untouched. Example: a beginning of 100 and counter
// readings of 150 then 120 give a latest of 150 and a length of 50.
bool PlayedNanoseconds(const File& file, int64_t* nanoseconds) {
    InputStream inputs(file);
    const int64_t begin = file.Begins().counter;
    // The latest reading, not the last: a forged clock that runs back
    // still counts as long as its furthest reading.
    int64_t latest = begin;
    for (Input input; inputs.Next(&input);)
        if (input.kind == Input::Kind::Counter) latest = std::max(latest, input.value);
    if (inputs.Damaged()) return false;
    // Forged readings may lie far apart: the difference taken unsigned
    // (latest >= begin) and held to the largest length.
    const uint64_t length = static_cast<uint64_t>(latest) - static_cast<uint64_t>(begin);
    *nanoseconds = static_cast<int64_t>(std::min<uint64_t>(length, std::numeric_limits<int64_t>::max()));
    return true;
}

// The table is built on the first call, one entry per byte value by the bit-at-a-time loop, and
// kept for the program's life; C++ runs that initialization once even when threads call at the
// same time. The register starts at all ones and is inverted at the end.
uint32_t Crc32(const uint8_t* data, size_t size) {
    static const auto* table = [] {
        auto* t = new uint32_t[256];
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// The format version goes low byte first, then the rules version; Read compares both.
std::vector<uint8_t> FileHeader(uint32_t rules) {
    std::vector<uint8_t> out(kMagic, kMagic + kMagicSize);
    out.push_back(static_cast<uint8_t>(kFormatVersion));
    out.push_back(static_cast<uint8_t>(kFormatVersion >> 8));
    PutU32(&out, rules);
    return out;
}

std::vector<uint8_t> BeginningChunk(const Beginning& beginning) {
    std::vector<uint8_t> plain;
    // The counter goes as two u32 halves, low half first, through uint64_t so that a negative
    // reading keeps its bits; Read joins them back together.
    PutU32(&plain, static_cast<uint32_t>(static_cast<uint64_t>(beginning.counter)));
    PutU32(&plain, static_cast<uint32_t>(static_cast<uint64_t>(beginning.counter) >> 32));
    PutU32(&plain, beginning.milliseconds);
    // The state's length lets Read check that the chunk holds exactly 16 bytes plus the state.
    PutU32(&plain, static_cast<uint32_t>(beginning.state.size()));
    plain.insert(plain.end(), beginning.state.begin(), beginning.state.end());
    return Chunk(kBeginningKind, plain);
}

std::vector<uint8_t> InputsChunk(const std::vector<uint8_t>& plain, int score, RangeCoder::Context& context) {
    std::vector<uint8_t> scored;
    scored.reserve(4 + plain.size());
    // A negative score wraps into the u32 and comes back as the same int in LastScore.
    PutU32(&scored, static_cast<uint32_t>(score));
    scored.insert(scored.end(), plain.begin(), plain.end());
    return Chunk(kInputsKind, scored, &context);
}

std::vector<uint8_t> EndChunk(uint8_t why) { return Chunk(kEndKind, {why}); }

// Measured by coding an actual end chunk, so it follows whatever the range coder makes of one
// byte.
size_t EndChunkSize() { return EndChunk(kEnded).size(); }

bool File::Read(const uint8_t* data, size_t size, uint32_t rules, File* out, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    // The magic is checked before the cap, so a file of any other kind is named as no replay
    // whatever its size.
    if (size < kMagicSize ||
        std::char_traits<char>::compare(reinterpret_cast<const char*>(data), kMagic, kMagicSize) != 0)
        return fail("not a replay");
    if (size > kMaxFileBytes) return fail("too large for a replay");
    if (size < kMagicSize + 2) return fail("cut short before its game began");
    // Read only once the size covers these two bytes; little-endian, as FileHeader wrote them.
    const auto format = static_cast<uint16_t>(data[kMagicSize] | (data[kMagicSize + 1] << 8));
    const std::string here = "this is version " + std::to_string(rules);
    if (format == kRunFormat) return fail("recorded by an earlier version of the game; " + here);
    // Only the current format and kPlacesFormat are read; any other value is named a newer
    // version.
    if (format != kFormatVersion && format != kPlacesFormat)
        return fail("recorded by a newer version of the game; " + here);
    if (size < kHeaderSize) return fail("cut short before its game began");
    const uint32_t recorded = GetU32(data + kMagicSize + 2);
    // The rules version must match exactly; a replay recorded under other rules is refused.
    if (recorded != rules) return fail("recorded by version " + std::to_string(recorded) + " of the game; " + here);

    File file;
    file.format_ = format;
    bool begun = false;
    size_t at = kHeaderSize;
    while (at < size) {
        // An end chunk must be the file's last bytes. Anything after it, however few bytes, is
        // refused rather than treated as a cut.
        if (file.ended_) return fail("damaged (bytes after its end)");
        // A chunk that runs past the file, or whose bytes do not match its
        // check at the very end of the file, was being written when the
        // writing stopped: the file was cut short there.
        if (size - at < kChunkHeaderSize) break;
        const uint8_t kind = data[at];
        const uint32_t storedSize = GetU32(data + at + 1);
        const uint32_t plainSize = GetU32(data + at + 5);
        const uint32_t crc = GetU32(data + at + 9);
        if (kind != kBeginningKind && kind != kInputsKind && kind != kEndKind) return fail("damaged (an unknown part)");
        // plainSize is held to its cap first, so the sum beside it cannot overflow the u32. The
        // stored length may exceed the plain length by an eighth plus 64: for 1024 plain bytes, at
        // most 1216 stored. An inputs chunk needs at least 4 plain bytes for its score.
        if (plainSize > kMaxChunkPlainBytes || (kind == kInputsKind && plainSize < 4) ||
            storedSize > plainSize + plainSize / 8 + 64)
            return fail("damaged (a part too large)");
        // Written as a subtraction so nothing wraps. A chunk whose stored bytes run past the end
        // marks the file as cut short.
        if (size - at - kChunkHeaderSize < storedSize) break;
        const uint8_t* stored = data + at + kChunkHeaderSize;
        const bool last = at + kChunkHeaderSize + storedSize == size;
        if (Crc32(stored, storedSize) != crc) {
            if (last) break;
            return fail("damaged (a part does not match its check)");
        }
        at += kChunkHeaderSize + storedSize;
        // Inputs chunks are kept coded: they decode only in order with the shared context, which
        // ChunkBytes does later.
        Chunk chunk{std::vector<uint8_t>(stored, stored + storedSize), plainSize};
        if (kind == kBeginningKind) {
            std::vector<uint8_t> plain;
            // A second beginning is refused. The length at bytes 12 to 15 must equal what follows
            // the 16-byte fixed part.
            if (begun || !Decode(chunk.stored, plainSize, &plain) || plain.size() < 16 ||
                GetU32(plain.data() + 12) != plain.size() - 16)
                return fail("damaged (its beginning)");
            file.beginning_.counter =
                static_cast<int64_t>(GetU32(plain.data()) | (static_cast<uint64_t>(GetU32(plain.data() + 4)) << 32));
            file.beginning_.milliseconds = GetU32(plain.data() + 8);
            file.beginning_.state.assign(plain.begin() + 16, plain.end());
            begun = true;
        } else if (!begun) {
            return fail("damaged (no beginning)");
        } else if (kind == kInputsKind) {
            file.chunks_.push_back(std::move(chunk));
        } else {
            std::vector<uint8_t> plain;
            // One byte, either kEnded or kCapped.
            if (!Decode(chunk.stored, plainSize, &plain) || plain.size() != 1 || plain[0] > kCapped)
                return fail("damaged (its end)");
            file.ended_ = true;
            file.endReason_ = plain[0];
        }
    }
    // Reached when the whole file is read or at a break for a cut. A header alone, or a cut inside
    // the beginning chunk, leaves no game. *out is set only on success.
    if (!begun) return fail("cut short before its game began");
    *out = std::move(file);
    return true;
}

// An out-of-range i gives false without decoding. Each decode advances the context, so callers
// pass chunks in order from 0 with a fresh context.
bool File::ChunkBytes(size_t i, std::vector<uint8_t>* plain, RangeCoder::Context& context) const {
    return i < chunks_.size() && Decode(chunks_[i].stored, chunks_[i].plainSize, plain, &context);
}

// Decodes every chunk, since the last one decodes only after all those before it. Any failure
// gives 0, and so does a file without chunks, whose plain stays empty.
int File::LastScore() const {
    // Each chunk decodes after those before it.
    RangeCoder::Context context;
    std::vector<uint8_t> plain;
    for (size_t i = 0; i < chunks_.size(); ++i) {
        if (!ChunkBytes(i, &plain, context)) return 0;
    }
    return plain.size() >= 4 ? static_cast<int>(GetU32(plain.data())) : 0;
}

bool ReadFile(const std::string& path, uint32_t rules, File* out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = path + ": " + why;
        return false;
    };
    // The unique_ptr closes the file on every return.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return fail("cannot be opened");
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
        bytes.insert(bytes.end(), block, block + got);
        // Enough to tell a replay of another kind, never more than the cap.
        if (bytes.size() > kMaxFileBytes) break;
    }
    // fread returning 0 means either the end or an error; ferror tells the two apart.
    if (std::ferror(file.get()) != 0) return fail("cannot be read");
    std::string why;
    if (!File::Read(bytes.data(), bytes.size(), rules, out, &why)) return fail(why);
    return true;
}

// Chunks are loaded lazily with the stream's own context and decoder, which carry state from one
// chunk to the next, so the stream runs from the first input on. Once damaged, it keeps returning
// false.
bool InputStream::Next(Input* input) {
    while (!damaged_) {
        if (!loaded_) {
            // Every chunk has been read: the normal end, with damaged_ still false.
            if (chunk_ >= file_.Chunks()) return false;
            if (!file_.ChunkBytes(chunk_, &plain_, context_)) {
                damaged_ = true;
                return false;
            }
            // The score comes first; the inputs after it.
            at_ = 4;
            loaded_ = true;
        }
        // A chunk holding only its 4-byte score has no inputs and falls through to the next.
        if (at_ < plain_.size()) {
            if (decoder_.Get(plain_.data(), plain_.size(), &at_, input)) return true;
            // Leftover bytes that do not make a whole input count as damage, not as an end.
            damaged_ = true;
            return false;
        }
        loaded_ = false;
        ++chunk_;
    }
    return false;
}

}  // namespace replay
