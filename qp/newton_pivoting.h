#pragma once
// Partial-pivoting LU of the symmetric Newton matrix K (upper triangle by
// rows, as NewtonSolver stores it), for the iterations in which the values
// have made the quasi-definite factorization's fixed order unstable: its
// refined solves then stall far above roundoff. The pattern is analysed on
// the first use and kept; a copy starts without a factorization.
//
// Two engines, both pivoting within the quasi-definite factorization's
// fill-reducing order and preferring diagonal pivots: KLU (left-looking,
// sparse column updates), which is the cheaper one on sparse factors, and
// UMFPACK (multifrontal, dense kernels), which is several times faster once
// the factor has dense blocks. The first factorization's engine is chosen
// from the symmetric factor's column counts when they are given (KLU
// otherwise); each KLU factorization's measured flops and factor size then
// decide whether the later ones go to UMFPACK.
#include <vector>

namespace QoMathLA {
namespace qp {

class PivotingFactorization {
public:
    PivotingFactorization() = default;
    PivotingFactorization(const PivotingFactorization&) {}
    PivotingFactorization& operator=(const PivotingFactorization&)
    {
        release();
        return *this;
    }
    ~PivotingFactorization() { release(); }

    // K of the given order and upper pattern with these values; false when
    // the matrix is singular or the factorization fails. fillOrder (order
    // entries, fillOrder[k] = the k-th row and column eliminated) is used
    // instead of a new fill-reducing order when given at the first call.
    // columnCounts (when given with fillOrder) are the entries of the
    // columns of the Cholesky-shaped factor in that order: they tell the
    // first factorization's engine before any has been measured.
    bool factorize(int order, const std::vector<int>& start, const std::vector<int>& col,
                   const std::vector<double>& values, const std::vector<int>& fillOrder = {},
                   const std::vector<int>& columnCounts = {});
    // x <- K^-1 x with the last successful factorization.
    void solve(double* x);
    bool factorized() const { return kluNumeric != nullptr || umfNumeric != nullptr; }
    // The cost of the last successful factorization, in flops of sparse
    // column updates (a multifrontal flop counts for less, see the .cpp).
    double flops() const { return lastFlops; }
    bool multifrontal() const { return useMultifrontal; }

private:
    void release();
    void releaseNumeric();
    // Whether a factorization of these flops and L + U entries would be
    // clearly faster multifrontal.
    bool prefersMultifrontal(double flops, double entries) const;
    bool factorizeLeftLooking(const std::vector<int>& fillOrder);
    bool factorizeMultifrontal(const std::vector<int>& fillOrder);

    int n = 0;
    std::vector<int> colStart, rowIndex, source;  // both triangles by columns
    std::vector<double> values;
    void* kluSymbolic = nullptr;
    void* kluNumeric = nullptr;
    void* kluSettings = nullptr;
    void* umfSymbolic = nullptr;
    void* umfNumeric = nullptr;
    std::vector<double> umfControl, umfInfo, umfWork, umfRhs;
    std::vector<int> umfIndexWork;
    bool useMultifrontal = false;
    double lastFlops = 0.0;
};

} // namespace qp
} // namespace QoMathLA
