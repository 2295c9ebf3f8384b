// The dense kernels keep the published argument contract: a bad argument is
// reported through INFO (negative, naming the argument), never by printing or
// stopping, and never as success.
#include <gtest/gtest.h>

#include "kernels/blas_lapack.h"

namespace {

struct BadArgumentCase {
    const char* name;
    int (*call)();
    int expectedInfo;
};

int getrsShortLdb()
{
    double a[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, b[3] = {1, 1, 1};
    int piv[3] = {1, 2, 3}, n = 3, nrhs = 1, lda = 3, ldb = 2, info = 0;
    DGETRS("N", 1, &n, &nrhs, a, &lda, piv, b, &ldb, &info);
    return info;
}
int getrsEmptyFactor()
{
    double b[2] = {1, 1};
    int n = 0, nrhs = 1, lda = 0, ldb = 2, info = 0;
    DGETRS("N", 1, &n, &nrhs, nullptr, &lda, nullptr, b, &ldb, &info);
    return info;
}
int getrsBadTrans()
{
    double a[1] = {1}, b[1] = {1};
    int piv[1] = {1}, n = 1, nrhs = 1, lda = 1, ldb = 1, info = 0;
    DGETRS("X", 1, &n, &nrhs, a, &lda, piv, b, &ldb, &info);
    return info;
}
int getrfShortLda()
{
    double a[9] = {};
    int piv[3], m = 3, n = 3, lda = 2, info = 0;
    DGETRF(&m, &n, a, &lda, piv, &info);
    return info;
}
int potrfShortLda()
{
    double a[9] = {};
    int n = 3, lda = 2, block = 0, info = 0;
    MYDPOTRF("U", 1, &n, a, &lda, &block, &info);
    return info;
}
int potrsShortLdb()
{
    double a[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, b[3] = {};
    int n = 3, nrhs = 1, lda = 3, ldb = 2, info = 0;
    DPOTRS("U", 1, &n, &nrhs, a, &lda, b, &ldb, &info);
    return info;
}

TEST(DenseKernels, BadArgumentsComeBackThroughInfo)
{
    const BadArgumentCase cases[] = {
        {"DGETRS ldb < n", getrsShortLdb, -8},
        {"DGETRS empty factor", getrsEmptyFactor, -5},
        {"DGETRS trans", getrsBadTrans, -1},
        {"DGETRF lda < m", getrfShortLda, -4},
        {"MYDPOTRF lda < n", potrfShortLda, -4},
        {"DPOTRS ldb < n", potrsShortLdb, -7},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.expectedInfo) << c.name;
}

TEST(DenseKernels, CharacterArgumentsAreHonoured)
{
    // y = A' x with A = [1 2; 3 4] (column-major {1, 3, 2, 4}).
    const double a[4] = {1, 3, 2, 4}, x[2] = {1, 1}, one = 1.0, zero = 0.0;
    double y[2] = {};
    const int m = 2, n = 2, inc = 1;
    DGEMV("T", 1, &m, &n, &one, a, &m, x, &inc, &zero, y, &inc);
    EXPECT_EQ(y[0], 4.0);
    EXPECT_EQ(y[1], 6.0);
    DGEMV("N", 1, &m, &n, &one, a, &m, x, &inc, &zero, y, &inc);
    EXPECT_EQ(y[0], 3.0);
    EXPECT_EQ(y[1], 7.0);
}

}  // namespace
