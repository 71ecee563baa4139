#include "platform/sdl/wayland_shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

int SystemCreateMemfd(const char* name, unsigned int flags) { return memfd_create(name, flags); }
int SystemReserve(int fd, off_t offset, off_t length) { return posix_fallocate(fd, offset, length); }

constexpr SharedMemoryCalls kSystemCalls = {&SystemCreateMemfd, &SystemReserve};
const SharedMemoryCalls* calls = &kSystemCalls;

std::string Reason(const std::string& step, int error) { return step + ": " + std::strerror(error); }

// A file of no name in XDG_RUNTIME_DIR (a memory file system of this user's
// own on a desktop), for a system without memfd; -1 with why.
int CreateRuntimeFile(std::string* why) {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (dir == nullptr || *dir == '\0') {
        *why = "XDG_RUNTIME_DIR is not set";
        return -1;
    }
    std::string path = std::string(dir) + "/vantora3-picture-XXXXXX";
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        *why = Reason(std::string("mkostemp in ") + dir, errno);
        return -1;
    }
    // The descriptor keeps it: no file is left behind, whatever happens next.
    unlink(path.c_str());
    return fd;
}

// Gives the file its size with every byte reserved; false with why.
bool Reserve(int fd, off_t bytes, std::string* why) {
    int error = 0;
    // A signal may interrupt a large reservation: it starts again.
    do {
        error = calls->reserve(fd, 0, bytes);
    } while (error == EINTR);
    if (error == 0) return true;
    if (error != EINVAL && error != EOPNOTSUPP) {
        *why = Reason("posix_fallocate", error);
        return false;
    }
    // The file system reserves nothing ahead: the size alone, as before.
    if (ftruncate(fd, bytes) == 0) return true;
    *why = Reason("ftruncate", errno);
    return false;
}

}  // namespace

int CreateSharedMemoryFile(size_t bytes, std::string* why) {
    int fd = calls->createMemfd("vantora3-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    const bool sealable = fd >= 0;
    if (fd < 0) {
        const int memfdError = errno;
        std::string runtimeWhy;
        fd = CreateRuntimeFile(&runtimeWhy);
        if (fd < 0) {
            *why = Reason("memfd_create", memfdError) + "; " + runtimeWhy;
            return -1;
        }
    }
    if (!Reserve(fd, static_cast<off_t>(bytes), why)) {
        close(fd);
        return -1;
    }
    // The compositor may map the file without fearing that it shrinks under
    // it; a kernel without seals leaves it unsealed, and usable all the same.
    if (sealable) fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    return fd;
}

void TEST_SetSharedMemoryCalls(const SharedMemoryCalls* replacement) {
    calls = replacement != nullptr ? replacement : &kSystemCalls;
}

}  // namespace platform
