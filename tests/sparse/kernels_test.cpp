// The sparse kernels' own behaviours: flags, modes and the choices their
// declarations document.
#include <vector>

#include "kernels/sparse_kernels.h"
#include "sparse_test_support.h"

using namespace sparse_test;

namespace {

// [[1 0 2] [0 0 3] [4 5 0]]
SparseMatrix<double> sample()
{
    // The values 1 to 5 number the elements in storage order, so an expected value also tells
    // which stored position it came from.
    const int ri[] = {0, 0, 1, 2, 2}, ci[] = {0, 2, 2, 0, 1};
    const double v[] = {1, 2, 3, 4, 5};
    return SparseMatrix<double>::fromTriplets(3, 3, 5, ri, ci, v);
}

TEST(SparseKernels, MinimumDegreeOrderIsAPermutationAndRefusesBadPatterns)
{
    // Arrow matrix pointing up-left: eliminating the hub first fills the
    // whole matrix, so a minimum-degree order puts it last.
    const int n = 6;
    // The pattern is zero-based compressed rows with diagonals included. Row 0 has six entries and
    // the others two, so start becomes 0, 6, 8, 10, 12, 14, 16.
    std::vector<int> start{0}, col;
    for (int i = 0; i < n; ++i) {
        if (i == 0)
            for (int j = 0; j < n; ++j) col.push_back(j);
        else {
            col.push_back(0);
            col.push_back(i);
        }
        start.push_back(static_cast<int>(col.size()));
    }
    // Entries begin at -1 and status at 1, so a kernel that leaves either unwritten fails the
    // checks below.
    std::vector<int> perm(n, -1);
    int status = 1;
    SMAMD(&n, start.data(), col.data(), perm.data(), &status);
    ASSERT_EQ(status, 0);
    std::vector<int> seen(n, 0);
    for (int p : perm) {
        // This has to stop the test rather than just record a failure, because p indexes seen on
        // the next line.
        ASSERT_TRUE(p >= 0 && p < n) << "perm entry " << p << " outside 0 .. " << n - 1;
        ++seen[p];
    }
    for (int i = 0; i < n; ++i) EXPECT_EQ(seen[i], 1) << "row " << i << " must appear once in the order";
    // The hub starts with degree 5, the leaves with 1. Once a single leaf is left both have degree
    // 1, so a change in how ties are broken can move the hub out of last place.
    EXPECT_EQ(perm[n - 1], 0) << "the hub row is eliminated last";

    // A column outside the matrix is refused.
    col[1] = n + 3;
    SMAMD(&n, start.data(), col.data(), perm.data(), &status);
    EXPECT_EQ(status, -1) << "a column index beyond n must be reported";

    const int none = 0;
    // The status still holds -1 from the refused call and is reset to a value that success must
    // overwrite. The bad column stays in col, but with no rows it belongs to no pattern.
    status = 1;
    SMAMD(&none, start.data(), col.data(), perm.data(), &status);
    EXPECT_EQ(status, 0) << "an empty pattern is ordered trivially";
}

} // namespace

TEST(SparseKernels, CoordinatesInStorageOrder)
{
    const SparseMatrix<double> a = sample();
    std::vector<int> irn(5), jcn(5);
    CNHARW(a.index.data, irn.data(), jcn.data());
    // Row numbers are expanded from the row counts 2, 1, 2 and, like the columns, are one-based.
    EXPECT_EQ(irn, (std::vector<int>{1, 1, 2, 3, 3}));
    EXPECT_EQ(jcn, (std::vector<int>{1, 3, 3, 1, 2}));
}

TEST(SparseKernels, ProductFlagsAResultTooBigAndLeavesTheFlagOtherwise)
{
    const SparseMatrix<double> a = sample();  // a * a stores 7 elements
    // The buffers have room for 8 elements, more than either capacity passed, so the kernel must
    // obey cap and not the real size.
    std::vector<double> pval(8), dwork(3);
    std::vector<int> pidx(3 + 4 + 8), bstart(4), prow(4), iwork(3);
    for (int cap : {6, 7}) {
        SCOPED_TRACE("capacity " + std::to_string(cap));
        // The kernel writes the flag only on overflow, so 5 survives a successful call. Callers
        // must set it themselves beforehand.
        int flag = 5;
        const int len = 3 + 4 + cap;
        SMSMX(a.values.data, a.index.data, a.values.data, a.index.data, bstart.data(),
              pval.data(), &cap, pidx.data(), &len, prow.data(), dwork.data(), iwork.data(),
              &flag);
        EXPECT_EQ(flag, cap == 6 ? 1 : 5);
    }
    // These results come from the last pass, with capacity 7, so the order of the capacities in
    // the loop matters. The rows of the product hold 3, 2 and 2 elements.
    EXPECT_EQ(pidx[3], 7);
    EXPECT_EQ(prow, (std::vector<int>{0, 3, 5, 7}));  // P's row starts
}

TEST(SparseKernels, SumDropsCancellationsOnlyWhenAsked)
{
    // Both operands have the same pattern and opposite values, so the union has 5 positions and
    // each sum is exactly zero.
    const SparseMatrix<double> a = sample(), n = -sample();
    std::vector<double> sval(5), dwork(3);
    std::vector<int> sidx(3 + 4 + 5);
    const int cap = 5, len = 12;
    for (int drop : {0, 1}) {
        int status = 0;
        SMSMA(a.values.data, a.index.data, n.values.data, n.index.data, sval.data(), &cap,
              sidx.data(), &len, &status, dwork.data(), &drop);
        EXPECT_EQ(status, 0);
        // Without dropping, the five zeros stay as stored elements; with it the count falls to 0.
        EXPECT_EQ(sidx[3], drop ? 0 : 5);
    }
    // A capacity short of the union is refused, not overrun.
    int status = 0, drop = 0;
    // The union needs 5 places. The index length follows the capacity, 3 + 4 + 4 = 11.
    const int small = 4, smallLen = 11;
    SMSMA(a.values.data, a.index.data, n.values.data, n.index.data, sval.data(), &small,
          sidx.data(), &smallLen, &status, dwork.data(), &drop);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(sidx[3], 0);
}

TEST(SparseKernels, ScaleRowOrColumn)
{
    SparseMatrix<double> a = sample();
    const double s = 10.0;
    // Row and column numbers are one-based; mode 1 selects a row, mode 2 a column. Column 3 holds
    // the second and third stored values, 2 and 3.
    const int col = 3, colMode = 2, row = 4, rowMode = 1;
    SCALERC(a.values.data, a.index.data, &s, &col, &colMode);
    EXPECT_EQ(std::vector<double>(a.values.data, a.values.data + 5),
              (std::vector<double>{1, 20, 30, 4, 5}));
    SCALERC(a.values.data, a.index.data, &s, &row, &rowMode);  // no row 4: nothing
    EXPECT_EQ(a.values.data[4], 5.0);
}

TEST(SparseKernels, BottomRightDiagonalIgnoresEntriesAboveTheFirstRow)
{
    SparseMatrix<double> a = sample();
    // The diagonal is aligned at the bottom right, so q[j] belongs to row j - 1 and q[0] falls
    // above the matrix. Row 0 has its stored 1 replaced by -2; no new positions are created for
    // the other rows.
    const double q[] = {-1, -2, -3, -4};  // k = 4 on 3 rows: q[1..3] to rows 0..2
    const int k = 4;
    SBRIGHT(a.values.data, a.index.data, q, &k);
    EXPECT_EQ(std::vector<double>(a.values.data, a.values.data + 5),
              (std::vector<double>{-2, 2, 3, 4, 5}));  // rows 1, 2 store no diagonal
}

TEST(SparseKernels, VectorProductWithNegativeIncrement)
{
    const SparseMatrix<double> a = sample();
    const double x[] = {3, 2, 1};  // read backwards: (1, 2, 3)
    // As in BLAS, x still points at the start of the array and a negative increment begins at its
    // far end. Row 2 then gives 4 * 1 + 5 * 2 = 14.
    const int inc = -1;
    std::vector<double> y(3);
    SMDVX(a.values.data, a.index.data, x, &inc, y.data());
    EXPECT_EQ(y, (std::vector<double>{7, 9, 14}));
}

TEST(SparseKernels, ExtractionWritesTheNewHeader)
{
    const SparseMatrix<double> a = sample();
    // A full copy of the source provides output blocks large enough for whatever the masks select.
    SparseMatrix<double> e(a);
    const bool rm[] = {true, false, true}, cm[] = {false, true, true};
    std::vector<int> work(3);
    SMEXTR(e.values.data, e.index.data, a.values.data, a.index.data, rm, cm, work.data());
    // Kept columns are renumbered: old column 3 becomes 2 and old column 2 becomes 1. With two
    // rows the column numbers now start at entry 6 instead of 7.
    EXPECT_EQ(std::vector<int>(e.index.data, e.index.data + 4 + 2 + 2),
              (std::vector<int>{2, 2, 0, 2, 1, 1, 2, 1}));
    EXPECT_EQ(e.values.data[0], 2.0);
    EXPECT_EQ(e.values.data[1], 5.0);
}

TEST(SparseKernels, DenseToSparseKeepsWhatFitsWhenTheCountIsShort)
{
    const double a[] = {1, 2, 3, 4};  // [[1 3] [2 4]], column-major
    const int nnz = 3, lda = 2, m = 2, n = 2;
    std::vector<double> val(3);
    std::vector<int> idx(2 + 4 + 3);
    CNDMSM(val.data(), idx.data(), &nnz, a, &lda, &m, &n);
    // The first three in column order: (0,0), (1,0), (0,1).
    EXPECT_EQ(idx, (std::vector<int>{2, 2, 0, 3, 2, 1, 1, 2, 1}));
    // Elements are chosen by columns but stored by rows: row 0 gets 1 and 3, row 1 gets 2, and the
    // 4 at (1,1) is left out.
    EXPECT_EQ(val, (std::vector<double>{1, 3, 2}));
}
