// The one lock word of the system BLAS/LAPACK calls (kernel_lock.h).
#include "controlutility/kernel_lock.h"

namespace qo_kernel {

std::atomic<bool> g_systemBlasBusy{false};

} // namespace qo_kernel
