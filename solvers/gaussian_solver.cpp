// Sparse Gaussian solver: set-up, analysis with storage retries,
// factorization and solves through the MA48 routines.
#include "solvers/GaussianSolver.h"

#include <climits>
#include <ostream>

#include "kernels/ma48.h"
#include "solvers/array_length.h"
#include "kernels/sparse_kernels.h"

namespace QoMathLA {

namespace {

// Factor storage per stored element, from the density: (rows*cols)/ne + 1,
// clamped to 3 .. 100; the upper clamp also stands for a matrix without
// stored elements, whose density ratio is unbounded.
int storageRatio(const SparseMatrix<double>& A)
{
    if (A.nonzeros < 1) return 100;
    const long long r = static_cast<long long>(A.rows) * A.cols / A.nonzeros + 1;
    return r > 100 ? 100 : (r < 3 ? 3 : static_cast<int>(r));
}

// A fresh block of n elements, contents undefined. Assigning a Vector would
// copy the new block element by element (a deep copy), which for the factor
// arrays means touching hundreds of megabytes to no purpose; the result
// handle passes the block on as it is.
template <class T>
void freshArray(Vector<T>& v, int n)
{
    v = VectorSoft<T>(Vector<T>(n));
}

} // namespace

GaussianSolver::GaussianSolver(const SparseMatrix<double>& A)
{
    if (A.rows != A.cols) throw xmsg(5, "GaussianSolver: matrix not square");
    matrix = A;
    const int r = storageRatio(matrix);
    n = matrix.cols;
    m = matrix.rows;
    ne = matrix.nonzeros;
    const long long length = static_cast<long long>(r) * ne;
    if (length > INT_MAX) throw -1;  // more factor storage than the kernel can index
    la = static_cast<int>(length);
    storageRequired = 0;
    // Every length is checked before the first allocation.
    const int rworkLength = checkedLength(4LL * n);
    const int iworkLength = checkedLength(9LL * n);
    const int keepLength = checkedLength(10LL * n + 7);
    freshArray(a, la);
    freshArray(rwork, rworkLength);
    freshArray(cntl, 5);
    freshArray(iwork, iworkLength);
    freshArray(keep, keepLength);
    keep.fill(0);  // "nothing analysed": factorize or solve before initialize is refused, not read from garbage
    freshArray(irn, la);
    freshArray(jcn, la);
    freshArray(icntl, 9);
    MA48ID(cntl.getData(), icntl.getData());
    cntl[0] = 0.7;
    cntl[1] = 0.1;
    cntl[2] = 0.0;
    cntl[3] = 0.0;
    icntl[0] = 0;
    icntl[1] = 0;
    icntl[2] = 0;
    icntl[3] = 15;
    icntl[4] = 0;
    icntl[5] = 1;
    icntl[6] = 0;
}

GaussianSolver::GaussianSolver(const GaussianSolver& other)
    : n(other.n), m(other.m), ne(other.ne), la(other.la),
      storageRequired(other.storageRequired), matrix(other.matrix), a(other.a),
      rwork(other.rwork), cntl(other.cntl), iwork(other.iwork), keep(other.keep),
      irn(other.irn), jcn(other.jcn), icntl(other.icntl)
{
}

GaussianSolver& GaussianSolver::operator=(const GaussianSolver& other)
{
    if (this == &other) return *this;
    n = other.n;
    m = other.m;
    ne = other.ne;
    la = other.la;
    storageRequired = other.storageRequired;
    matrix = other.matrix;
    a = other.a;
    rwork = other.rwork;
    cntl = other.cntl;
    iwork = other.iwork;
    keep = other.keep;
    irn = other.irn;
    jcn = other.jcn;
    icntl = other.icntl;
    return *this;
}

void GaussianSolver::initialize()
{
    if (ne > 0) CNHARW(matrix.getIndexData(), irn.getData(), jcn.getData());
    const Vector<int> rowCopy(ne, irn.getData());
    const Vector<int> colCopy(ne, jcn.getData());
    const double* values = matrix.getValueData();
    for (int k = 0; k < ne; ++k) a[k] = values[k];

    int info[12] = {-3};
    double rinfo = 0.0;
    const int job = 1;
    while (info[0] == -3) {
        MA48AD(&m, &n, &ne, &job, &la, a.getData(), irn.getData(), jcn.getData(),
               keep.getData(), cntl.getData(), icntl.getData(), iwork.getData(), info, &rinfo);
        const int need = info[2] > info[3] ? info[2] : info[3];
        storageRequired = need;
        if (la / 2 < need) {
            info[0] = -3;
            if (la > INT_MAX / 4) throw -1;  // the storage cannot grow any further
            la *= 4;
            freshArray(a, la);
            freshArray(irn, la);
            freshArray(jcn, la);
            for (int k = 0; k < ne; ++k) {
                irn[k] = rowCopy[k];
                jcn[k] = colCopy[k];
                a[k] = values[k];
            }
        }
    }
    if (info[0] < 0) throw -1;
}

void GaussianSolver::factorize()
{
    const double* values = matrix.getValueData();
    for (int k = 0; k < ne; ++k) a[k] = values[k];
    const double extra3 = 2.0 * storageRatio(matrix) + 1.0;
    const int extra1 = 0, extra2 = 100000000, job = 1;
    int info[12] = {0};
    double rinfo = 0.0;
    MA48BD(&m, &n, &ne, &job, &la, a.getData(), irn.getData(), jcn.getData(), keep.getData(),
           cntl.getData(), icntl.getData(), rwork.getData(), iwork.getData(), info, &rinfo,
           &extra1, &extra2, &extra3);
    if (info[0] < 0) throw -1;
}

VectorSoft<double> GaussianSolver::solve(const Vector<double>& b)
{
    Vector<double> x(b);  // compact copy of b's slice; receives the solution
    const int len = x.getSize();
    if (len != n) throw -1;
    int info[12] = {0};
    double error[3] = {0.0, 0.0, 0.0};
    const int job = 1, trans = 0;
    // The kernel reads the whole right-hand side before it writes X, so the
    // compact copy serves as both when b is strided.
    const double* rhs = b.stride == 1 ? b.getData() : x.getData();
    MA48CD(&m, &n, &trans, &job, &la, a.getData(), irn.getData(), keep.getData(),
           cntl.getData(), icntl.getData(), rhs, x.getData(), error, rwork.getData(),
           iwork.getData(), info);
    if (info[0] < 0) throw -1;
    return VectorSoft<double>(x);
}

void GaussianSolver::updateBottomRightDiagonal(const Vector<double>& q)
{
    matrix.updateBottomRightDiagonal(q);
}

void GaussianSolver::print(std::ostream& os) const
{
    os << std::endl;
    os << "Sparse Gaussian elimination solver" << std::endl;
    os << " Size                        = " << n << std::endl;
    os << " Nonzeros                    = " << ne << std::endl;
    os << " Factoring storage required  = " << storageRequired << std::endl;
    os << " Sparsity fraction           = "
       << static_cast<double>(ne) / (static_cast<double>(m) * n) << std::endl;
    os << std::endl;
}

} // namespace QoMathLA
