// A replay file: one game, from the moment before its first input to its
// end, as it was written while the game went on. Little-endian throughout:
//   "VANTORA3 REPLAY\r\n\x1a\n"  a header a person can read (the line ends
//                               catch a transfer that changed them)
//   u16 format version (kFormatVersion; kPlacesFormat in files whose checks
//   hash the places of things only), u32 version of the game's rules
//   then chunks, each: u8 kind, u32 stored length, u32 plain length,
//   u32 CRC-32 of the stored bytes, the stored bytes (the plain bytes
//   entropy coded, base/range_coder.h; the 'I' chunks one after another
//   with one coder's context, so each learns from those before it and is
//   decoded after them):
//     'B' the beginning, once and first: i64 the counter and u32 the
//         milliseconds the game last read before it, u32 length and the
//         game's state then (the game's own bytes, replay_queries.h)
//     'I' u32 the game's score at the chunk's end (only to name a file
//         that was cut short: never proof of anything), then inputs in
//         the order the game took them (replay_coding.h)
//     'E' the end, last: u8 why (kEnded, kCapped)
// A file without its end was cut short (the program killed, the power
// gone): it plays as far as its last whole chunk and says so. A chunk
// damaged anywhere but at the very end, bytes after the end, or a file over
// kMaxFileBytes (the writer never writes one) is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/range_coder.h"
#include "replay/replay_coding.h"
#include "replay/replay_input.h"

namespace replay {

constexpr uint16_t kFormatVersion = 3;
// The format before: the same bytes, but its checks hash only the places of
// the ship and the world's objects (ReplayPlacesHash); still read and played.
constexpr uint16_t kPlacesFormat = 2;
// The cap the writer keeps and the reader accepts: some ten hours of play.
constexpr size_t kMaxFileBytes = size_t{16} << 20;
// The writer's chunks stay under this many plain bytes; the reader refuses larger.
constexpr size_t kMaxChunkPlainBytes = size_t{1} << 20;
// What an end chunk says.
constexpr uint8_t kEnded = 0;   // the game ended (game over, or its window closed)
constexpr uint8_t kCapped = 1;  // the file reached kMaxFileBytes; the game went on unrecorded

// What a replay's game needs from before it began.
struct Beginning {
    int64_t counter = 0;        // the last counter reading the game was given
    uint32_t milliseconds = 0;  // the last milliseconds reading
    std::vector<uint8_t> state;
};

// The first bytes of a file of the game's rules version rules.
std::vector<uint8_t> FileHeader(uint32_t rules);
// The beginning's chunk.
std::vector<uint8_t> BeginningChunk(const Beginning& beginning);
// A chunk of inputs coded (InputCoder) into plain bytes, the game's score
// then beside them; context: the one the file's chunks before it were coded with.
std::vector<uint8_t> InputsChunk(const std::vector<uint8_t>& plain, int score, RangeCoder::Context& context);
// The end's chunk.
std::vector<uint8_t> EndChunk(uint8_t why);
// The size of any end chunk (the writer keeps room for it under the cap).
size_t EndChunkSize();

class File {
public:
    // Reads a whole file's bytes for a game of rules version rules; false,
    // and why in *error (a line for the player, without the file's name),
    // for bytes that are no replay, a replay of other rules, or damaged.
    // Never a crash or a hang on any bytes.
    static bool Read(const uint8_t* data, size_t size, uint32_t rules, File* out, std::string* error);

    // The file's format version (kFormatVersion or kPlacesFormat).
    uint16_t Format() const { return format_; }
    const Beginning& Begins() const { return beginning_; }
    // True when the file has no end: it was cut short.
    bool CutShort() const { return !ended_; }
    // The end's reason (kEnded, kCapped) where it has one.
    uint8_t EndReason() const { return endReason_; }
    // How many chunks of inputs it holds.
    size_t Chunks() const { return chunks_.size(); }
    // The plain bytes of chunk i (its score first), decoded with context
    // after the chunks before it; false when they do not decode.
    bool ChunkBytes(size_t i, std::vector<uint8_t>* plain, RangeCoder::Context& context) const;
    // The score the recording game said it had at the last chunk's end (0
    // without chunks): for a file's name, never believed.
    int LastScore() const;

private:
    struct Chunk {
        std::vector<uint8_t> stored;
        uint32_t plainSize = 0;
    };
    uint16_t format_ = kFormatVersion;
    Beginning beginning_;
    std::vector<Chunk> chunks_;
    bool ended_ = false;
    uint8_t endReason_ = kEnded;
};

// Reads the file at path as File::Read does; the error names the file.
bool ReadFile(const std::string& path, uint32_t rules, File* out, std::string* error);

// Whether another program holds the file at path open for writing (a
// ".part" of a game still being played); false where that cannot be told.
bool InUse(const std::string& path);

// The inputs of a file one after another, decoded a chunk at a time.
class InputStream {
public:
    explicit InputStream(const File& file) : file_(file) {}
    // The next input into *input; false at the file's end or where its
    // bytes do not decode (Damaged() then says which).
    bool Next(Input* input);
    // True once the bytes did not decode.
    bool Damaged() const { return damaged_; }

private:
    const File& file_;
    RangeCoder::Context context_;
    InputDecoder decoder_;
    std::vector<uint8_t> plain_;
    size_t chunk_ = 0;
    size_t at_ = 0;
    bool loaded_ = false;
    bool damaged_ = false;
};

// The game's length by its own clock, read from the file's counter readings
// without playing it: the latest reading less the beginning's, in
// nanoseconds (0 without readings). False where the inputs do not decode.
bool PlayedNanoseconds(const File& file, int64_t* nanoseconds);

// CRC-32 (IEEE) of size bytes.
uint32_t Crc32(const uint8_t* data, size_t size);

}  // namespace replay
