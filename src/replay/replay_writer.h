// Writes a replay file as its game goes on, off the game's thread: the
// header and beginning when the game begins, a chunk of inputs each time
// some come (coded and appended, then flushed to the disk), the end when
// the game ends, then the file is moved to its name. A file on its way is
// a ".part" beside its place; cut short (the program killed, the power
// gone) it keeps its inputs up to its last whole chunk. The writer keeps
// the cap: a chunk that would take the file past kMaxFileBytes ends it
// there instead. Where threads are not to be had (the page, whose files
// are in memory) the work is done at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "replay/replay_file.h"

namespace replay {

class Writer {
public:
    // problem is told each failure (a line naming the file), on the writer's thread.
    explicit Writer(std::function<void(const std::string&)> problem);
    // Writes out what was handed, then stops.
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Starts the file at partPath for a game of rules version rules.
    void Begin(std::string partPath, uint32_t rules, Beginning beginning);
    // Appends a chunk of the game's coded inputs, its score then beside them.
    void Inputs(std::vector<uint8_t> plain, int score);
    // Ends the file, then done(partPath, whole) runs on the writer's side
    // (whole: every byte of it reached the disk).
    void End(std::function<void(const std::string& partPath, bool whole)> done);
    // Waits until everything handed so far is written.
    void Drain();

private:
    void Run(std::function<void()> job);
    void Work();
    bool Append(const std::vector<uint8_t>& bytes);
    void Close();

    std::function<void(const std::string&)> problem_;
    // The file's side: touched only by the jobs.
    std::FILE* file_ = nullptr;
    std::string path_;
    size_t size_ = 0;
    bool failed_ = false;
    bool capped_ = false;
    std::unique_ptr<RangeCoder::Context> context_;
    // The queue between the game's thread and the writer's.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
#ifndef __EMSCRIPTEN__
    std::thread thread_;
#endif
};

}  // namespace replay
