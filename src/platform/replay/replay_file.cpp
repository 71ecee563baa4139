#include "platform/replay/replay_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace platform {
namespace {

constexpr char kMagic[] = "VANTORA3 REPLAY\r\n\x1a\n";
constexpr size_t kMagicSize = sizeof(kMagic) - 1;
constexpr size_t kHeaderSize = kMagicSize + 2 + 2 + 4 + 4;
// Larger than any game anyone plays: a day of frames' answers fits many
// times over. A bigger file is refused before it is read.
constexpr size_t kMaxFileSize = size_t{256} << 20;
constexpr uint64_t kMaxFrames = uint64_t{1} << 40;

constexpr uint8_t kFrameRecord = 'F';
constexpr uint8_t kRepeatRecord = 'R';
constexpr uint8_t kCheckRecord = 'S';
constexpr uint8_t kGameStartRecord = 'G';
constexpr uint8_t kEndRecord = 'E';
// 0x80 + 8 i + t: the i-th most recent different frame, t + 1 times (t < 7),
// or (t = 7) 8 + a varint's times.
constexpr uint8_t kRecentRecord = 0x80;
constexpr unsigned kRecentLongRun = 8;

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

void PutU16(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutVarint(std::vector<uint8_t>* out, uint64_t v) {
    while (v >= 0x80) {
        out->push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out->push_back(static_cast<uint8_t>(v));
}

void PutSigned(std::vector<uint8_t>* out, int64_t v) {
    const auto u = static_cast<uint64_t>(v);
    PutVarint(out, (u << 1) ^ (v < 0 ? ~uint64_t{0} : 0));
}

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// A key state in few bits: held (0x8000) and pressed (bit 0) first, so the
// usual answers take one byte.
uint64_t CodeKeyState(int64_t state) {
    const auto s = static_cast<uint16_t>(state);
    return ((s >> 15) & 1u) << 1 | (s & 1u) | static_cast<uint64_t>(s & 0x7FFEu) << 1;
}

int64_t DecodeKeyState(uint64_t coded) {
    const auto s = static_cast<uint16_t>(((coded >> 1) & 1u) << 15 | (coded & 1u) | ((coded >> 1) & 0x7FFEu));
    return static_cast<SHORT>(s);
}

void PutEvents(std::vector<uint8_t>* out, const std::vector<NativeEvent>& events) {
    PutVarint(out, events.size());
    for (const NativeEvent& e : events) {
        out->push_back(static_cast<uint8_t>(static_cast<uint8_t>(e.type) | (e.repeat ? 4u : 0u)));
        PutVarint(out, static_cast<uint32_t>(e.virtualKey));
    }
}

void PutCall(std::vector<uint8_t>* out, const ReplayCall& call) {
    out->push_back(static_cast<uint8_t>(call.kind));
    switch (call.kind) {
        case ReplayCall::Kind::Counter:
        case ReplayCall::Kind::Milliseconds: PutSigned(out, call.value); break;
        case ReplayCall::Kind::KeyState:
            PutVarint(out, static_cast<uint32_t>(call.virtualKey));
            PutVarint(out, CodeKeyState(call.value));
            break;
        case ReplayCall::Kind::Pump:
        case ReplayCall::Kind::Wait: PutEvents(out, call.events); break;
        case ReplayCall::Kind::CounterSame: break;
    }
}

// Reads the body; every read is bounded by what is left, so no input makes
// it run long or allocate more than the file's own size over again.
class BodyReader {
public:
    BodyReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    size_t Offset() const { return offset_; }
    size_t Left() const { return size_ - offset_; }

    uint8_t Byte() {
        if (offset_ >= size_) return Fail("ends in the middle of a record"), 0;
        return data_[offset_++];
    }

    uint64_t Varint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = Byte();
            if (Failed()) return 0;
            if (shift == 63 && b > 1) return Fail("a number out of range"), 0;
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return v;
        }
        return Fail("a number out of range"), 0;
    }

    int64_t Signed() {
        const uint64_t u = Varint();
        return static_cast<int64_t>((u >> 1) ^ (~(u & 1) + 1));
    }

    uint32_t U32() {
        if (Left() < 4) return Fail("ends in the middle of a record"), 0;
        const uint32_t v = GetU32(data_ + offset_);
        offset_ += 4;
        return v;
    }

    // Fails at the byte just read.
    void Fail(const std::string& why) { FailAt(why, offset_ > 0 ? offset_ - 1 : 0); }
    // Fails at the body's byte offset.
    void FailAt(const std::string& why, size_t offset) {
        if (error_.empty()) error_ = why + " at byte " + std::to_string(kHeaderSize + offset);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
    std::string error_;
};

bool ReadEvents(BodyReader* in, std::vector<NativeEvent>* events) {
    const uint64_t count = in->Varint();
    // Every event takes two bytes at least.
    if (in->Failed() || count > in->Left() / 2) return in->Fail("an event list longer than the file"), false;
    events->reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t kind = in->Byte();
        const uint64_t vk = in->Varint();
        if (in->Failed()) return false;
        const uint8_t type = kind & 3u;
        if ((kind & ~7u) != 0 || type > static_cast<uint8_t>(NativeEvent::Type::Away) || vk > 0xFF) {
            return in->Fail("an unknown event"), false;
        }
        events->push_back({static_cast<NativeEvent::Type>(type), static_cast<int>(vk), (kind & 4u) != 0});
    }
    return true;
}

bool ReadCall(BodyReader* in, ReplayCall* call) {
    const uint8_t kind = in->Byte();
    if (in->Failed()) return false;
    call->kind = static_cast<ReplayCall::Kind>(kind);
    switch (call->kind) {
        case ReplayCall::Kind::Counter:
        case ReplayCall::Kind::Milliseconds: call->value = in->Signed(); break;
        case ReplayCall::Kind::KeyState: {
            const uint64_t vk = in->Varint();
            const uint64_t state = in->Varint();
            if (!in->Failed() && (vk > 0xFF || state > 0xFFFF)) return in->Fail("an unknown key"), false;
            call->virtualKey = static_cast<int>(vk);
            call->value = DecodeKeyState(state);
            break;
        }
        case ReplayCall::Kind::Pump:
        case ReplayCall::Kind::Wait: return ReadEvents(in, &call->events);
        case ReplayCall::Kind::CounterSame: break;
        default: return in->Fail("an unknown call"), false;
    }
    return !in->Failed();
}

}  // namespace

bool ReplayCall::operator==(const ReplayCall& other) const {
    if (kind != other.kind || virtualKey != other.virtualKey || value != other.value) return false;
    if (events.size() != other.events.size()) return false;
    for (size_t i = 0; i < events.size(); ++i) {
        const NativeEvent& a = events[i];
        const NativeEvent& b = other.events[i];
        if (a.type != b.type || a.virtualKey != b.virtualKey || a.repeat != b.repeat) return false;
    }
    return true;
}

void ReplayFile::AddRun(size_t frame) {
    const auto seen = std::find(recent_.begin(), recent_.end(), frame);
    if (seen != recent_.end()) recent_.erase(seen);
    recent_.insert(recent_.begin(), frame);
    if (recent_.size() > kRecentFrames) recent_.pop_back();
    runs_.push_back({frame, 1});
}

void ReplayFile::AddFrame(std::vector<ReplayCall> calls) {
    ++frameCount_;
    if (!runs_.empty() && distinct_[runs_.back().frame] == calls) {
        ++runs_.back().count;
        return;
    }
    // Only the recent frames are searched, as the file can name only those:
    // a frame last seen long ago is kept again.
    for (size_t frame : recent_) {
        if (distinct_[frame] == calls) {
            AddRun(frame);
            return;
        }
    }
    distinct_.push_back(std::move(calls));
    AddRun(distinct_.size() - 1);
}

void ReplayFile::AddCheck(uint32_t hash) { checks_.push_back({frameCount_, hash}); }

void ReplayFile::AddGameStart() { gameStarts_.push_back(frameCount_); }

std::vector<uint8_t> ReplayFile::Encode() const {
    std::vector<uint8_t> body;
    size_t nextCheck = 0;
    size_t nextStart = 0;
    uint64_t frames = 0;
    // The checks and game starts that fall after the frames so far.
    auto putMarksDue = [&] {
        while (nextCheck < checks_.size() && checks_[nextCheck].frame <= frames) {
            body.push_back(kCheckRecord);
            PutU32(&body, checks_[nextCheck++].hash);
        }
        while (nextStart < gameStarts_.size() && gameStarts_[nextStart] <= frames) {
            body.push_back(kGameStartRecord);
            ++nextStart;
        }
    };
    // At most n frames, so that none of the marks falls among them.
    auto upToNextMark = [&](uint64_t n) {
        if (nextCheck < checks_.size()) n = std::min(n, checks_[nextCheck].frame - frames);
        if (nextStart < gameStarts_.size()) n = std::min(n, gameStarts_[nextStart] - frames);
        return n;
    };
    putMarksDue();
    std::vector<size_t> recent;  // as the reader will keep them
    for (const Frames& run : runs_) {
        // The frames up to the next mark, at most.
        uint64_t first = upToNextMark(run.count);
        const auto seen = std::find(recent.begin(), recent.end(), run.frame);
        if (seen != recent.end()) {
            const auto index = static_cast<unsigned>(seen - recent.begin());
            const unsigned times = first < kRecentLongRun ? static_cast<unsigned>(first) - 1 : kRecentLongRun - 1;
            body.push_back(static_cast<uint8_t>(kRecentRecord + index * kRecentLongRun + times));
            if (first >= kRecentLongRun) PutVarint(&body, first - kRecentLongRun);
            recent.erase(seen);
        } else {
            const Calls& calls = distinct_[run.frame];
            body.push_back(kFrameRecord);
            PutVarint(&body, calls.size());
            for (const ReplayCall& call : calls) PutCall(&body, call);
            first = 1;
        }
        recent.insert(recent.begin(), run.frame);
        if (recent.size() > kRecentFrames) recent.pop_back();
        frames += first;
        putMarksDue();
        // The repeats, split where a mark falls among them.
        uint64_t left = run.count - first;
        while (left > 0) {
            const uint64_t n = upToNextMark(left);
            body.push_back(kRepeatRecord);
            PutVarint(&body, n);
            frames += n;
            left -= n;
            putMarksDue();
        }
    }
    body.push_back(kEndRecord);

    std::vector<uint8_t> file(kMagic, kMagic + kMagicSize);
    PutU16(&file, kVersion);
    PutU16(&file, kFramesPerCheck);
    PutU32(&file, static_cast<uint32_t>(body.size()));
    PutU32(&file, Crc32(body.data(), body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

bool ReplayFile::Decode(const uint8_t* data, size_t size, ReplayFile* out, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    if (size == 0) return fail("empty, not a replay");
    const size_t magicSeen = std::min(size, kMagicSize);
    if (std::memcmp(data, kMagic, magicSeen) != 0) {
        // A file moved as text has its line ends changed: say so, for then
        // the rest is damaged too.
        if (size >= 15 && std::memcmp(data, kMagic, 15) == 0) return fail("damaged in its header (sent as text?)");
        return fail("not a replay");
    }
    if (size < kHeaderSize) return fail("truncated (it ends in its header)");
    const uint16_t version = GetU16(data + kMagicSize);
    const uint16_t framesPerCheck = GetU16(data + kMagicSize + 2);
    const uint32_t bodySize = GetU32(data + kMagicSize + 4);
    const uint32_t crc = GetU32(data + kMagicSize + 8);
    if (version > kVersion) {
        return fail("made by a newer game (replay format " + std::to_string(version) + "; this game reads up to " +
                    std::to_string(kVersion) + ")");
    }
    if (version == 0 || framesPerCheck != kFramesPerCheck) return fail("damaged in its header");
    if (size - kHeaderSize < bodySize) return fail("truncated");
    if (size - kHeaderSize > bodySize) return fail("damaged (bytes after its end)");
    const uint8_t* body = data + kHeaderSize;
    if (Crc32(body, bodySize) != crc) return fail("damaged (its check sum does not match)");

    // The sum held, yet the records must make sense on their own as well: a
    // file may have been made wrongly.
    ReplayFile replay;
    BodyReader in(body, bodySize);
    bool ended = false;
    while (!ended && !in.Failed()) {
        const uint8_t record = in.Byte();
        if (in.Failed()) break;
        switch (record) {
            case kFrameRecord: {
                const uint64_t count = in.Varint();
                // Every call takes a byte at least.
                if (in.Failed() || count > in.Left()) {
                    in.Fail("a frame longer than the file");
                    break;
                }
                std::vector<ReplayCall> calls(static_cast<size_t>(count));
                for (ReplayCall& call : calls) {
                    if (!ReadCall(&in, &call)) break;
                }
                if (in.Failed()) break;
                if (replay.frameCount_ >= kMaxFrames) {
                    in.Fail("too many frames");
                    break;
                }
                replay.distinct_.push_back(std::move(calls));
                replay.AddRun(replay.distinct_.size() - 1);
                ++replay.frameCount_;
                break;
            }
            case kRepeatRecord: {
                const uint64_t n = in.Varint();
                if (in.Failed()) break;
                if (replay.runs_.empty() || n == 0 || n > kMaxFrames - replay.frameCount_) {
                    in.Fail("a repeat out of place");
                    break;
                }
                replay.runs_.back().count += n;
                replay.frameCount_ += n;
                break;
            }
            case kCheckRecord: {
                const uint32_t hash = in.U32();
                if (!in.Failed()) replay.AddCheck(hash);
                break;
            }
            case kGameStartRecord: replay.AddGameStart(); break;
            case kEndRecord: ended = true; break;
            default:
                if (record >= kRecentRecord &&
                    static_cast<size_t>(record - kRecentRecord) / kRecentLongRun < replay.recent_.size()) {
                    const unsigned times = (record - kRecentRecord) % kRecentLongRun;
                    uint64_t n = times + 1;
                    if (times == kRecentLongRun - 1) {
                        const uint64_t more = in.Varint();
                        if (in.Failed()) break;
                        // Beyond any game (and beyond adding without overflow).
                        n = more < kMaxFrames ? kRecentLongRun + more : kMaxFrames + 1;
                    }
                    if (n > kMaxFrames - replay.frameCount_) {
                        in.Fail("a repeat out of place");
                        break;
                    }
                    replay.AddRun(replay.recent_[(record - kRecentRecord) / kRecentLongRun]);
                    replay.runs_.back().count = n;
                    replay.frameCount_ += n;
                } else {
                    in.Fail(record >= kRecentRecord ? "a frame named before it was read" : "an unknown record");
                }
                break;
        }
    }
    if (in.Failed()) return fail("damaged (" + in.Error() + ")");
    if (in.Left() != 0) return fail("damaged (bytes after its end record)");
    if (replay.runs_.empty()) return fail("damaged (no frames)");
    *out = std::move(replay);
    return true;
}

bool WriteReplayFile(const std::string& path, const ReplayFile& replay, std::string* error) {
    const std::vector<uint8_t> bytes = replay.Encode();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        if (error != nullptr) *error = path + ": cannot be written";
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        if (error != nullptr) *error = path + ": could not be written whole (disk full?)";
        std::remove(path.c_str());
        return false;
    }
    return true;
}

bool ReadReplayFile(const std::string& path, ReplayFile* out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = path + ": " + why;
        return false;
    };
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return fail("cannot be opened");
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        if (bytes.size() + got > kMaxFileSize) return fail("too large for a replay");
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (std::ferror(file.get()) != 0) return fail("cannot be read");
    std::string why;
    if (!ReplayFile::Decode(bytes.data(), bytes.size(), out, &why)) return fail(why);
    return true;
}

}  // namespace platform
