#pragma once
// Array-level core of the sparse Cholesky solver: fill-reducing ordering,
// symbolic analysis, supernodal factorization L L' = P A P' and the two
// triangular solves. Every index here is 0-based.
//
// The symmetric matrix A of order n is given as a compressed-row pattern
// (rowStart[n + 1], colIndex) whose entry p is value p of the caller's value
// array; only the entries with column >= row (its upper triangle) define A.
//
// The factor is a sequence of supernodes: supernode s holds the columns
// superStart[s] .. superStart[s + 1] - 1 of L, which share one row pattern
// rows[rowStart[s] .. rowStart[s + 1] - 1] (its own columns first, then the
// rows below in increasing order), stored as one dense column-major block
// of nsrow x nscol values starting at L[valueStart[s]].
#include <vector>

namespace QoMathLA {
namespace cholesky {

// Views of the supernodal structure, pointing into the solver's vectors.
struct Supernodal {
    int n = 0;                             // order of the factor
    int nsuper = 0;                        // number of supernodes
    int maxRows = 0;                       // largest row count of a supernode
    const int* superStart = nullptr;       // nsuper + 1
    const int* rowStart = nullptr;         // nsuper + 1
    const int* valueStart = nullptr;       // nsuper + 1
    const int* superOf = nullptr;          // n: supernode of each column
    const int* rows = nullptr;             // rowStart[nsuper] row indices
    const int* assemblyStart = nullptr;    // nsuper + 1
    const int* assemblySource = nullptr;   // position of each entry of A in its value array
    const int* assemblyTarget = nullptr;   // and its place in L
};

// Result of the analysis, with the sizes it found.
struct Analysis {
    std::vector<int> perm;         // perm[p] = row of A eliminated at step p
    std::vector<int> parent;       // elimination tree in factor order, -1 at a root
    std::vector<int> colCount;     // entries of each column of L, diagonal included
    std::vector<int> superStart, rowStart, valueStart, superOf;
    std::vector<int> rows, assemblyStart, assemblySource, assemblyTarget;
    int nsuper = 0;
    int maxRows = 0;
    long long factorSize = 0;      // values of L, zeros of the supernodal blocks included
    long long updateSize = 0;      // largest update block of the factorization
};

// perm = approximate-minimum-degree order of the pattern A + A'.
// Returns false when the ordering fails (out of memory).
bool minimumDegreeOrder(int n, const int* rowStart, const int* colIndex, int* perm);

// Triangles of P A P' by columns, pinv[i] = new place of row i. lower: column
// j holds rows i >= j, source[q] the position in A of entry q. upper (when
// wanted) holds the rows i < j of column j, pattern only. Starts have n + 1
// entries; the index arrays one per entry of A's upper triangle.
void permutedLower(int n, const int* rowStart, const int* colIndex, const int* pinv,
                   int* lowerStart, int* lowerRow, int* source, int* work);
void permutedUpper(int n, const int* rowStart, const int* colIndex, const int* pinv,
                   int* upperStart, int* upperRow, int* work);

// Elimination tree from the strict upper triangle by columns. work: n.
void eliminationTree(int n, const int* upperStart, const int* upperRow, int* parent,
                     int* work);

// post[k] = k-th node of a depth-first postorder of the forest. work: 3n.
void postorder(int n, const int* parent, int* post, int* work);

// Column counts of L, diagonal included, for a postordered tree (children
// numbered below their parents, every subtree contiguous). lower as above.
// work: 4n.
void columnCounts(int n, const int* lowerStart, const int* lowerRow, const int* parent,
                  int* colCount, int* work);

// Relaxed amalgamation of the fundamental supernodes: a child joins its
// parent when the merged supernode has at most columns[t] columns and its
// explicit zeros are below the fraction zeros[t] of its block, for some
// tier t. The default merges every supernode of up to 4 columns (fewer,
// larger BLAS calls for a Cholesky factor); a factor whose small
// supernodes are solved by plain loops wants fewer zeros.
struct Amalgamation {
    enum { tiers = 4 };
    long long columns[tiers] = {4, 16, 48, 1LL << 40};
    double zeros[tiers] = {2.0, 0.8, 0.1, 0.05};
};

// Relaxed supernodes and their row patterns, block sizes and the map by
// which the entries of A land in L. Needs parent, colCount and the lower
// triangle of the postordered P A P'. Returns false when the factor would
// not fit in 32-bit positions.
bool supernodalStructure(int n, const int* lowerStart, const int* lowerRow,
                         const int* source, Analysis& out,
                         const Amalgamation& rule = Amalgamation());

// The whole symbolic step: ordering, postorder, counts and supernodes.
// Returns false when the ordering fails or the factor is too large.
bool analyse(int n, const int* rowStart, const int* colIndex, Analysis& out);
// The same from a given elimination order (order[p] = row eliminated at step
// p), postordered by its elimination tree.
bool analyseOrdered(int n, const int* rowStart, const int* colIndex, const int* order,
                    Analysis& out, const Amalgamation& rule = Amalgamation());

// Numeric factorization of P A P' into L, with a = the values of A.
// update: the analysis's updateSize reals; iwork: 3 nsuper + n + 2 maxRows + 1.
// Returns 0, or the 1-based column (in factor order) whose pivot is not
// positive; L is then incomplete.
// Subtracts a descendant's update from the supernode it reaches: update
// holds column j of the ndrow2 x ndrow1 block (leading dimension ndrow2),
// and descendant row i lands on row map[rows[i]] of the target block Ls
// (leading dimension nsrow). Runs of rows that land on consecutive rows are
// subtracted as dense pieces of the columns; relative and runs are
// workspaces of ndrow2 + 1 entries.
inline void subtractUpdate(const int* rows, const int* map, int ndrow1, int ndrow2,
                           const double* update, double* Ls, int nsrow, int* relative, int* runs)
{
    int nruns = 0;
    for (int i = 0; i < ndrow2; ++i) {
        relative[i] = map[rows[i]];
        if (i == 0 || relative[i] != relative[i - 1] + 1) runs[nruns++] = i;
    }
    runs[nruns] = ndrow2;
    for (int j = 0, r = 0; j < ndrow1; ++j) {
        double* col = Ls + static_cast<long long>(relative[j]) * nsrow;
        const double* c = update + static_cast<long long>(j) * ndrow2;
        while (runs[r + 1] <= j) ++r;
        for (int q = r, i = j; q < nruns; i = runs[++q]) {
            double* to = col + relative[i];
            const double* from = c + i;
            for (int t = 0, len = runs[q + 1] - i; t < len; ++t) to[t] -= from[t];
        }
    }
}

int factorize(const Supernodal& f, const double* a, double* L, double* update, int* iwork);

// x <- L^-1 x and x <- L'^-1 x, in factor order. work: maxRows reals.
void solveLower(const Supernodal& f, const double* L, double* x, double* work);
void solveLowerTransposed(const Supernodal& f, const double* L, double* x, double* work);

} // namespace cholesky
} // namespace QoMathLA
