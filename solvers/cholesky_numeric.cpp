// CholeskySolver::factorize and solve.
#include <cstddef>
#include <vector>

#include "solvers/cholesky_view.h"

namespace QoMathLA {

void CholeskySolver::factorize(int& info)
{
    info = 0;
    if (isDiagonal || order == 0) return;
    if (factorIndex.getSize() == 0) throw xmsg(6, "Cholesky factorize");  // not initialized
    const int nnz = matrix.nonzeros;
    blockValues = Vector<double>(nnz, matrix.getValueData());
    // A fresh block of factorCount reals; one this solver alone holds, of
    // that size, serves as well and spares the first touch of its pages.
    const SharedStorage<double>& held = factor.storage;
    if (!(held.size == factorCount && held.refCount && *held.refCount == 1 &&
          factor.first == 0 && factor.stride == 1 && factor.getSize() == factorCount))
        factor = Vector<double>(factorCount);

    const cholesky::Supernodal f = cholesky::viewOf(*this);
    std::vector<double> update(realWorkCount > 0 ? realWorkCount : 1);
    std::vector<int> iwork(3 * static_cast<std::size_t>(f.nsuper) + static_cast<std::size_t>(f.n) +
                           2 * static_cast<std::size_t>(f.maxRows) + 1);
    info = cholesky::factorize(f, blockValues.getData(), factor.getData(), update.data(),
                               iwork.data());
    if (info != 0) factor = Vector<double>();  // no usable factor
}

VectorSoft<double> CholeskySolver::solve(const Vector<double>& b) const
{
    const int n = dimension;
    if (b.getSize() < n) throw xmsg(6, "Cholesky solve");
    Vector<double> x(b);  // compact copy; b is left alone
    x.typeCode = b.typeCode;
    if (isDiagonal || order == 0) {  // order 0: the empty system of a default solver
        for (int i = 0; i < n; ++i) x[i] = b[i] / diagonal[i];
        return VectorSoft<double>(x);
    }
    if (factorCount == 0 || factor.getSize() != factorCount) throw xmsg(6, "Cholesky solve");

    const cholesky::Supernodal f = cholesky::viewOf(*this);
    const int k = order;
    std::vector<int> idx;  // coupled variables in increasing order
    idx.reserve(k);
    for (int i = 0; i < n; ++i)
        if (coupled[i]) idx.push_back(i);
    std::vector<double> y(k), work(f.maxRows > 0 ? f.maxRows : 1);
    for (int p = 0; p < k; ++p) y[p] = x[idx[permutation[p] - 1]];
    cholesky::solveLower(f, factor.getData(), y.data(), work.data());
    cholesky::solveLowerTransposed(f, factor.getData(), y.data(), work.data());
    for (int p = 0; p < k; ++p) x[idx[permutation[p] - 1]] = y[p];
    for (int i = 0; i < n; ++i)
        if (!coupled[i]) x[i] /= diagonal[i];
    return VectorSoft<double>(x);
}

} // namespace QoMathLA
