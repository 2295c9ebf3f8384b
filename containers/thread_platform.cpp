#include "containers/SharedStorage.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace QoMathLA {
namespace platform {

unsigned currentThreadId()
{
#if defined(_WIN32)
    return static_cast<unsigned>(GetCurrentThreadId());
#else
    // The kernel's thread id is positive and fixed for the thread's life.
    static thread_local unsigned id = static_cast<unsigned>(syscall(SYS_gettid));
    return id;
#endif
}

void yieldProcessor()
{
#if defined(_WIN32)
    SwitchToThread();
#else
    sched_yield();
#endif
}

} // namespace platform
} // namespace QoMathLA
