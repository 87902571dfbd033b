#include "platform/desktop/MemoryTrim.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Log.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace platform {

void releaseThreadHeap() {
#ifdef __GLIBC__
    // glibc gives back the free end of a thread's heap only on a large free there (trimming
    // the heaps leaves it), so one block is taken and freed: above the 64 KiB that makes a free
    // trim, below the 128 KiB from which a block may be mapped on its own. Volatile, so that the
    // compiler does not drop the pair.
    constexpr std::size_t kTrimmingFree = 80 * 1024;
    void* volatile block = std::malloc(kTrimmingFree);
    std::free(block);
#endif
}

void releaseIdlePages() {
#ifdef __GLIBC__
    // The allocator keeps freed memory from the system unless told otherwise.
    malloc_trim(0);
#endif
#ifdef __linux__
    std::FILE* maps = std::fopen("/proc/self/smaps", "re");
    if (!maps) {
        static log::RepeatedFailure failures(log::desktop);
        failures.occurred(QStringLiteral("idle pages not given back: /proc/self/smaps: %1")
                              .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    // Each mapping is a header line followed by its figures; it is judged once its
    // "Anonymous" figure (pages written since they were read from the file) has been read.
    struct Mapping {
        unsigned long long begin = 0;
        unsigned long long end = 0;
        bool readOnlyFile = false;
    } mapping;
    char line[4096];
    bool lineStart = true;
    while (std::fgets(line, sizeof line, maps)) {
        // The rest of a line longer than the buffer (a long path) is no line of its own.
        const bool continued = !lineStart;
        lineStart = std::strchr(line, '\n') != nullptr;
        if (continued)
            continue;
        unsigned long long begin = 0;
        unsigned long long end = 0;
        char perms[5] = {};
        unsigned long long offset = 0;
        char device[32] = {};
        unsigned long long inode = 0;
        if (std::sscanf(line, "%llx-%llx %4s %llx %31s %llu", &begin, &end, perms, &offset, device,
                        &inode) == 6) {
            // Private mappings of files that cannot be written through: what they hold is
            // the file, unless the loader wrote to them before making them read-only
            // (relocated data), which the Anonymous figure tells.
            mapping = {begin, end, inode != 0 && perms[1] == '-' && perms[3] == 'p'};
            continue;
        }
        unsigned long long written = 0;
        if (mapping.readOnlyFile && std::sscanf(line, "Anonymous: %llu kB", &written) == 1) {
            if (written == 0) {
                madvise(reinterpret_cast<void*>(static_cast<std::uintptr_t>(mapping.begin)),
                        static_cast<size_t>(mapping.end - mapping.begin), MADV_DONTNEED);
            }
            mapping.readOnlyFile = false;
        }
    }
    std::fclose(maps);
#endif
}

}  // namespace platform
