// The server's verification thread: claims waiting entries from the
// storage (a lease, renewed while a check runs), checks each file in a
// child process of the server's own program (verify_child.h) under limits
// on CPU time, memory, open files and processes, killed past a wall-clock
// bound, and writes the verdict once. A crash, a kill or a time-out of the
// checker is ours: the entry waits a pause and is checked again, and after
// kTries such failures it is left for a person (state review). Stopping
// kills a check under way and gives its entry back to the queue.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "server/storage.h"

namespace server {

struct VerifierLimits {
    int cpuSeconds = 120;                      // a two-hour game checks in well under a minute
    uint64_t memoryBytes = uint64_t{2} << 30;  // address space
    int openFiles = 64;
    int wallSeconds = 300;
    int tries = 3;            // checks that fail for our reasons before a person looks
    int retryPauseMs = 2000;  // times the tries so far
    int leaseMs = 15000;      // renewed every third of it while a check runs
};

class Verifier {
public:
    // program: the server's own executable; workFolder: where each file is
    // written for its child (emptied of it afterwards).
    Verifier(Storage& storage, std::string program, std::string workFolder, VerifierLimits limits = {});
    ~Verifier();
    Verifier(const Verifier&) = delete;
    Verifier& operator=(const Verifier&) = delete;

    // Starts the thread.
    void Start();
    // Wakes the thread at once (a submission came).
    void Nudge();
    // Stops the thread, a check under way killed and its entry given back.
    void Stop();

private:
    enum class Outcome { Verdict, OurFault, Stopped, LostClaim };

    void Run();
    // Checks claim in a child: a verdict, or why it failed in *why.
    Outcome Check(const Claim& claim, Verdict* verdict, std::string* why);
    int64_t NowMs() const;

    Storage& storage_;
    std::string program_;
    std::string workFolder_;
    VerifierLimits limits_;
    std::string owner_;  // this server's name on its leases
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::condition_variable wake_;
    bool nudged_ = false;
};

}  // namespace server
