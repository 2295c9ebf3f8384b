// Left-looking supernodal Cholesky factorization L L' = P A P'.
//
// Supernodes are factorized in column order. Before supernode s is
// factorized, every earlier supernode d with rows among s's columns
// contributes C = L(d: rows from s's first column down) * L(d: rows in s's
// columns)' (one DSYRK for the square part, one DGEMM below it), subtracted
// from s's block through the relative position of d's rows in s. The
// descendants waiting for a target are kept in linked lists: after updating
// s, d moves on to the supernode of its next row below s.
#include "kernels/blas_lapack.h"
#include "solvers/cholesky_supernodal.h"

namespace QoMathLA {
namespace cholesky {

int factorize(const Supernodal& f, const double* a, double* L, double* update, int* iwork)
{
    const int ns = f.nsuper;
    int* head = iwork;         // descendants waiting to update each supernode
    int* next = head + ns;
    int* pos = next + ns;      // position in d's rows of the next row to use
    int* map = pos + ns;       // row -> local row of the current supernode
    int* relative = map + f.n;  // local rows of a descendant's rows in s
    int* runs = relative + f.maxRows;  // starts of runs of consecutive local rows
    const double one = 1.0, zero = 0.0;
    for (int s = 0; s < ns; ++s) head[s] = -1;

    for (int s = 0; s < ns; ++s) {
        const int k1 = f.superStart[s], k2 = f.superStart[s + 1];
        const int nscol = k2 - k1;
        const int* srows = f.rows + f.rowStart[s];
        const int nsrow = f.rowStart[s + 1] - f.rowStart[s];
        double* Ls = L + f.valueStart[s];
        for (int p = 0; p < nsrow; ++p) map[srows[p]] = p;

        // Block of s: zero, then the entries of A.
        for (int p = 0, end = nsrow * nscol; p < end; ++p) Ls[p] = 0.0;
        for (int e = f.assemblyStart[s]; e < f.assemblyStart[s + 1]; ++e)
            L[f.assemblyTarget[e]] += a[f.assemblySource[e]];

        for (int d = head[s]; d != -1;) {
            const int dnext = next[d];
            const int* drows = f.rows + f.rowStart[d];
            const int ndrow = f.rowStart[d + 1] - f.rowStart[d];
            const int ndcol = f.superStart[d + 1] - f.superStart[d];
            const int p1 = pos[d];
            int p2 = p1;
            while (p2 < ndrow && drows[p2] < k2) ++p2;
            const int ndrow1 = p2 - p1;     // rows among s's columns
            const int ndrow2 = ndrow - p1;  // all rows from there down
            const int ndrow3 = ndrow2 - ndrow1;
            const double* Ld = L + f.valueStart[d] + p1;

            if (ndcol == 1) {
                // A single column: the outer product, straight into s.
                for (int j = 0; j < ndrow1; ++j) {
                    const double lj = Ld[j];
                    double* col = Ls + static_cast<long long>(map[drows[p1 + j]]) * nsrow;
                    for (int i = j; i < ndrow2; ++i) col[map[drows[p1 + i]]] -= Ld[i] * lj;
                }
            } else {
                DSYRK("L", 1, "N", 1, &ndrow1, &ndcol, &one, Ld, &ndrow, &zero, update, &ndrow2);
                if (ndrow3 > 0)
                    DGEMM("N", 1, "T", 1, &ndrow3, &ndrow1, &ndcol, &one, Ld + ndrow1, &ndrow, Ld,
                          &ndrow, &zero, update + ndrow1, &ndrow2);
                subtractUpdate(drows + p1, map, ndrow1, ndrow2, update, Ls, nsrow, relative, runs);
            }

            pos[d] = p2;
            if (p2 < ndrow) {
                const int t = f.superOf[drows[p2]];
                next[d] = head[t];
                head[t] = d;
            }
            d = dnext;
        }
        head[s] = -1;

        int info = 0, block = 0;
        MYDPOTRF("L", 1, &nscol, Ls, &nsrow, &block, &info);
        if (info != 0) return k1 + info;
        if (nsrow > nscol) {
            const int nb = nsrow - nscol;
            DTRSM("R", 1, "L", 1, "T", 1, "N", 1, &nb, &nscol, &one, Ls, &nsrow, Ls + nscol,
                  &nsrow);
            const int t = f.superOf[srows[nscol]];
            pos[s] = nscol;
            next[s] = head[t];
            head[t] = s;
        }
    }
    return 0;
}

} // namespace cholesky
} // namespace QoMathLA
