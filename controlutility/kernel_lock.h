#pragma once
// Debian's serial OpenBLAS claims its work buffers without a lock, so two
// threads inside it at once may be handed the same buffer and spoil each
// other's results. Every binding that enters the system BLAS/LAPACK past
// level 1, and the multifrontal LU that calls it, holds this process-wide
// lock for the call. A build on a BLAS that is re-entrant by itself
// (QOMATH_REENTRANT_BLAS) compiles the lock away.
#include <atomic>
#include <thread>

namespace qo_kernel {

extern std::atomic<bool> g_systemBlasBusy;

class SystemBlasLock {
public:
    SystemBlasLock()
    {
#ifndef QOMATH_REENTRANT_BLAS
        // Uncontended: one exchange. Contended: wait on plain loads, yielding.
        while (g_systemBlasBusy.exchange(true, std::memory_order_acquire))
            while (g_systemBlasBusy.load(std::memory_order_relaxed)) std::this_thread::yield();
#endif
    }
    ~SystemBlasLock()
    {
#ifndef QOMATH_REENTRANT_BLAS
        g_systemBlasBusy.store(false, std::memory_order_release);
#endif
    }
    SystemBlasLock(const SystemBlasLock&) = delete;
    SystemBlasLock& operator=(const SystemBlasLock&) = delete;
};

} // namespace qo_kernel
