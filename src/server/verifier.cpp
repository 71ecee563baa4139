/*
 * Runs one thread that takes waiting entries from Storage under a lease, checks each in a forked
 * child under resource limits, and writes what comes of it. Run loops over ClaimNext and Check,
 * then chooses Finish, Retry or Release from the Outcome that Check returns. Check writes the file
 * to the work folder and reads the child's stdout through a pipe. It renews the lease while the
 * child runs and kills the child on stop, time-out or a lost lease. Stop, Nudge and the thread
 * share stop_ and nudged_, and the thread is joined by Stop or the destructor.
 */
#include "server/verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <utility>
#include <vector>

#include "server/verify_child.h"

namespace server {

namespace {

// Sets one limit (soft and hard alike) in the child before exec.
void Limit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    setrlimit(resource, &limit);
}

// Two random 32-bit words and the process id make the owner name, so servers sharing one queue
// hold leases under different names.
std::string RandomOwner() {
    std::random_device seed;
    char text[40];
    std::snprintf(text, sizeof text, "%08x%08x-%d", seed(), seed(), static_cast<int>(getpid()));
    return text;
}

}  // namespace

Verifier::Verifier(Storage& storage, std::string program, std::string workFolder, VerifierLimits limits)
    : storage_(storage),
      program_(std::move(program)),
      workFolder_(std::move(workFolder)),
      limits_(limits),
      owner_(RandomOwner()) {}

// Joining here keeps the thread from outliving the object it runs on.
Verifier::~Verifier() { Stop(); }

void Verifier::Start() {
    thread_ = std::thread([this] { Run(); });
}

// nudged_ is set under the lock so that a notify landing between the wait's predicate check and
// its sleep is not lost.
void Verifier::Nudge() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        nudged_ = true;
    }
    wake_.notify_one();
}

// stop_ is set before the wake, and Check tests it every 200 ms of polling, so a check under way
// ends within about that time.
void Verifier::Stop() {
    stop_ = true;
    Nudge();
    if (thread_.joinable()) thread_.join();
}

int64_t Verifier::NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Verifier::Run() {
    while (!stop_) {
        std::string error;
        // The lease runs from now for leaseMs; error is fresh each round, so a message is printed
        // once.
        const std::optional<Claim> claim = storage_.ClaimNext(owner_, NowMs(), NowMs() + limits_.leaseMs, &error);
        if (!error.empty()) std::fprintf(stderr, "vantora3-server: %s\n", error.c_str());
        if (!claim) {
            // Nothing waits (or an entry waits out its pause): look again
            // within a second, at once after a submission.
            std::unique_lock<std::mutex> hold(lock_);
            // A nudge that came during a check leaves nudged_ set, so the next empty wait returns
            // at once.
            wake_.wait_for(hold, std::chrono::seconds(1), [this] { return nudged_; });
            nudged_ = false;
            continue;
        }
        Verdict verdict;
        std::string why;
        switch (Check(*claim, &verdict, &why)) {
            case Outcome::Verdict:
                // Finish returning false with no error means the entry was no longer waiting or no
                // longer ours, which is nothing to report.
                if (!storage_.Finish(claim->id, owner_, verdict, &error) && !error.empty())
                    std::fprintf(stderr, "vantora3-server: %s\n", error.c_str());
                break;
            case Outcome::OurFault:
                std::fprintf(stderr, "vantora3-server: the check of entry %lld failed (%s), try %d of %d\n",
                             static_cast<long long>(claim->id), why.c_str(), claim->attempts + 1, limits_.tries);
                // With tries 3 and retryPauseMs 2000, attempts 0 waits 2000 ms and attempts 1
                // waits 4000 ms. At attempts 2, 2 + 1 >= 3 sends the entry to review.
                if (claim->attempts + 1 >= limits_.tries) {
                    Verdict review;
                    review.state = EntryState::Review;
                    review.reason = "The server could not check this game; a person will look at it.";
                    storage_.Finish(claim->id, owner_, review, &error);
                } else {
                    storage_.Retry(claim->id, owner_, NowMs() + int64_t{limits_.retryPauseMs} * (claim->attempts + 1),
                                   &error);
                }
                break;
            // Stopping is not the game's fault and not counted, so the entry goes back uncounted.
            case Outcome::Stopped: storage_.Release(claim->id, owner_, &error); break;
            // Another owner holds the entry now, so nothing is written for it.
            case Outcome::LostClaim: break;
        }
    }
}

Verifier::Outcome Verifier::Check(const Claim& claim, Verdict* verdict, std::string* why) {
    // The entry id and the owner name keep files apart when several servers share a work folder.
    const std::string path = workFolder_ + "/entry-" + std::to_string(claim.id) + "-" + owner_ + ".v3replay";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(claim.file.data(), static_cast<std::streamsize>(claim.file.size()));
        if (!out.flush()) {
            *why = "its file could not be written to " + workFolder_;
            return Outcome::OurFault;
        }
    }
    // Removes the written file on every return below, once the child is done with it.
    struct Cleanup {
        std::string path;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } cleanup{path};

    int pipeEnds[2];
    // With close-on-exec on both ends, only the end that dup2 copies onto stdout (a copy without
    // the flag) reaches the checker.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        *why = "no pipe";
        return Outcome::OurFault;
    }
    // Everything the child needs is made before the fork: between fork and
    // exec only async-signal-safe calls.
    const std::vector<std::string> words = {program_, kVerifyChildOption, path};
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const VerifierLimits limits = limits_;
    // The server's pid is taken before the fork so the child can tell whether its parent died
    // before prctl took hold.
    const pid_t server = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // A checker outlives no server, however the server ends (the
        // signal follows the forking thread, which outlives every check).
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent is already gone, so no death signal would come.
        if (getppid() != server) _exit(126);
        dup2(pipeEnds[1], STDOUT_FILENO);
        const int none = open("/dev/null", O_RDONLY);
        if (none >= 0) dup2(none, STDIN_FILENO);
        // The server's sockets and database stay with the server.
        close_range(3, ~0U, 0);
        Limit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpuSeconds));
#if !defined(__SANITIZE_ADDRESS__)
        // (The sanitizers' shadow memory needs terabytes of address space.)
        Limit(RLIMIT_AS, static_cast<rlim_t>(limits.memoryBytes));
#endif
        Limit(RLIMIT_NOFILE, static_cast<rlim_t>(limits.openFiles));
        // The check makes no process and no thread.
        Limit(RLIMIT_NPROC, 0);
        Limit(RLIMIT_CORE, 0);
        // Files the child writes stop at 1 MiB.
        Limit(RLIMIT_FSIZE, 1 << 20);
        execv(argv[0], argv.data());
        // No line is printed, so the server counts a failed exec as "gave no answer (status 127)".
        _exit(127);
    }
    // With the parent's write end closed, read sees end-of-file once the child's stdout closes.
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        *why = "no child process";
        return Outcome::OurFault;
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(limits_.wallSeconds);
    // The lease is renewed every third of it: 15000 ms gives a renewal every 5000 ms.
    Clock::time_point renewAt = Clock::now() + std::chrono::milliseconds(limits_.leaseMs / 3);
    std::string output;
    Outcome cut = Outcome::Verdict;
    for (;;) {
        pollfd wait{pipeEnds[0], POLLIN, 0};
        // The 200 ms timeout lets the stop, deadline and renewal tests run even while the child is
        // silent.
        const int ready = poll(&wait, 1, 200);
        if (ready > 0) {
            char buffer[4096];
            const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
            // A read of 0 (output closed) or an error ends the reading.
            if (got <= 0) break;
            // Only the line matters: a child that talks on is cut off.
            if (output.size() < 64 * 1024) output.append(buffer, static_cast<size_t>(got));
        }
        // Stop comes before the deadline and the deadline before renewal, so a stop is never
        // reported as a time-out.
        if (stop_) {
            cut = Outcome::Stopped;
        } else if (Clock::now() >= deadline) {
            cut = Outcome::OurFault;
            *why = "no answer in " + std::to_string(limits_.wallSeconds) + " s";
        } else if (Clock::now() >= renewAt) {
            std::string error;
            // A false from Renew, whether the lease was taken or the database failed, is treated
            // as a lost claim.
            if (!storage_.Renew(claim.id, owner_, NowMs() + limits_.leaseMs, &error)) cut = Outcome::LostClaim;
            renewAt = Clock::now() + std::chrono::milliseconds(limits_.leaseMs / 3);
        }
        if (cut != Outcome::Verdict) {
            kill(child, SIGKILL);
            break;
        }
    }
    close(pipeEnds[0]);
    // A child that closed its output may still run: it is waited for as
    // long as the bounds allow, then killed.
    int status = 0;
    for (;;) {
        // Without a cut the wait is WNOHANG so stop and the deadline can still kill the child;
        // after SIGKILL it blocks.
        const pid_t done = waitpid(child, &status, cut == Outcome::Verdict ? WNOHANG : 0);
        if (done == child || (done < 0 && errno != EINTR)) break;
        if (done == 0 && (stop_ || Clock::now() >= deadline)) {
            cut = stop_ ? Outcome::Stopped : Outcome::OurFault;
            *why = "no end in " + std::to_string(limits_.wallSeconds) + " s";
            kill(child, SIGKILL);
        } else if (done == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (cut != Outcome::Verdict) return cut;
    if (!WIFEXITED(status)) {
        *why = "the checker died of signal " + std::to_string(WTERMSIG(status));
        return Outcome::OurFault;
    }
    ChildAnswer answer;
    // With no newline, find gives npos and the whole output is read as the line.
    const std::string line = output.substr(0, output.find('\n'));
    if (!ReadChildLine(line, &answer)) {
        *why = "the checker gave no answer (status " + std::to_string(WEXITSTATUS(status)) + ")";
        return Outcome::OurFault;
    }
    if (answer.verified) {
        *verdict = {EntryState::Verified, answer.score, answer.level, answer.seconds, ""};
    } else {
        *verdict = {EntryState::Refused, 0, 0, 0, "This game was refused: " + answer.reason + "."};
    }
    return Outcome::Verdict;
}

}  // namespace server
