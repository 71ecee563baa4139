// The Wayland picture's shared memory: a file of the size asked, reserved
// whole and sealed against shrinking; the reservation tried again after a
// signal and its refusal an error with a reason; a file in XDG_RUNTIME_DIR,
// left without a name, where the system has no memfd. The system calls are
// replaced where a test needs a step to fail.
#include "platform/sdl/wayland_shared_memory.h"
#include "case_name.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using platform::CreateSharedMemoryFile;
using platform::SharedMemoryCalls;

// An odd size, so that a size rounded to pages would show.
constexpr size_t kBytes = 3 * 1024 * 1024 + 5;
constexpr int kCallTheSystem = 0;

// What the replaced reservation answers, call by call; kCallTheSystem: the
// real posix_fallocate's answer. Past the end, the system's.
std::vector<int> reserveAnswers;
size_t reserveCalls = 0;

int ScriptedReserve(int fd, off_t offset, off_t length) {
    const size_t call = reserveCalls++;
    if (call < reserveAnswers.size() && reserveAnswers[call] != kCallTheSystem) return reserveAnswers[call];
    return posix_fallocate(fd, offset, length);
}

int NoMemfd(const char* /*name*/, unsigned int /*flags*/) {
    errno = ENOSYS;
    return -1;
}

int SystemMemfd(const char* name, unsigned int flags) { return memfd_create(name, flags); }

size_t OpenDescriptors() {
    return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

class WaylandSharedMemory : public ::testing::Test {
protected:
    void SetUp() override {
        reserveAnswers.clear();
        reserveCalls = 0;
        if (const char* dir = std::getenv("XDG_RUNTIME_DIR")) runtimeDir_ = dir;
    }
    void TearDown() override {
        platform::TEST_SetSharedMemoryCalls(nullptr);
        if (runtimeDir_) {
            setenv("XDG_RUNTIME_DIR", runtimeDir_->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        if (!tempDir_.empty()) fs::remove_all(tempDir_);
    }
    // A fresh XDG_RUNTIME_DIR of the test's own.
    std::string UseTempRuntimeDir() {
        std::string pattern = (fs::temp_directory_path() / "v3-runtime-XXXXXX").string();
        tempDir_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
        setenv("XDG_RUNTIME_DIR", tempDir_.c_str(), 1);
        return tempDir_;
    }

private:
    std::optional<std::string> runtimeDir_;
    std::string tempDir_;
};

// A new file that is usable: of the size asked, closed on exec, its last
// byte written through a mapping. Its descriptor (-1: none) and its status.
int UsableFile(struct stat* st) {
    std::string why;
    const int fd = CreateSharedMemoryFile(kBytes, &why);
    EXPECT_GE(fd, 0) << why;
    if (fd < 0 || fstat(fd, st) != 0) return -1;
    EXPECT_EQ(static_cast<size_t>(st->st_size), kBytes);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    void* data = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    EXPECT_NE(data, MAP_FAILED);
    if (data != MAP_FAILED) {
        static_cast<char*>(data)[kBytes - 1] = 1;
        munmap(data, kBytes);
    }
    return fd;
}

TEST_F(WaylandSharedMemory, AFileOfTheSizeAskedReservedWholeAndSealedAgainstShrinking) {
    struct stat st {};
    const int fd = UsableFile(&st);
    ASSERT_GE(fd, 0);
    // Every page is there before anyone writes: nothing left to fail later.
    EXPECT_GE(static_cast<size_t>(st.st_blocks) * 512, kBytes);
    const int seals = fcntl(fd, F_GET_SEALS);
    EXPECT_NE(seals & F_SEAL_SHRINK, 0);
    EXPECT_NE(ftruncate(fd, 4096), 0);
    EXPECT_EQ(errno, EPERM);
    // Growing is no danger to a reader, and allowed.
    EXPECT_EQ(ftruncate(fd, kBytes + 4096), 0);
    close(fd);
}

// The reservation's answers, and what comes of them.
struct ReserveCase {
    const char* name;
    std::vector<int> answers;
    const char* why;  // empty: a usable file
    bool reserved;    // its pages there from the start
};

void PrintTo(const ReserveCase& c, std::ostream* out) { *out << c.name; }

class WaylandSharedMemoryReserve : public WaylandSharedMemory, public ::testing::WithParamInterface<ReserveCase> {};

TEST_P(WaylandSharedMemoryReserve, AnswerOfTheSystem) {
    const ReserveCase& c = GetParam();
    static const SharedMemoryCalls kCalls = {&SystemMemfd, &ScriptedReserve};
    platform::TEST_SetSharedMemoryCalls(&kCalls);
    reserveAnswers = c.answers;
    if (*c.why != '\0') {
        const size_t descriptorsBefore = OpenDescriptors();
        std::string why;
        EXPECT_EQ(CreateSharedMemoryFile(kBytes, &why), -1);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
        return;
    }
    struct stat st {};
    const int fd = UsableFile(&st);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(static_cast<size_t>(st.st_blocks) * 512 >= kBytes, c.reserved);
    close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, WaylandSharedMemoryReserve,
    ::testing::Values(
        ReserveCase{"InterruptedTwiceThenDone", {EINTR, EINTR, kCallTheSystem}, "", true},
        ReserveCase{"NoSpaceLeft", {ENOSPC}, "posix_fallocate: No space left on device", false},
        ReserveCase{"InterruptedThenNoSpaceLeft", {EINTR, ENOSPC}, "posix_fallocate: No space left on device", false},
        // A file system that reserves nothing ahead: the size alone.
        ReserveCase{"NotSupported", {EOPNOTSUPP}, "", false}),
    CaseName());

TEST_F(WaylandSharedMemory, WithoutMemfdAFileInTheRuntimeDirectoryWithNoNameLeft) {
    static const SharedMemoryCalls kCalls = {&NoMemfd, &ScriptedReserve};
    platform::TEST_SetSharedMemoryCalls(&kCalls);
    const std::string dir = UseTempRuntimeDir();
    ASSERT_FALSE(dir.empty());
    struct stat file {};
    const int fd = UsableFile(&file);
    ASSERT_GE(fd, 0);
    struct stat folder {};
    ASSERT_EQ(stat(dir.c_str(), &folder), 0);
    EXPECT_EQ(file.st_dev, folder.st_dev);
    EXPECT_EQ(file.st_nlink, 0u);
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_EQ(reserveCalls, 1u);
    close(fd);
}

TEST_F(WaylandSharedMemory, WithoutMemfdOrRuntimeDirectoryNoFileAndBothReasons) {
    static const SharedMemoryCalls kCalls = {&NoMemfd, &ScriptedReserve};
    platform::TEST_SetSharedMemoryCalls(&kCalls);
    unsetenv("XDG_RUNTIME_DIR");
    std::string why;
    EXPECT_EQ(CreateSharedMemoryFile(kBytes, &why), -1);
    EXPECT_EQ(why, "memfd_create: Function not implemented; XDG_RUNTIME_DIR is not set");
}

}  // namespace
