#pragma once
#include "../containers/SparseMatrix.h"
#include "../containers/Vector.h"

namespace QoMathLA {

// Sparse symmetric positive-definite solver. Variables whose row of A holds
// nothing but the diagonal are decoupled and solved by one division; the
// others form the coupled block, which is ordered by approximate minimum
// degree and factorized as L L' = P A P' by a supernodal Cholesky
// factorization that reads the block's upper triangle.
//
// Call sequence: construct, initialize (ordering and symbolic structure),
// factorize, then solve any number of times; updateValues + factorize when
// the numbers change but the pattern does not.
//
// All state lives in the vectors below, so a copy factorizes and solves by
// itself. Layout of the factor (0-based, in elimination order):
//   superStart[s]       first column of supernode s (nsuper + 1 entries used)
//   superRowStart[s]    start of s's rows among the row indices of factorIndex
//   superValueStart[s]  start of s's dense column-major block in `factor`
//   superOfColumn[j]    supernode of column j
//   eliminationTree[j]  parent of column j, -1 at a root
//   columnCount[j]      entries of column j of L, diagonal included
//   factorIndex         [nsuper, largest row count, row indices R, entries
//                        of A assembled E], then the R row indices of the
//                        supernodes, E's start for each supernode
//                        (nsuper + 1), the position in blockValues of each
//                        of the E entries of the upper triangle and its
//                        place in `factor`.
class QOMATH_API CholeskySolver {
public:
    int order = 0;             // k, the order of the coupled block
    int offDiagonalCount = 0;  // stored off-diagonal entries of the block
    int factorCount = 0;       // length of factor
    int realWorkCount = 0;     // largest update block of factorize
    int intWorkCount = 0;      // unused, 0
    int dimension = 0;         // n, the order of A
    bool isDiagonal = false;   // A stores exactly n entries
    SparseMatrix<double> matrix;  // the coupled block, k x k
    Vector<int> rowStart;         // k + 1, 1-based starts of rows in colIndex
    Vector<int> colIndex;         // 1-based columns of the block's entries
    Vector<int> offRowStart;      // the same without the diagonal
    Vector<int> offColIndex;
    Vector<int> permutation;      // k + 1: factor position p holds row permutation[p]
    Vector<int> eliminationTree;  // k
    Vector<int> superStart;       // k + 1
    Vector<int> superRowStart;    // k + 1
    Vector<int> superValueStart;  // k + 1
    Vector<int> columnCount;      // k
    Vector<int> superOfColumn;    // k
    Vector<int> factorIndex;
    Vector<bool> coupled;         // n
    Vector<double> blockValues;   // the block's values as last factorized
    Vector<double> factor;        // factorCount; empty when there is no usable factor
    Vector<double> diagonal;      // n

    CholeskySolver() = default;
    // Throws xmsg 6 "Cholesky Solver constructor" when a diagonal entry of A
    // is zero or not stored, or when A is not square.
    explicit CholeskySolver(const SparseMatrix<double>& A);
    CholeskySolver(const CholeskySolver& other);
    CholeskySolver& operator=(const CholeskySolver& other);
    ~CholeskySolver() = default;

    void initialize();
    // info 0 on success. A coupled block that is not positive definite gives
    // info = p > 0, the order of the leading minor of the permuted block
    // that is not, and leaves no factor: solve then throws until a
    // successful factorize. Throws xmsg 6 "Cholesky factorize" before
    // initialize.
    void factorize(int& info);
    // x with A x = b, for b of at least n entries read through its stride;
    // throws xmsg 6 "Cholesky solve" for a shorter b or without a factor.
    VectorSoft<double> solve(const Vector<double>& b) const;
    // New values on the pattern given to the constructor; factorize must
    // follow. Throws xmsg 5 "CholeskySolver updateValues" for a different
    // pattern (a decoupled diagonal entry may be missing: it counts as 0).
    void updateValues(const SparseMatrix<double>& A);
};

} // namespace QoMathLA
