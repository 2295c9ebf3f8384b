// The dense kernels keep the published argument contract: a bad argument is
// reported through INFO (negative, naming the argument), never by printing or
// stopping, and never as success.
#include <gtest/gtest.h>

#include <string>

#include "kernels/blas_lapack.h"

namespace {

// One row of the table: a function that makes a single call and returns its INFO. An expected -k
// names the k-th argument of the published list, in which the lengths passed after character
// arguments are not counted.
struct BadArgumentCase {
    const char* name;
    int (*call)();
    int expectedInfo;
};

int getrsShortLdb()
{
    double a[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, b[3] = {1, 1, 1};
    int piv[3] = {1, 2, 3}, n = 3, nrhs = 1, lda = 3, ldb = 2, info = 0;
    // ldb is the eighth argument (trans, n, nrhs, a, lda, ipiv, b, ldb), and 2 is less than n = 3.
    DGETRS("N", 1, &n, &nrhs, a, &lda, piv, b, &ldb, &info);
    return info;
}
int getrsEmptyFactor()
{
    double b[2] = {1, 1};
    // LAPACK asks for lda >= max(1, n), so 0 is illegal even for order 0. The null factor and
    // pivots must not be read before that is reported.
    int n = 0, nrhs = 1, lda = 0, ldb = 2, info = 0;
    DGETRS("N", 1, &n, &nrhs, nullptr, &lda, nullptr, b, &ldb, &info);
    return info;
}
int getrsBadTrans()
{
    double a[1] = {1}, b[1] = {1};
    // info starts at 0, the success value, so a routine that returned without setting it would
    // miss the expected negative code.
    int piv[1] = {1}, n = 1, nrhs = 1, lda = 1, ldb = 1, info = 0;
    DGETRS("X", 1, &n, &nrhs, a, &lda, piv, b, &ldb, &info);
    return info;
}
int getrfShortLda()
{
    double a[9] = {};
    // lda = 2 is short of m = 3, and lda is the fourth argument.
    int piv[3], m = 3, n = 3, lda = 2, info = 0;
    DGETRF(&m, &n, a, &lda, piv, &info);
    return info;
}
int potrfShortLda()
{
    double a[9] = {};
    int n = 3, lda = 2, block = 0, info = 0;
    // The block argument comes after lda, so lda is still number four, as in DPOTRF.
    MYDPOTRF("U", 1, &n, a, &lda, &block, &info);
    return info;
}
int potrsShortLdb()
{
    double a[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, b[3] = {};
    int n = 3, nrhs = 1, lda = 3, ldb = 2, info = 0;
    // There is no pivot argument here, so ldb is the seventh and not the eighth as in DGETRS.
    DPOTRS("U", 1, &n, &nrhs, a, &lda, b, &ldb, &info);
    return info;
}

int potrfBadUplo()
{
    double a[1] = {1};
    int n = 1, lda = 1, block = 0, info = 0;
    MYDPOTRF("X", 1, &n, a, &lda, &block, &info);
    return info;
}
// Shared by the DGESVD cases. The arrays hold problems up to order 8 and lwork up to 64. u has
// room for one number, so jobu must not ask for vectors of U in an array of their own.
int svd(const char* jobu, const char* jobvt, int m, int n, int lda, int ldvt, int lwork)
{
    double a[64] = {}, s[8], vt[64], work[64], u[1];
    // Index i * 9 runs down the diagonal of an 8 x 8 array, from 0 to 63. With another lda the
    // same values land elsewhere in the matrix.
    for (int i = 0; i < 8; ++i) a[i * 9 % 64] = 1.0 + i;
    int ldu = 1, info = 0;
    DGESVD(jobu, 1, jobvt, 1, &m, &n, a, &lda, s, u, &ldu, vt, &ldvt, work, &lwork, &info);
    return info;
}
int svdBadJobu() { return svd("X", "N", 3, 3, 3, 1, 64); }
// Both sets of vectors cannot overwrite A; the second argument gets the blame.
int svdBothOverwrite() { return svd("O", "O", 3, 3, 3, 3, 64); }
int svdShortLda() { return svd("O", "N", 6, 3, 5, 1, 64); }
int svdShortLdvt() { return svd("O", "A", 6, 6, 6, 5, 64); }
// For 6 x 6 the bound is max(3 * 6 + 6, 5 * 6) = 30, so 29 is one short.
int svdShortWork() { return svd("O", "N", 6, 6, 6, 1, 29); }
// For 6 x 3 the bound is 5 * 3 = 15, so 14 is refused here and 15 accepted in the next case.
int svdShortWorkTallNoU() { return svd("N", "N", 6, 3, 6, 1, 14); }
int svdLeastWorkTallNoU() { return svd("N", "N", 6, 3, 6, 1, 15); }

TEST(DenseKernels, BadArgumentsComeBackThroughInfo)
{
    const BadArgumentCase cases[] = {
        {"DGETRS ldb < n", getrsShortLdb, -8},
        {"DGETRS empty factor", getrsEmptyFactor, -5},
        {"DGETRS trans", getrsBadTrans, -1},
        {"DGETRF lda < m", getrfShortLda, -4},
        {"MYDPOTRF lda < n", potrfShortLda, -4},
        {"DPOTRS ldb < n", potrsShortLdb, -7},
        {"MYDPOTRF uplo", potrfBadUplo, -1},
        {"DGESVD jobu", svdBadJobu, -1},
        {"DGESVD jobu and jobvt both 'O'", svdBothOverwrite, -2},
        {"DGESVD lda < m", svdShortLda, -6},
        {"DGESVD ldvt < n with jobvt 'A'", svdShortLdvt, -11},
        {"DGESVD lwork < max(3 min + max, 5 min)", svdShortWork, -13},
        {"DGESVD lwork < 5 min(m, n), tall without U", svdShortWorkTallNoU, -13},
        {"DGESVD lwork = 5 min(m, n), tall without U (accepted)", svdLeastWorkTallNoU, 0},
    };
    for (const auto& c : cases) {
        // Capture encloses the call alone and ends before the checks, so that GoogleTest's own
        // failure messages are not taken for kernel output.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int info = c.call();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(info, c.expectedInfo) << c.name;
        EXPECT_EQ(out + err, "") << c.name << ": a bad argument is reported through INFO alone";
    }
}

// The BLAS routines have no INFO: a call with an illegal argument returns
// having written nothing, and prints nothing.
TEST(DenseKernels, BadBlasArgumentsChangeNothing)
{
    const double a[4] = {1, 3, 2, 4}, x[2] = {1, 1}, one = 1.0, zero = 0.0;
    const int two = 2, one_i = 1, zeroInc = 0, shortLd = 1, negative = -1;
    // The sevens are a sentinel. With beta zero, an accepted DGEMV or DGEMM would replace them by
    // a product. All eight calls share y, so one check at the end covers them.
    double y[4] = {7, 7, 7, 7};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Each call has one illegal argument, named at its end, and is otherwise well formed.
    DGEMV("N", 1, &two, &two, &one, a, &shortLd, x, &one_i, &zero, y, &one_i);   // lda < m
    DGEMV("N", 1, &two, &two, &one, a, &two, x, &zeroInc, &zero, y, &one_i);     // incx 0
    DGEMV("Q", 1, &two, &two, &one, a, &two, x, &one_i, &zero, y, &one_i);       // trans
    DGEMM("N", 1, "N", 1, &two, &two, &two, &one, a, &two, a, &two, &zero, y, &shortLd);  // ldc < m
    DGEMM("N", 1, "T", 1, &two, &negative, &two, &one, a, &two, a, &two, &zero, y, &two); // n < 0
    DSYRK("U", 1, "N", 1, &two, &two, &one, a, &shortLd, &zero, y, &two);        // lda < n
    DTRSM("L", 1, "U", 1, "N", 1, "X", 1, &two, &two, &one, a, &two, y, &two);    // diag
    DTRSV("U", 1, "N", 1, "N", 1, &two, a, &two, y, &zeroInc);                  // incx 0
    const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "") << "illegal arguments are refused silently";
    for (double v : y) EXPECT_EQ(v, 7.0) << "a refused call writes nothing";
}

TEST(DenseKernels, CharacterArgumentsAreHonoured)
{
    // y = A' x with A = [1 2; 3 4] (column-major {1, 3, 2, 4}).
    const double a[4] = {1, 3, 2, 4}, x[2] = {1, 1}, one = 1.0, zero = 0.0;
    // A' x is {1 + 3, 2 + 4} and A x is {1 + 2, 3 + 4}. A kernel that ignored the character, or
    // read A by rows, would give the other pair.
    double y[2] = {};
    const int m = 2, n = 2, inc = 1;
    DGEMV("T", 1, &m, &n, &one, a, &m, x, &inc, &zero, y, &inc);
    EXPECT_EQ(y[0], 4.0);
    EXPECT_EQ(y[1], 6.0);
    // Beta is zero, so the earlier contents of y do not enter this result.
    DGEMV("N", 1, &m, &n, &one, a, &m, x, &inc, &zero, y, &inc);
    EXPECT_EQ(y[0], 3.0);
    EXPECT_EQ(y[1], 7.0);
}

}  // namespace
