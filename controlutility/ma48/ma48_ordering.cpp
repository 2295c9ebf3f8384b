// Fill-reducing preorders of the two numeric methods.
//
// Left-looking: the pattern is permuted to block upper triangular form
// (maximum matching, then strongly connected components) and each diagonal
// block is ordered by AMD on its symmetrized pattern. Multifrontal: the
// column preorder and strategy of UMFPACK's analysis.
#include <algorithm>
#include <climits>
#include <vector>

#include <amd.h>
#include <btf.h>
#include <klu.h>
#include <umfpack.h>

#include "controlutility/ma48/ma48_layout.h"

namespace qo_ma48 {

namespace {

int structuralRank(int n, const int* Ap, const int* Ai)
{
    std::vector<int> match(n), work(5 * static_cast<std::size_t>(n));
    double work_done = 0.0;
    return btf_maxtrans(n, n, const_cast<int*>(Ap), const_cast<int*>(Ai), 0.0, &work_done,
                        match.data(), work.data());
}

// AMD takes rows of more than kDenseRows sqrt(n) entries (at least 16) out
// and orders them last. Its default of 10 keeps the rows of a few hundred
// entries that interior-point Newton matrices bring from their constraints
// (PRIMAL4: 75 of about 220 in 1565), and its degree updates through them
// then cost several numeric factorizations. Ordered last they gave the
// same factor sizes on the QP test problems' Newton matrices (PRIMAL4:
// 40818 entries of L and U against 40744), at a fortieth of the time.
constexpr double kDenseRows = 4.0;

struct BlockOrders {
    double flops = 0.0;
    bool outOfMemory = false;
};

// KLU's ordering of one diagonal block: AMD, with the exact counts when it
// took dense rows out (its own counts then take them as full).
int orderBlock(int n, int* Ap, int* Ai, int* perm, klu_common* common)
{
    auto* orders = static_cast<BlockOrders*>(common->user_data);
    double control[AMD_CONTROL], info[AMD_INFO];
    amd_defaults(control);
    control[AMD_DENSE] = kDenseRows;
    const int status = amd_order(n, Ap, Ai, perm, control, info);
    if (status != AMD_OK && status != AMD_OK_BUT_JUMBLED) {
        orders->outOfMemory = status == AMD_OUT_OF_MEMORY;
        return 0;
    }
    double lnz = info[AMD_LNZ];
    double flops = info[AMD_NDIV] + 2.0 * info[AMD_NMULTSUBS_LU];
    if (info[AMD_NDENSE] > 0) choleskyCounts(n, Ap, Ai, perm, lnz, flops);
    orders->flops += flops;
    // L's entries with the diagonal, as KLU counts them for its own AMD: its
    // first guess of L's size (0 would mean failure).
    return static_cast<int>(std::min(lnz + n, static_cast<double>(INT_MAX / 2)));
}

// Entries of A outside the diagonal blocks of KEEP's preorder.
int entriesOutside(int n, const int* Ap, const int* Ai, const Keep& keep)
{
    std::vector<int> pinv(n), block(n);
    for (int k = 0; k < n; ++k) pinv[keep.Pa()[k]] = k;
    const int* R = keep.R();
    for (int b = 0; b < keep.nblocks(); ++b)
        for (int k = R[b]; k < R[b + 1]; ++k) block[k] = b;
    int nzoff = 0;
    for (int k = 0; k < n; ++k) {
        const int j = keep.Qa()[k];
        for (int p = Ap[j]; p < Ap[j + 1]; ++p)
            if (block[pinv[Ai[p]]] != block[k]) ++nzoff;
    }
    return nzoff;
}

// Multifrontal preorder: the column order and strategy of UMFPACK's analysis.
} // namespace

int orderFrontal(int n, const int* Ap, const int* Ai, const double* ax, const Controls& c,
                 bool unsymmetric, const Keep& keep, double& flops, void** analysis,
                 const int* symmetricOrder)
{
    if (analysis) *analysis = nullptr;
    double control[UMFPACK_CONTROL], info[UMFPACK_INFO];
    umfpack_di_defaults(control);
    if (unsymmetric) control[UMFPACK_STRATEGY] = UMFPACK_STRATEGY_UNSYMMETRIC;
    if (symmetricOrder && !unsymmetric) control[UMFPACK_STRATEGY] = UMFPACK_STRATEGY_SYMMETRIC;
    else symmetricOrder = nullptr;
    control[UMFPACK_PIVOT_TOLERANCE] = c.u;
    control[UMFPACK_SYM_PIVOT_TOLERANCE] = c.u;
    void* symbolic = nullptr;
    const int status =
        symmetricOrder
            ? umfpack_di_qsymbolic(n, n, Ap, Ai, ax, symmetricOrder, &symbolic, control, info)
            : umfpack_di_symbolic(n, n, Ap, Ai, ax, &symbolic, control, info);
    if (status != UMFPACK_OK) {
        umfpack_di_free_symbolic(&symbolic);
        return status == UMFPACK_ERROR_out_of_memory ? kErrLibrary : kErrStructural;
    }
    int nr, nc, n1, nzs, nfr, nchains;
    umfpack_di_get_symbolic(&nr, &nc, &n1, &nzs, &nfr, &nchains, nullptr, keep.Qa(), nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, symbolic);
    keep.method() = info[UMFPACK_STRATEGY_USED] == UMFPACK_STRATEGY_SYMMETRIC ? kFrontalSym
                                                                             : kFrontalUnsym;
    if (analysis)
        *analysis = symbolic;
    else
        umfpack_di_free_symbolic(&symbolic);
    keep.order() = n;
    keep.nz() = Ap[n];
    keep.nblocks() = 1;
    keep.nzoff() = 0;
    if (info[UMFPACK_FLOPS_ESTIMATE] > 0) flops = info[UMFPACK_FLOPS_ESTIMATE];
    return kOk;
}

int orderLeftLooking(int n, const int* Ap, const int* Ai, const Controls& c, const Keep& keep,
                     double& flops)
{
    klu_common common;
    klu_defaults(&common);
    common.btf = c.minBlock > 0 ? 1 : 0;
    BlockOrders orders;
    common.ordering = 3;  // AMD on each block, by orderBlock
    common.user_order = orderBlock;
    common.user_data = &orders;
    klu_symbolic* s = klu_analyze(n, const_cast<int*>(Ap), const_cast<int*>(Ai), &common);
    if (!s)
        return common.status == KLU_OUT_OF_MEMORY || orders.outOfMemory ? kErrLibrary
                                                                        : kErrStructural;

    const int rank = common.btf ? s->structural_rank : structuralRank(n, Ap, Ai);
    if (rank < n) {
        klu_free_symbolic(&s, &common);
        return kErrStructural;
    }
    flops = orders.flops;
    keep.order() = n;
    keep.nz() = Ap[n];
    keep.method() = kLeftLooking;
    std::copy(s->P, s->P + n, keep.Pa());
    std::copy(s->Q, s->Q + n, keep.Qa());
    // Consecutive blocks are merged until each reaches the smallest allowed
    // size: merging neighbours keeps the form block triangular, and L of the
    // merged block is that of its parts.
    int nb = 0;
    int* R = keep.R();
    std::vector<int> lnz;
    R[0] = 0;
    for (int b = 0; b < s->nblocks; ++b) {
        const int size = s->R[b + 1] - R[nb];
        if (lnz.size() == static_cast<std::size_t>(nb)) lnz.push_back(0);
        lnz[nb] += static_cast<int>(std::min(s->Lnz[b], 2.0e9));
        if (size >= c.minBlock || b + 1 == s->nblocks) R[++nb] = s->R[b + 1];
    }
    keep.nblocks() = nb;
    std::copy(lnz.begin(), lnz.end(), keep.Lnz());
    // Entries outside the merged diagonal blocks: the analysis counted them
    // for its own blocks, and merging takes some of them in.
    keep.nzoff() = nb == s->nblocks ? s->nzoff : entriesOutside(n, Ap, Ai, keep);
    klu_free_symbolic(&s, &common);
    return kOk;
}

} // namespace qo_ma48
