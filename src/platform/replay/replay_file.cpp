#include "platform/replay/replay_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/range_coder.h"
#include "platform/api/system_clock.h"

namespace platform {
namespace {

constexpr char kMagic[] = "VANTORA3 REPLAY\r\n\x1a\n";
constexpr size_t kMagicSize = sizeof(kMagic) - 1;
constexpr size_t kHeaderSize = kMagicSize + 2 + 2 + 4 + 4 + 4;
// A bigger file, or a body said to be bigger, is refused before it is read.
// A body of 16 MB holds some thirty hours of play; the frames read from it
// never take more than a gigabyte or so.
constexpr size_t kMaxFileSize = size_t{256} << 20;
constexpr size_t kMaxBodySize = size_t{16} << 20;

constexpr uint8_t kFrameRecord = 'F';
constexpr uint8_t kChangedRecord = 'D';
constexpr uint8_t kCheckRecord = 'S';
constexpr uint8_t kGameStartRecord = 'G';
constexpr uint8_t kEndRecord = 'E';
// 0x80 + i: the i-th most recent different shape (0: the frame before's).
constexpr uint8_t kRecentRecord = 0x80;
constexpr size_t kRecentShapes = 0x80;
// A 'D' record's steps through the frame before's calls; any other byte
// begins a call of the new shape.
constexpr uint8_t kCopyCall = 0xF0;
constexpr uint8_t kDropCall = 0xF1;
constexpr uint8_t kShapeEnd = 0xF2;

// A counter reading in a frame's shape: its change follows the shape, in
// whole steps of a real backend's counter (kCounterGrainNanoseconds) or, where
// it is not whole, in nanoseconds. The shape's ReplayCall keeps which in
// its value.
constexpr uint8_t kCounterStepsCall = 7;
constexpr int64_t kShapeSteps = 0;
constexpr int64_t kShapeNanoseconds = 1;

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

// Writes a call of a frame's shape (a counter's kind without its change).
void PutShapeCall(std::vector<uint8_t>* out, const ReplayCall& call) {
    if (call.kind == ReplayCall::Kind::Counter) {
        out->push_back(call.value == kShapeSteps ? kCounterStepsCall : static_cast<uint8_t>(call.kind));
        return;
    }
    out->push_back(static_cast<uint8_t>(call.kind));
    switch (call.kind) {
        case ReplayCall::Kind::Milliseconds: PutSigned(out, call.value); break;
        case ReplayCall::Kind::KeyState:
            PutVarint(out, static_cast<uint32_t>(call.virtualKey));
            PutVarint(out, CodeKeyState(call.value));
            break;
        case ReplayCall::Kind::Pump:
        case ReplayCall::Kind::Wait: PutEvents(out, call.events); break;
        default: break;
    }
}

// A frame's calls as its shape and, apart, its counter changes: a real
// clock's changes differ from frame to frame while the rest stays, so the
// shapes repeat and the changes, kept together, are small numbers the
// coder learns the rhythm of.
void SplitFrame(const ReplayFile::Calls& calls, ReplayFile::Calls* shape, std::vector<int64_t>* changes) {
    *shape = calls;
    changes->clear();
    for (ReplayCall& call : *shape) {
        if (call.kind != ReplayCall::Kind::Counter) continue;
        const bool whole = call.value % kCounterGrainNanoseconds == 0;
        changes->push_back(whole ? call.value / kCounterGrainNanoseconds : call.value);
        call.value = whole ? kShapeSteps : kShapeNanoseconds;
    }
}

// Writes shape as its changes from the shape before: the calls kept,
// dropped and new, in order.
void PutChangedShape(std::vector<uint8_t>* out, const ReplayFile::Calls& before, const ReplayFile::Calls& shape) {
    out->push_back(kChangedRecord);
    size_t j = 0;
    for (size_t i = 0; i < shape.size(); ++i) {
        if (j < before.size() && shape[i] == before[j]) {
            out->push_back(kCopyCall);
            ++j;
            continue;
        }
        // A call left out, or one replaced by another of its kind.
        if (j < before.size() &&
            ((j + 1 < before.size() && shape[i] == before[j + 1]) || shape[i].kind == before[j].kind)) {
            out->push_back(kDropCall);
            ++j;
            if (j < before.size() && shape[i] == before[j]) {
                out->push_back(kCopyCall);
                ++j;
                continue;
            }
        }
        PutShapeCall(out, shape[i]);
    }
    out->push_back(kShapeEnd);
}

// Reads the body; every read is bounded by what is left, so no input makes
// it run long or allocate more than the file's own size over again.
class BodyReader {
public:
    // Reads size bytes at data, which begin at byte base of the body.
    BodyReader(const uint8_t* data, size_t size, size_t base) : data_(data), size_(size), base_(base) {}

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
        if (error_.empty()) error_ = why + " at byte " + std::to_string(kHeaderSize + base_ + offset);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t base_;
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

// Reads a call of a shape whose kind byte was just read.
bool ReadShapeCall(BodyReader* in, uint8_t kind, ReplayCall* call) {
    if (kind == kCounterStepsCall) {
        call->kind = ReplayCall::Kind::Counter;
        call->value = kShapeSteps;
        return true;
    }
    call->kind = static_cast<ReplayCall::Kind>(kind);
    switch (call->kind) {
        case ReplayCall::Kind::Counter: call->value = kShapeNanoseconds; break;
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

// Reads an 'F' record's shape.
bool ReadShape(BodyReader* in, ReplayFile::Calls* shape) {
    const uint64_t count = in->Varint();
    // Every call takes a byte at least.
    if (in->Failed() || count > in->Left()) return in->Fail("a frame longer than the file"), false;
    shape->assign(static_cast<size_t>(count), ReplayCall{});
    for (ReplayCall& call : *shape) {
        const uint8_t kind = in->Byte();
        if (in->Failed() || !ReadShapeCall(in, kind, &call)) return false;
    }
    return true;
}

// Reads a 'D' record's shape, as changes from before.
bool ReadChangedShape(BodyReader* in, const ReplayFile::Calls& before, ReplayFile::Calls* shape) {
    shape->clear();
    size_t j = 0;
    for (;;) {
        const uint8_t op = in->Byte();
        if (in->Failed()) return false;
        if (op == kShapeEnd) return true;
        if (op == kCopyCall || op == kDropCall) {
            if (j >= before.size()) return in->Fail("a change beyond the frame before"), false;
            if (op == kCopyCall) shape->push_back(before[j]);
            ++j;
            continue;
        }
        ReplayCall call;
        if (!ReadShapeCall(in, op, &call)) return false;
        shape->push_back(std::move(call));
    }
}

// The calls of a frame of shape whose counter changes follow.
bool ReadFrame(BodyReader* in, const ReplayFile::Calls& shape, ReplayFile::Calls* calls) {
    *calls = shape;
    for (ReplayCall& call : *calls) {
        if (call.kind != ReplayCall::Kind::Counter) continue;
        const int64_t change = in->Signed();
        if (in->Failed()) return false;
        if (call.value == kShapeNanoseconds) {
            call.value = change;
            continue;
        }
        constexpr int64_t kMost = INT64_MAX / kCounterGrainNanoseconds;
        if (change > kMost || change < -kMost) return in->Fail("a number out of range"), false;
        call.value = change * kCounterGrainNanoseconds;
    }
    return true;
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
    // Only the recent frames are searched, so that adding stays quick: a
    // frame last seen long ago is kept again.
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
    std::vector<uint8_t> body;    // the records
    std::vector<uint8_t> clocks;  // the frames' counter changes, in order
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
    std::vector<Calls> recent;  // the shapes as the reader will keep them, the latest first
    Calls shape;
    std::vector<int64_t> changes;
    std::vector<uint8_t> whole;
    std::vector<uint8_t> changed;
    for (const Frames& run : runs_) {
        SplitFrame(distinct_[run.frame], &shape, &changes);
        for (uint64_t n = 0; n < run.count; ++n) {
            putMarksDue();
            const auto seen = std::find(recent.begin(), recent.end(), shape);
            if (seen != recent.end()) {
                body.push_back(static_cast<uint8_t>(kRecentRecord + (seen - recent.begin())));
                std::rotate(recent.begin(), seen, seen + 1);
            } else {
                // In full, or as its changes from the frame before where that is shorter.
                whole.assign(1, kFrameRecord);
                PutVarint(&whole, shape.size());
                for (const ReplayCall& call : shape) PutShapeCall(&whole, call);
                changed.clear();
                if (!recent.empty()) PutChangedShape(&changed, recent.front(), shape);
                const bool asChanges = !recent.empty() && changed.size() <= whole.size();
                body.insert(body.end(), asChanges ? changed.begin() : whole.begin(),
                            asChanges ? changed.end() : whole.end());
                recent.insert(recent.begin(), shape);
                if (recent.size() > kRecentShapes) recent.pop_back();
            }
            for (int64_t change : changes) PutSigned(&clocks, change);
            ++frames;
        }
    }
    putMarksDue();
    body.push_back(kEndRecord);
    // The counter changes after the records, together: each is coded in
    // the context of the ones before it, which is what predicts it.
    std::vector<uint8_t> records;
    records.swap(body);
    PutVarint(&body, records.size());
    body.insert(body.end(), records.begin(), records.end());
    body.insert(body.end(), clocks.begin(), clocks.end());

    const std::vector<uint8_t> coded = RangeCoder::Encode(body.data(), body.size());
    // Laid out in place (GCC 12 sees overflows that are none in a vector
    // grown byte by byte after a range insert).
    std::vector<uint8_t> file(kHeaderSize + coded.size());
    uint8_t* at = file.data();
    std::memcpy(at, kMagic, kMagicSize);
    at += kMagicSize;
    for (const uint16_t v : {kVersion, kFramesPerCheck}) {
        for (int i = 0; i < 2; ++i) *at++ = static_cast<uint8_t>(v >> (8 * i));
    }
    for (const uint32_t v :
         {static_cast<uint32_t>(body.size()), Crc32(body.data(), body.size()), static_cast<uint32_t>(coded.size())}) {
        for (int i = 0; i < 4; ++i) *at++ = static_cast<uint8_t>(v >> (8 * i));
    }
    if (!coded.empty()) std::memcpy(at, coded.data(), coded.size());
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
    const uint32_t codedSize = GetU32(data + kMagicSize + 12);
    if (version > kVersion) {
        return fail("made by a newer game (replay format " + std::to_string(version) + "; this game reads up to " +
                    std::to_string(kVersion) + ")");
    }
    if (version == 0 || framesPerCheck != kFramesPerCheck || bodySize > kMaxBodySize) {
        return fail("damaged in its header");
    }
    if (size - kHeaderSize < codedSize) return fail("truncated");
    if (size - kHeaderSize > codedSize) return fail("damaged (bytes after its end)");
    // The body is kept entropy coded (base/range_coder.h); the sum is of
    // the body itself, so a damage anywhere is caught whatever the coder
    // makes of it.
    std::vector<uint8_t> decoded;
    if (!RangeCoder::Decode(data + kHeaderSize, codedSize, bodySize, &decoded)) {
        return fail("damaged (its body does not decode)");
    }
    const uint8_t* body = decoded.data();
    if (Crc32(body, bodySize) != crc) return fail("damaged (its check sum does not match)");

    // The sum held, yet the records must make sense on their own as well: a
    // file may have been made wrongly.
    ReplayFile replay;
    BodyReader head(body, bodySize, 0);
    const uint64_t recordsSize = head.Varint();
    if (!head.Failed() && recordsSize > head.Left()) head.Fail("records longer than the file");
    if (head.Failed()) return fail("damaged (" + head.Error() + ")");
    const size_t clocksAt = head.Offset() + static_cast<size_t>(recordsSize);
    BodyReader in(body + head.Offset(), static_cast<size_t>(recordsSize), head.Offset());
    BodyReader clocks(body + clocksAt, bodySize - clocksAt, clocksAt);
    std::vector<Calls> recent;  // as the writer kept them
    Calls shape;
    Calls calls;
    bool ended = false;
    while (!ended && !in.Failed() && !clocks.Failed()) {
        const uint8_t record = in.Byte();
        if (in.Failed()) break;
        const Calls* frameShape = nullptr;
        switch (record) {
            case kFrameRecord:
            case kChangedRecord:
                if (record == kChangedRecord && recent.empty()) {
                    in.Fail("a change to no frame");
                    break;
                }
                if (record == kFrameRecord ? !ReadShape(&in, &shape) : !ReadChangedShape(&in, recent.front(), &shape)) {
                    break;
                }
                recent.insert(recent.begin(), shape);
                if (recent.size() > kRecentShapes) recent.pop_back();
                frameShape = &recent.front();
                break;
            case kCheckRecord: {
                const uint32_t hash = in.U32();
                if (!in.Failed()) replay.AddCheck(hash);
                break;
            }
            case kGameStartRecord: replay.AddGameStart(); break;
            case kEndRecord: ended = true; break;
            default:
                if (record >= kRecentRecord && static_cast<size_t>(record - kRecentRecord) < recent.size()) {
                    const auto seen = recent.begin() + (record - kRecentRecord);
                    std::rotate(recent.begin(), seen, seen + 1);
                    frameShape = &recent.front();
                } else {
                    in.Fail(record >= kRecentRecord ? "a frame named before it was read" : "an unknown record");
                }
                break;
        }
        if (frameShape != nullptr && ReadFrame(&clocks, *frameShape, &calls)) replay.AddFrame(std::move(calls));
    }
    if (in.Failed()) return fail("damaged (" + in.Error() + ")");
    if (clocks.Failed()) return fail("damaged (" + clocks.Error() + ")");
    if (in.Left() != 0) return fail("damaged (bytes after its end record)");
    if (clocks.Left() != 0) return fail("damaged (counter readings left over)");
    if (replay.runs_.empty()) return fail("damaged (no frames)");
    *out = std::move(replay);
    return true;
}

bool WriteReplayFile(const std::string& path, const ReplayFile& replay, std::string* error) {
    const std::vector<uint8_t> bytes = replay.Encode();
    // Written beside its place, then put there whole: a write cut short (a
    // full disk, the program stopped) leaves no half replay, and keeps the
    // file of the same name that was there.
    const std::string part = path + kPartSuffix;
    std::FILE* file = std::fopen(part.c_str(), "wb");
    if (file == nullptr) {
        if (error != nullptr) *error = path + ": cannot be written";
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        if (error != nullptr) *error = path + ": could not be written whole (disk full?)";
        std::remove(part.c_str());
        return false;
    }
    std::error_code renamed;
    std::filesystem::rename(part, path, renamed);
    if (renamed) {
        if (error != nullptr) *error = path + ": cannot be written (" + renamed.message() + ")";
        std::remove(part.c_str());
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
