#include "cli/modelheap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#if defined(__GLIBC__) && defined(Q_OS_LINUX)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#if __GLIBC_PREREQ(2, 33) && defined(MADV_HUGEPAGE)
#define MARULA_MODEL_HEAP 1
#endif
#endif

namespace marula {

void prepareHeapForModel(qint64 bytes)
{
#ifdef MARULA_MODEL_HEAP
    constexpr qint64 HugePage = 2 * 1024 * 1024;
    // Below a few huge pages there is little to win; the settings take an
    // int.
    if (bytes < 4 * HugePage)
        return;
    const int room = int(std::min<qint64>(bytes, 1024 * 1024 * 1024));
    // The heap keeps what is freed at its top, and takes requests of up to
    // 16 MiB itself (beyond its default of 128 KiB, past which each request
    // is mapped on its own, out of reach of the advice below).
    constexpr int OwnRequests = 16 * 1024 * 1024;
    if (!mallopt(M_MMAP_THRESHOLD, OwnRequests) || !mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max()))
        return;
    // A request larger than the whole heap so far, which no free piece of it
    // can serve, makes it grow now, by that request and `room`; freed, it
    // joins that room.
    const std::size_t heap = mallinfo2().arena;
    if (heap + 4096 >= std::size_t(OwnRequests) || !mallopt(M_TOP_PAD, room))
        return;
    char *const start = static_cast<char *>(sbrk(0));
    // (Held in a volatile: the compiler would drop a request freed unused.)
    void *volatile grow = std::malloc(heap + 4096);
    char *const end = static_cast<char *>(sbrk(0));
    std::free(grow);
    // Later growth, should the model need more, is by the usual steps: a
    // heap that cannot grow by `room` again must not fail a small request.
    constexpr int UsualTopPad = 128 * 1024;
    mallopt(M_TOP_PAD, UsualTopPad);
    if (start == reinterpret_cast<char *>(-1) || end == reinterpret_cast<char *>(-1) || end <= start)
        return;
    // The whole huge pages within the new room.
    const auto first = (reinterpret_cast<std::uintptr_t>(start) + HugePage - 1) & ~std::uintptr_t(HugePage - 1);
    const auto last = reinterpret_cast<std::uintptr_t>(end) & ~std::uintptr_t(HugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(bytes);
#endif
}

} // namespace marula
