// Pages of the caller's arrays. The analysis writes into factor arrays that
// are usually freshly allocated, and each first touch of a page costs a
// fault: for a factorization of a few flops an entry, the faults cost about
// as much as the factorization. Where the system offers it, regions about to
// be written are mapped in one call.
#include <cstdint>
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "controlutility/ma48/ma48_layout.h"

namespace qo_ma48 {

namespace {

// The whole pages within [p, p + bytes).
[[maybe_unused]] bool innerPages(const void* p, std::size_t bytes, std::uintptr_t& from,
                                 std::uintptr_t& to)
{
#if defined(__linux__)
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    from = (begin + page - 1) & ~(page - 1);
    to = (begin + bytes) & ~(page - 1);
    return to > from;
#else
    (void)p;
    (void)bytes;
    (void)from;
    (void)to;
    return false;
#endif
}

} // namespace

void prefaultBytes(void* p, std::size_t bytes)
{
#if defined(MADV_POPULATE_WRITE)
    std::uintptr_t from = 0, to = 0;
    // A kernel without this advice refuses it, and the pages fault as usual.
    if (innerPages(p, bytes, from, to))
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

} // namespace qo_ma48
