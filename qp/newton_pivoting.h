#pragma once
// Partial-pivoting LU (KLU) of the symmetric Newton matrix K (upper triangle by
// rows, as NewtonSolver stores it), for the iterations in which the values
// have made the quasi-definite factorization's fixed order unstable: its
// refined solves then stall far above roundoff. The pattern is analysed on
// the first use and kept; a copy starts without a factorization.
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
    bool factorize(int order, const std::vector<int>& start, const std::vector<int>& col,
                   const std::vector<double>& values, const std::vector<int>& fillOrder = {});
    // x <- K^-1 x with the last successful factorization.
    void solve(double* x);
    bool factorized() const { return numeric != nullptr; }
    // Floating-point operations of the last successful factorization.
    double flops() const { return lastFlops; }

private:
    void release();

    int n = 0;
    std::vector<int> colStart, rowIndex, source;  // both triangles by columns
    std::vector<double> values;
    void* symbolic = nullptr;
    void* numeric = nullptr;
    void* settings = nullptr;
    double lastFlops = 0.0;
};

} // namespace qp
} // namespace QoMathLA
