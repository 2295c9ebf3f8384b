// Small problems decoded from the fuzzer's bytes, fed to doqp, the sparse
// Gaussian solver and the gain-matrix analysis. Each may fail only in its
// documented ways (the integer -1, xmsg, a QP status) and must leave the
// caller's data as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "QoMathNumerics.h"

using namespace QoMathLA;

namespace {

// Reads the input as a stream of small integers and values; past the end
// every read is 0.
class Bytes {
public:
    // Keeps only the pointer, so the buffer must outlive this object.
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    unsigned next() { return pos_ < size_ ? data_[pos_++] : 0u; }
    bool done() const { return pos_ >= size_; }

    // Mostly modest values with many zeros, now and then an extreme or
    // non-finite one.
    double value()
    {
        const unsigned b = next();
        if (b < 64) return 0.0;
        // Bytes 64 to 239 give multiples of 1/8 from -11 to 10.875, all exact in binary; byte 152
        // gives one more zero.
        if (b < 240) return (static_cast<int>(b) - 152) / 8.0;
        static const double special[] = {1e300, -1e300, 1e-300, 1e16, -1e16, 1e-16,
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::denorm_min(),
                                         -0.0, 1.0, -1.0, 2.0, 1e8, -1e8};
        // The last 16 byte values, 240 to 255, map one to one onto the 16 table entries; a shorter
        // table would be read past its end.
        return special[b - 240];
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Compares bits instead of using ==, so an untouched NaN counts as equal and a 0.0 turned into
// -0.0 is noticed. The test for zero bytes keeps memcmp away from the pointers of empty blocks.
bool sameBits(const void* a, const void* b, size_t bytes) { return bytes == 0 || std::memcmp(a, b, bytes) == 0; }

bool sameSparse(const SparseMatrix<double>& a, const SparseMatrix<double>& b)
{
    if (a.rows != b.rows || a.cols != b.cols || a.nonzeros != b.nonzeros) return false;
    // The index block holds 4 header ints and one count per row ahead of the column numbers, so 3
    // rows with 5 elements compare 4 + 3 + 5 = 12 ints.
    const size_t header = 4 + static_cast<size_t>(std::max(a.rows, 0));
    return sameBits(a.values.data, b.values.data, sizeof(double) * a.nonzeros) &&
           sameBits(a.index.data, b.index.data, sizeof(int) * (header + a.nonzeros));
}

bool sameVector(const Vector<double>& a, const Vector<double>& b)
{
    if (a.getSize() != b.getSize()) return false;
    for (int i = 0; i < a.getSize(); ++i)
        if (!sameBits(&a[i], &b[i], sizeof(double))) return false;
    return true;
}

bool sameMatrix(const Matrix<double>& a, const Matrix<double>& b)
{
    if (a.getRows() != b.getRows() || a.getColumns() != b.getColumns()) return false;
    for (int j = 0; j < a.getColumns(); ++j)
        for (int i = 0; i < a.getRows(); ++i)
            if (!sameBits(&a(i, j), &b(i, j), sizeof(double))) return false;
    return true;
}

// abort() is not an exception, so a check that fails inside a try block cannot be swallowed by the
// catch clauses around it.
void check(bool ok)
{
    if (!ok) std::abort();
}

// Reads dense row by row (element i, j at i * cols + j) and passes 0-based triplets. A NaN differs
// from 0.0 and is stored, while -0.0 is left out.
SparseMatrix<double> sparseOf(const std::vector<double>& dense, int rows, int cols)
{
    std::vector<int> ri, ci;
    std::vector<double> v;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            if (dense[i * cols + j] != 0.0) {
                ri.push_back(i);
                ci.push_back(j);
                v.push_back(dense[i * cols + j]);
            }
    return SparseMatrix<double>::fromTriplets(rows, cols, static_cast<int>(v.size()), ri.data(), ci.data(),
                                              v.data());
}

// Decodes a small quadratic program, solves it and accepts either a plausible result or a
// documented refusal. The order of the in.next() and in.value() calls defines the input format, so
// moving one changes what saved inputs mean.
void fuzzQp(Bytes& in)
{
    const int n = 1 + static_cast<int>(in.next() % 5);
    const int m = 1 + static_cast<int>(in.next() % 7);
    const int meq = static_cast<int>(in.next() % (m + 1));  // meq == m is the documented -1
    const unsigned shape = in.next();

    // Q either B'B + I (convex) or symmetric but otherwise as read.
    std::vector<double> b(n * n), q(n * n, 0.0);
    for (double& v : b) v = in.value();
    if (shape & 1) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Entry i, j of B'B is the product of columns i and j of b. Adding 1 to the
                // diagonal makes Q positive definite as long as the values are finite and rounding
                // stays small.
                for (int k = 0; k < n; ++k) q[i * n + j] += b[k * n + i] * b[k * n + j];
                if (i == j) q[i * n + j] += 1.0;
            }
    } else {
        // Mirrors the lower triangle of b, so Q is symmetric but may be indefinite.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j) q[i * n + j] = q[j * n + i] = b[i * n + j];
    }
    std::vector<double> c(n), C(m * n), d(m);
    for (double& v : c) v = in.value();
    for (double& v : C) v = in.value();
    for (double& v : d) v = in.value();
    // Occasionally a mismatched dimension.
    const int cLength = (shape & 2) ? n + 1 : n;
    // Has an effect only for n + 1, where it appends a 1.0 and makes the cost vector one longer
    // than Q's order.
    c.resize(cLength, 1.0);

    SparseMatrix<double> Q = sparseOf(q, n, n), A = sparseOf(C, m, n);
    Vector<double> cv(cLength, c.data()), dv(m, d.data());
    // Snapshots for the comparison at the end; they must be taken before doqp sees the operands.
    const SparseMatrix<double> Q0(Q), A0(A);
    const Vector<double> c0(cv), d0(dv);
    Vector<double> x, lambda;
    // -7 passes neither check below, so a normal return that leaves either output unset is caught.
    int iterations = -7, status = -7;
    const int printLevel = 0;
    try {
        QoQuadraticProgram::doqp(Q, cv, A, dv, x, lambda, meq, printLevel, iterations, status);
        check(x.getSize() == n && lambda.getSize() == m);
        check(status == 0 || status == -1 || status == 1 || status == 2);
        check(iterations >= 0);
    } catch (int code) {
        check(code == -1);
    } catch (const xmsg& e) {
        check(e.code == 5);
    }
    // Stands after the catch clauses so that the inputs are compared when doqp throws as well.
    check(sameSparse(Q, Q0) && sameSparse(A, A0) && sameVector(cv, c0) && sameVector(dv, d0));
}

void fuzzGaussian(Bytes& in)
{
    const int n = 1 + static_cast<int>(in.next() % 6);
    // One byte value in eight makes the right-hand side too long. An exhausted input reads 0 and
    // so lands in this case too.
    const int bLength = (in.next() & 7) == 0 ? n + 1 : n;
    std::vector<double> a(n * n);
    for (double& v : a) v = in.value();
    std::vector<double> rhs(bLength);
    for (double& v : rhs) v = in.value();
    const SparseMatrix<double> A = sparseOf(a, n, n);
    const SparseMatrix<double> A0(A);
    const Vector<double> b(bLength, rhs.data()), b0(b);
    try {
        // The steps run in this order on one solver object, and a throw from one of them skips the
        // rest. Only int is caught here, so an xmsg would escape and end the run.
        GaussianSolver solver(A);
        solver.initialize();
        solver.factorize();
        Vector<double> x(solver.solve(b));
        check(x.getSize() == n);
        // Refactorize after a diagonal change, the QP core's pattern of use.
        Vector<double> diag(1);
        diag[0] = in.value();
        solver.updateBottomRightDiagonal(diag);
        solver.factorize();
        Vector<double> y(solver.solve(b));
        check(y.getSize() == n);
        std::ostringstream report;
        solver.print(report);
    } catch (int code) {
        check(code == -1);
    }
    check(sameSparse(A, A0) && sameVector(b, b0));
}

void fuzzAnalysis(Bytes& in)
{
    const int m = 1 + static_cast<int>(in.next() % 6);
    const int n = 1 + static_cast<int>(in.next() % 6);
    // k runs from 0 to 7 while min(m, n) is at most 6, so both refused ends can be reached for
    // every shape.
    const int k = static_cast<int>(in.next() % 8);  // 0 and k > min(m, n) are refused
    const int mode = static_cast<int>(in.next() % 6);
    const bool denseOnly = in.next() & 1;
    // With m = 1 the short case gives a weight vector of length 0.
    const int weightCount = (in.next() & 7) == 0 ? m - 1 : m;
    Matrix<double> g(m, n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) g(i, j) = in.value();
    Vector<double> w(weightCount);
    for (int i = 0; i < weightCount; ++i) w[i] = in.value();
    const Matrix<double> g0(g);
    const Vector<double> w0(w);
    // Yields 0, 10, 20 or 30.
    const double threshold = (in.next() % 4) * 10.0;
    try {
        QoSVDAnalysis analysis(g, w, k, mode, denseOnly, threshold);
        analysis.computeAnalysis();
        check(analysis.combinationCount >= 0 && analysis.analysisCount >= 0);
        std::ostringstream report;
        analysis.printAnalysis(report);
    } catch (int code) {
        check(code == -1);
    } catch (const xmsg& e) {
        // Unlike the quadratic program, the analysis may also report code 11.
        check(e.code == 5 || e.code == 11);
    }
    check(sameMatrix(g, g0) && sameVector(w, w0));
}

}  // namespace

// The first byte modulo 3 selects the target and the remaining bytes describe its problem. An
// empty input reads as zeros and therefore runs fuzzQp with n = 1 and m = 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    switch (in.next() % 3) {
    case 0: fuzzQp(in); break;
    case 1: fuzzGaussian(in); break;
    default: fuzzAnalysis(in); break;
    }
    return 0;
}
