#pragma once
#include <iosfwd>

#include "../containers/SparseMatrix.h"

namespace QoMathLA {

// Sparse Gaussian elimination (LU with threshold pivoting) through the
// kernel library's MA48 routines, for one pattern and many value sets:
// initialize analyses the pattern once; factorize and solve may then be
// repeated whenever the values change (updateBottomRightDiagonal changes
// them in place). The solver works on its own deep copy of the matrix.
//
// A must be square: construction from a non-square matrix throws xmsg 5
// "GaussianSolver: matrix not square". A matrix without stored elements is
// accepted by the constructor (with no factor storage) and, being
// singular, makes initialize throw the integer -1. Every kernel failure
// (singular or structurally singular matrix, NaN or infinite values, lack
// of factor storage in factorize, calls out of order) throws the integer
// -1, as does solve with a right-hand side whose length is not n.
//
// All state lives in the fields below, so a copy made at any stage goes on
// by itself. Two solves on one solver must not run at the same time (they
// share rwork and iwork).
class QOMATH_API GaussianSolver {
public:
    int n = 0;                // columns of A
    int m = 0;                // rows of A
    int ne = 0;               // stored elements of A
    int la = 0;               // length of a, irn, jcn
    int storageRequired = 0;  // factor storage the last analysis asked for
    SparseMatrix<double> matrix;  // the solver's copy of A; its values are authoritative
    Vector<double> a;         // entry values, then the factors
    Vector<double> rwork;     // 4n
    Vector<double> cntl;      // 5 real controls
    Vector<int> iwork;        // 9n
    Vector<int> keep;         // 10n + 7: analysis and factorization data
    Vector<int> irn;          // row indices, then factor structure
    Vector<int> jcn;          // column indices, then the analysed pattern
    Vector<int> icntl;        // 9 integer controls

    GaussianSolver() = default;
    explicit GaussianSolver(const SparseMatrix<double>& A);
    GaussianSolver(const GaussianSolver& other);
    GaussianSolver& operator=(const GaussianSolver& other);
    ~GaussianSolver() = default;

    void initialize();
    void factorize();
    VectorSoft<double> solve(const Vector<double>& b);
    // Writes q into the stored diagonal elements of the last q-length rows
    // of the solver's matrix (see SparseMatrix::updateBottomRightDiagonal);
    // it reaches the factors at the next factorize.
    void updateBottomRightDiagonal(const Vector<double>& q);
    void print(std::ostream& os) const;
};

} // namespace QoMathLA
