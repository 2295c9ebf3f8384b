// Left-looking supernodal LDL' factorization P A P' = L D L' of a symmetric
// quasi-definite matrix, on the Cholesky analysis's supernodes.
//
// As in the Cholesky factorization, supernode s first receives the entries
// of A, then the updates of every earlier supernode d with rows among s's
// columns: C = L(d: rows from s's first column down) D_d L(d: rows in s's
// columns)', one DGEMM per chunk of d's columns against a copy of the rows
// in s's columns scaled by d's pivots (a small update by plain loops, column
// by column of d, straight into s's block). Then s's block is factorized by
// factorizePanel. The sizes of the pivots (what went into each, in
// magnitude) are accumulated next to the updates for the pivot rule.
#include <algorithm>
#include <cmath>

#include "kernels/blas_lapack.h"
#include "solvers/ldlt_supernodal.h"

namespace QoMathLA {
namespace ldlt {

namespace {

// Descendant d waits for the supernode of its row pos[d] (or is done).
inline void moveOn(const cholesky::Supernodal& f, int d, int* head, int* next, const int* pos)
{
    const int ndrow = f.rowStart[d + 1] - f.rowStart[d];
    if (pos[d] < ndrow) {
        const int t = f.superOf[f.rows[f.rowStart[d] + pos[d]]];
        next[d] = head[t];
        head[t] = d;
    }
}

// A supernode of one column k, the common case of a very sparse factor:
// its column of A, the updates of its descendants (each one's row k is the
// only one among its columns: one multiply-add per entry of its block from
// row k down, no update block), its pivot and the scaling below it.
// Returns 1 when the pivot was replaced, 0 if not, -1 - k for a non-finite
// pivot.
int factorizeColumn(const cholesky::Supernodal& f, const double* a, const PivotRule& rule,
                    double* L, int s, int* head, int* next, int* pos, int* map, int* relative)
{
    const int k = f.superStart[s];
    const int* srows = f.rows + f.rowStart[s];
    const int nsrow = f.rowStart[s + 1] - f.rowStart[s];
    double* Ls = L + f.valueStart[s];
    for (int p = 0; p < nsrow; ++p) {
        map[srows[p]] = p;
        Ls[p] = 0.0;
    }
    for (int e = f.assemblyStart[s]; e < f.assemblyStart[s + 1]; ++e)
        L[f.assemblyTarget[e]] += a[f.assemblySource[e]];
    double size = std::fabs(Ls[0]);

    for (int d = head[s]; d != -1;) {
        const int dnext = next[d];
        const int* drows = f.rows + f.rowStart[d];
        const int ndrow = f.rowStart[d + 1] - f.rowStart[d];
        const int ndcol = f.superStart[d + 1] - f.superStart[d];
        const int p1 = pos[d];  // drows[p1] == k
        const int ndrow2 = ndrow - p1;
        for (int i = 1; i < ndrow2; ++i) relative[i] = map[drows[p1 + i]];
        const double* Ld = L + f.valueStart[d];
        for (int t = 0; t < ndcol; ++t) {
            const double* lt = Ld + static_cast<long long>(t) * ndrow + p1;
            const double dt = Ld[static_cast<long long>(t) * ndrow + t];
            const double l = lt[0];
            size += l * l * std::fabs(dt);
            const double lj = l * dt;
            if (lj == 0.0) continue;
            Ls[0] -= l * lj;
            for (int i = 1; i < ndrow2; ++i) Ls[relative[i]] -= lt[i] * lj;
        }
        pos[d] = p1 + 1;
        moveOn(f, d, head, next, pos);
        d = dnext;
    }
    head[s] = -1;

    double d = Ls[0];
    bool replaced;
    if (!acceptPivot(d, size, rule.sign[k], rule, replaced)) return -1 - k;
    Ls[0] = d;
    const double inv = 1.0 / d;
    for (int i = 1; i < nsrow; ++i) Ls[i] *= inv;
    if (nsrow > 1) {
        pos[s] = 1;
        moveOn(f, s, head, next, pos);
    }
    return replaced ? 1 : 0;
}

} // namespace

int factorize(const cholesky::Supernodal& f, const double* a, const PivotRule& rule, double* L,
              double* update, int* iwork, double* size, double* work, Columns* columns)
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
    int replaced = 0;

    for (int s = 0; s < ns; ++s) {
        const int k1 = f.superStart[s], k2 = f.superStart[s + 1];
        const int nscol = k2 - k1;
        const int* srows = f.rows + f.rowStart[s];
        const int nsrow = f.rowStart[s + 1] - f.rowStart[s];
        double* Ls = L + f.valueStart[s];
        if (nscol == 1) {
            const int info = factorizeColumn(f, a, rule, L, s, head, next, pos, map, relative);
            if (info < 0) return info;
            replaced += info;
            if (columns) gatherColumns(L, *columns, k1, k2);  // while the block is in cache
            continue;
        }
        for (int p = 0; p < nsrow; ++p) map[srows[p]] = p;

        for (long long p = 0, end = static_cast<long long>(nsrow) * nscol; p < end; ++p) Ls[p] = 0.0;
        for (int e = f.assemblyStart[s]; e < f.assemblyStart[s + 1]; ++e)
            L[f.assemblyTarget[e]] += a[f.assemblySource[e]];
        for (int j = 0; j < nscol; ++j) size[k1 + j] = std::fabs(Ls[static_cast<long long>(j) * nsrow + j]);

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
            const double* Ld0 = L + f.valueStart[d];
            const double* Ld = Ld0 + p1;

            if (ndcol == 1) {
                // One column (most descendants of a sparse factor): its
                // outer product, rows placed through the map directly.
                const double dt = Ld0[0];
                const double adt = std::fabs(dt);
                for (int j = 0; j < ndrow1; ++j) {
                    const double l = Ld[j];
                    size[drows[p1 + j]] += l * l * adt;
                    const double lj = l * dt;
                    if (lj == 0.0) continue;
                    double* col = Ls + static_cast<long long>(map[drows[p1 + j]]) * nsrow;
                    for (int i = j; i < ndrow2; ++i) col[map[drows[p1 + i]]] -= Ld[i] * lj;
                }
            } else if (static_cast<long long>(ndcol) * ndrow1 * ndrow2 < kDenseUpdateFlops) {
                // Column by column of d, straight into s's block.
                for (int i = 0; i < ndrow2; ++i) relative[i] = map[drows[p1 + i]];
                for (int t = 0; t < ndcol; ++t) {
                    const long long at = static_cast<long long>(t) * ndrow;
                    const double dt = Ld0[at + t];
                    const double adt = std::fabs(dt);
                    const double* lt = Ld + at;
                    for (int j = 0; j < ndrow1; ++j) {
                        const double l = lt[j];
                        size[drows[p1 + j]] += l * l * adt;
                        const double lj = l * dt;
                        if (lj == 0.0) continue;
                        double* col = Ls + static_cast<long long>(relative[j]) * nsrow;
                        for (int i = j; i < ndrow2; ++i) col[relative[i]] -= lt[i] * lj;
                    }
                }
            } else {
                // update = L(d: p1.., :) D_d L(d: p1..p2, :)', by chunks of columns.
                for (int c0 = 0; c0 < ndcol; c0 += kUpdateChunk) {
                    const int cb = std::min(static_cast<int>(kUpdateChunk), ndcol - c0);
                    for (int t = 0; t < cb; ++t) {
                        const long long col = static_cast<long long>(c0 + t) * ndrow;
                        const double dt = Ld0[col + c0 + t];
                        const double adt = std::fabs(dt);
                        double* w = work + static_cast<long long>(t) * ndrow1;
                        for (int j = 0; j < ndrow1; ++j) {
                            const double l = Ld[col + j];
                            w[j] = l * dt;
                            size[drows[p1 + j]] += l * l * adt;
                        }
                    }
                    const double* beta = c0 == 0 ? &zero : &one;
                    DGEMM("N", 1, "T", 1, &ndrow2, &ndrow1, &cb, &one,
                          Ld + static_cast<long long>(c0) * ndrow, &ndrow, work, &ndrow1, beta,
                          update, &ndrow2);
                }
                cholesky::subtractUpdate(drows + p1, map, ndrow1, ndrow2, update, Ls, nsrow, relative, runs);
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

        const int info = factorizePanel(nsrow, nscol, Ls, size + k1, rule.sign + k1, rule, work);
        if (info < 0) return info - k1;
        replaced += info;
        if (columns) gatherColumns(L, *columns, k1, k2);
        if (nsrow > nscol) {
            const int t = f.superOf[srows[nscol]];
            pos[s] = nscol;
            next[s] = head[t];
            head[t] = s;
        }
    }
    return replaced;
}

} // namespace ldlt
} // namespace QoMathLA
