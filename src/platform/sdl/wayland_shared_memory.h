// The memory a Wayland compositor maps beside us for the window's picture
// (wl_shm): an anonymous file whose whole size is reserved when it is
// made, so that a full memory file system is an error here, with its
// reason, and not a SIGBUS at the first write into a page the system
// cannot give. The file is a memfd sealed against shrinking (the
// compositor may map it without fearing a shorter file); where the system
// has no memfd, a file in XDG_RUNTIME_DIR, unlinked at once. Needs Linux
// or another POSIX system. Limits: a file system that cannot reserve space
// (posix_fallocate answers EINVAL or EOPNOTSUPP) gets its size without the
// reservation; the fallback file cannot be sealed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform {

// The system calls a shared-memory file is made with.
struct SharedMemoryCalls {
    // As memfd_create: a descriptor, or -1 with errno set.
    int (*createMemfd)(const char* name, unsigned int flags);
    // As posix_fallocate: 0, or the error number (errno untouched).
    int (*reserve)(int fd, off_t offset, off_t length);
};

// A file of bytes bytes, every one reserved, to map and to hand to the
// compositor: its descriptor (closed on exec), or -1 with *why saying which
// step failed and the system's reason.
int CreateSharedMemoryFile(size_t bytes, std::string* why);

// Makes the following files through replacement instead of the system's own
// (null: the system's own again), so that a test can make a step fail.
void TEST_SetSharedMemoryCalls(const SharedMemoryCalls* replacement);

}  // namespace platform
