/*
 * Writes replay files on one worker thread that runs queued jobs in the order they were handed.
 * Begin, Inputs and End each queue one closure, and only those closures touch the file, its size,
 * its failure and cap flags and the coder's context, so no lock guards them. The mutex guards only
 * the queue, busy_ and stopping_. Drain waits until the queue is empty and no job runs, and the
 * destructor lets the worker finish every queued job before joining it. Under Emscripten there is
 * no thread and each job runs as it is handed.
 */
#include "replay/replay_writer.h"

#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace replay {
namespace {

// Pushes what the C library holds, and then what the system holds, to the
// disk: a power cut after this keeps the chunk.
bool ToDisk(std::FILE* file) {
    if (std::fflush(file) != 0) return false;
#if defined(_WIN32)
    return _commit(_fileno(file)) == 0;
#elif defined(__EMSCRIPTEN__)
    // Under Emscripten the flush alone counts as reaching the disk.
    return true;
#else
    return fdatasync(fileno(file)) == 0;
#endif
}

}  // namespace

bool InUse(const std::string& path) {
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    // Tries a shared lock without waiting; it fails while another descriptor holds the exclusive
    // lock that Begin takes. A file that cannot be opened gives false.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
    close(fd);
    return held;
#else
    (void)path;
    return false;
#endif
}

Writer::Writer(std::function<void(const std::string&)> problem) : problem_(std::move(problem)) {
#ifndef __EMSCRIPTEN__
    thread_ = std::thread([this] { Work(); });
#endif
}

Writer::~Writer() {
#ifndef __EMSCRIPTEN__
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so the worker cannot miss it between checking its predicate and
        // waiting.
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
#endif
    // Closes a file that Begin left open when no End came.
    Close();
}

void Writer::Run(std::function<void()> job) {
#ifdef __EMSCRIPTEN__
    job();
#else
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
#endif
}

void Writer::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Stopping with jobs still queued runs them first; the worker returns only once the queue
        // is empty.
        if (jobs_.empty()) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        // busy_ keeps Drain waiting while a job runs with the lock released, which lets the game's
        // thread queue more meanwhile.
        busy_ = true;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) drained_.notify_all();
    }
}

void Writer::Drain() {
#ifndef __EMSCRIPTEN__
    std::unique_lock<std::mutex> lock(mutex_);
    drained_.wait(lock, [this] { return jobs_.empty() && !busy_; });
#endif
}

bool Writer::Append(const std::vector<uint8_t>& bytes) {
    if (file_ == nullptr || failed_) return false;
    // A failure sticks: every later Append refuses, so the file never gets bytes after a gap.
    // size_ counts only bytes that reached the disk.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || !ToDisk(file_)) {
        failed_ = true;
        if (problem_) problem_(path_ + ": could not be written whole (disk full?); the replay stops there");
        return false;
    }
    size_ += bytes.size();
    return true;
}

void Writer::Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

void Writer::Begin(std::string partPath, uint32_t rules, Beginning beginning) {
    Run([this, partPath = std::move(partPath), rules, beginning = std::move(beginning)] {
        Close();
        path_ = partPath;
        size_ = 0;
        failed_ = false;
        capped_ = false;
        // A fresh context for each file, matching the fresh one the reader decodes the first
        // inputs chunk with.
        context_ = std::make_unique<RangeCoder::Context>();
        file_ = std::fopen(path_.c_str(), "wb");
        if (file_ == nullptr) {
            failed_ = true;
            if (problem_) problem_(path_ + ": cannot be written");
            return;
        }
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
        // Held while the game is on, so that another copy of the program
        // starting meanwhile leaves it alone (InUse); Windows' own sharing
        // rules keep an open file from being moved.
        flock(fileno(file_), LOCK_EX | LOCK_NB);
#endif
        std::vector<uint8_t> bytes = FileHeader(rules);
        const std::vector<uint8_t> begins = BeginningChunk(beginning);
        bytes.insert(bytes.end(), begins.begin(), begins.end());
        // The header and the beginning go out in one write and one flush.
        Append(bytes);
    });
}

void Writer::Inputs(std::vector<uint8_t> plain, int score) {
    Run([this, plain = std::move(plain), score] {
        if (file_ == nullptr || failed_ || capped_) return;
        const std::vector<uint8_t> chunk = InputsChunk(plain, score, *context_);
        // The end must still fit under the cap after this chunk.
        if (size_ + chunk.size() + EndChunkSize() > kMaxFileBytes) {
            // Example: with size_ 100 under the cap, a chunk of 90 and an end of 14 come to 4
            // over. The end is written with kCapped, and this chunk and every later one is
            // dropped.
            capped_ = true;
            Append(EndChunk(kCapped));
            return;
        }
        Append(chunk);
    });
}

void Writer::End(std::function<void(const std::string& partPath, bool whole)> done) {
    Run([this, done = std::move(done)] {
        if (file_ == nullptr) return;
        // When capped, the end chunk is already written, so none is added; whole also needs no
        // earlier failure.
        const bool whole = capped_ || Append(EndChunk(kEnded));
        Close();
        if (done) done(path_, whole && !failed_);
    });
}

}  // namespace replay
