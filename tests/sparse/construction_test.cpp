// Construction, copies, conversions and extraction of sparse matrices.
#include <cmath>
#include <vector>

#include "sparse_test_support.h"

using namespace sparse_test;
using QoMathLA::Range;
using QoMathLA::xmsg;

namespace {

// Builds sparse matrices from capacities, random fills, dense matrices, diagonals, masks, triplets
// and compressed rows, then checks the raw blocks as well as the elements. The index block holds
// rows, columns, 0 and the element count, then one count per row, then one-based column numbers
// row by row; values follow the same element order. The three helpers slice these blocks by the
// matrix's own rows and nonzeros, so those fields must agree with the header before a slice means
// anything. Comparisons of whole contents go through a dense conversion.
std::vector<int> columnsOf(const SparseMatrix<double>& a)
{
    return std::vector<int>(a.index.data + 4 + a.rows, a.index.data + 4 + a.rows + a.nonzeros);
}
std::vector<int> countsOf(const SparseMatrix<double>& a)
{
    // The counts begin right after the four header entries. Row i starts where the counts of the
    // rows before it add up to, so no separate table of row starts exists.
    return std::vector<int>(a.index.data + 4, a.index.data + 4 + a.rows);
}
std::vector<double> valuesOf(const SparseMatrix<double>& a)
{
    return std::vector<double>(a.values.data, a.values.data + a.nonzeros);
}

} // namespace

TEST(SparseCapacity, AllocatesBlocksAndHeader)
{
    SparseMatrix<double> a(3, 4, 10);
    EXPECT_EQ(a.rows, 3);
    EXPECT_EQ(a.cols, 4);
    EXPECT_EQ(a.nonzeros, 10);
    EXPECT_EQ(a.values.size, 10);
    // One count per row, four header entries and one column number per element: 3 + 4 + 10 = 17.
    EXPECT_EQ(a.index.size, 3 + 4 + 10);
    EXPECT_EQ(std::vector<int>(a.index.data, a.index.data + 4), (std::vector<int>{3, 4, 0, 10}));
}

TEST(SparseCapacity, NeitherCapacityNorDensityThrowsMinusOne)
{
    // The third argument is the capacity. With 0 and no density given there is no size to
    // allocate, and the constructor throws a plain int, so a handler for xmsg would not catch it.
    EXPECT_THROW(SparseMatrix<double>(3, 3, 0), int);
    try {
        SparseMatrix<double>(3, 3, 0);
    } catch (int e) {
        EXPECT_EQ(e, -1);
    }
    // A negative capacity leaves no room for the header either.
    EXPECT_THROW(SparseMatrix<double>(0, 0, -3), int);
}

TEST(SparseRandomFill, CapacityFromDensity)
{
    SparseMatrix<double> a(3, 3, 0, 0.5, 7);  // max(1, 4.5) truncated
    EXPECT_EQ(a.values.size, 4);
    EXPECT_EQ(a.index.size, 3 + 4 + 4);
    EXPECT_LE(a.nonzeros, 4);
    // The fill may stop short of the capacity, so the count is rewritten afterwards, and the field
    // and header entry 3 must be kept in step.
    EXPECT_EQ(a.nonzeros, a.index.data[3]);
    EXPECT_TRUE(wellFormed(a));
    for (double v : valuesOf(a)) {
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 10.0);
    }
}

TEST(SparseRandomFill, FollowsTheGeneratorSequence)
{
    // Seed 1 draws 41, 18467, 6334, 26500, 19169, 15724, 11478, ... With
    // density 0.5 a draw below 0.4975 * 32767 stores the next draw * 10 / 32767;
    // the capacity max(1, 1 * 0.5 * 6) = 3 ends the fill after column 4.
    SparseMatrix<double> a(1, 6, 0, 0.5, 1);
    ASSERT_EQ(a.nonzeros, 3);
    // Column 3 draws 19169, above the limit of about 16301.6, and so takes no second draw. Column
    // 4 is then tested with 15724 and stores 11478.
    EXPECT_EQ(columnsOf(a), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(valuesOf(a), (std::vector<double>{18467 * 10.0 / 32767.0, 26500 * 10.0 / 32767.0,
                                                11478 * 10.0 / 32767.0}));
}

TEST(SparseRandomFill, SeedRestartsTheGenerator)
{
    // Equal seeds must reproduce the matrix even though a, b and c are built one after another, so
    // no generator state may carry over from the previous fill.
    SparseMatrix<double> a(40, 30, 0, 0.2, 11), b(40, 30, 0, 0.2, 11), c(40, 30, 0, 0.2, 12);
    EXPECT_TRUE(wellFormed(a));
    EXPECT_TRUE(sameElements(Matrix<double>(a), Matrix<double>(b)));
    EXPECT_FALSE(sameElements(Matrix<double>(a), Matrix<double>(c)));
    // About 0.2 * 0.995 of 1200 positions; the capacity 240 bounds it.
    EXPECT_GT(a.nonzeros, 150);
    EXPECT_LE(a.nonzeros, 240);
}

TEST(SparseRandomFill, NanDensityGivesCapacityOneAndNoElements)
{
    // Comparisons with NaN are false, so no draw can pass the density test, while the lower bound
    // of 1 still decides the capacity.
    SparseMatrix<double> a(4, 4, 0, std::nan(""), 3);
    EXPECT_EQ(a.values.size, 1);
    EXPECT_EQ(a.nonzeros, 0);
    EXPECT_TRUE(wellFormed(a));
}

TEST(SparseCopy, DeepCopiesAreTightShallowCopiesShare)
{
    const SparseMatrix<double> r(randomDense({6, 5, 0.5}, 5));
    SparseMatrix<double> a = r + r;  // capacity twice the stored elements
    // Without spare room in a, the size checks on the deep copy could not tell a trimmed block
    // from one copied at full capacity.
    ASSERT_LT(a.nonzeros, a.values.size);
    // The second constructor argument chooses the kind of copy: left out it duplicates the
    // elements, false attaches to the same reference-counted blocks.
    SparseMatrix<double> deep(a), shallow(a, false);
    EXPECT_EQ(deep.values.size, a.nonzeros);
    EXPECT_EQ(deep.index.size, a.rows + 4 + a.nonzeros);
    EXPECT_TRUE(wellFormed(deep));
    EXPECT_TRUE(sameElements(Matrix<double>(deep), Matrix<double>(a)));
    EXPECT_EQ(shallow.values.data, a.values.data);
    // The two owners are a and shallow; deep has blocks of its own and does not add to this count.
    EXPECT_EQ(*a.values.refCount, 2);
    a *= 2.0;  // seen by the sharer only
    EXPECT_TRUE(sameElements(Matrix<double>(shallow), Matrix<double>(a)));
    EXPECT_FALSE(sameElements(Matrix<double>(deep), Matrix<double>(a)));
}

TEST(SparseCopy, AssignmentReplacesBlocksAndSurvivesSelfAssignment)
{
    const SparseMatrix<double> a(SparseMatrix<double>(5, 7, 0, 0.4, 9));
    SparseMatrix<double> b(2, 2, 0, 1.0, 1), sharer(b, false);
    // The shape changes from 2 x 2 to 5 x 7, so b has to let go of its old blocks rather than
    // write into them, which would also alter sharer.
    b = a;
    EXPECT_NE(b.values.data, a.values.data);
    EXPECT_TRUE(sameElements(Matrix<double>(b), Matrix<double>(a)));
    EXPECT_EQ(sharer.rows, 2);  // the old blocks live on with their sharer
    EXPECT_TRUE(wellFormed(sharer));
    SparseMatrix<double>& self = b;
    // An assignment that released b's blocks before reading the source would lose the elements
    // here, since both sides are the same object.
    b = self;
    EXPECT_TRUE(sameElements(Matrix<double>(b), Matrix<double>(a)));
}

TEST(SparseDense, RoundTripOnRandomShapes)
{
    unsigned seed = 1;
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(name(s));
        const Matrix<double> m = randomDense(s, seed++);
        const SparseMatrix<double> a(m);
        EXPECT_TRUE(wellFormed(a));
        int n = 0;
        for (int j = 0; j < s.cols; ++j)
            for (int i = 0; i < s.rows; ++i) n += m(i, j) != 0.0;
        EXPECT_EQ(a.nonzeros, n);
        EXPECT_EQ(a.values.size, n);
        const Matrix<double> back(a);
        EXPECT_FALSE(back.transposed);
        EXPECT_TRUE(sameElements(back, m));
        // The buffer starts at -1 so that copyToDense has to write the zeros too, not just the
        // stored elements. The cast makes the size product a size_t rather than an int.
        std::vector<double> out(static_cast<size_t>(s.rows) * s.cols, -1.0);
        a.copyToDense(out.data());
        EXPECT_TRUE(sameElements(Matrix<double>(s.rows, s.cols, out.data()), m));
    }
}

TEST(SparseDense, NanIsStoredNegativeZeroIsNot)
{
    Matrix<double> m(2, 2);
    // Storage is decided by comparison with 0.0: -0.0 compares equal and is dropped, NaN compares
    // unequal and is kept.
    m(0, 0) = 1.0; m(1, 0) = -0.0; m(0, 1) = 0.0; m(1, 1) = std::nan("");
    const SparseMatrix<double> a(m);
    EXPECT_EQ(a.nonzeros, 2);
    EXPECT_EQ(columnsOf(a), (std::vector<int>{1, 2}));
    EXPECT_TRUE(std::isnan(a.values.data[1]));
}

TEST(SparseDense, ZeroMatrixHasNoValuesAndAHeaderOnlyIndex)
{
    Matrix<double> m(2, 2);
    m = 0.0;
    const SparseMatrix<double> a(m);
    EXPECT_EQ(a.nonzeros, 0);
    EXPECT_EQ(a.values.data, nullptr);
    // Two row counts and the four header entries remain, 2 + 4 = 6, so the shape stays readable
    // although the values pointer is null.
    EXPECT_EQ(a.index.size, 6);
    EXPECT_TRUE(wellFormed(a));
    EXPECT_TRUE(sameElements(Matrix<double>(a), m));
}

TEST(SparseDense, SubMatrixViewConvertsItsRectangle)
{
    const Matrix<double> m = randomDense({9, 8, 0.6}, 4);
    const Matrix<double> view = m(Range(2, 6), Range(1, 5));
    const SparseMatrix<double> a(view);
    EXPECT_TRUE(wellFormed(a));
    // The expected matrix is a dense copy of the same view, so the check is on element placement
    // whatever bounds Range uses.
    EXPECT_TRUE(sameElements(Matrix<double>(a), Matrix<double>(view)));
}

TEST(SparseDense, TransposedMatrixThrowsCodeNine)
{
    const Matrix<double> m = randomDense({3, 4, 1.0}, 2);
    try {
        // The constructor must throw here; FAIL is reached only if the transposed matrix is
        // accepted.
        SparseMatrix<double> a(m.getTranspose());
        FAIL() << "expected xmsg 9";
    } catch (const xmsg& e) {
        EXPECT_EQ(e.code, 9);
        EXPECT_EQ(e.message, "Matrix: get data for Fortran call");
    }
}

TEST(SparseDiagonal, StoresOnlyNonzeros)
{
    Vector<double> d(3);
    d[0] = 1.0; d[1] = 0.0; d[2] = 2.0;
    const SparseMatrix<double> a = SparseMatrix<double>::sparseDiagonal(d);
    EXPECT_EQ(a.rows, 3);
    EXPECT_EQ(a.cols, 3);
    EXPECT_EQ(a.nonzeros, 2);
    EXPECT_EQ(countsOf(a), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(columnsOf(a), (std::vector<int>{1, 3}));
    EXPECT_EQ(valuesOf(a), (std::vector<double>{1.0, 2.0}));
    // Passing -1 gives the total, as does no argument. Index 1 is zero-based: it selects the
    // middle position, whose 0.0 was not stored.
    EXPECT_EQ(a.getNonzeros(-1), 2);
    EXPECT_EQ(a.getNonzeros(), 2);
    EXPECT_EQ(a.getNonzeros(1), 0);
    EXPECT_TRUE(wellFormed(a));
    EXPECT_TRUE(wellFormed(QoMathLA::sparseDiagonal(d)));
}

TEST(SparseDiagonal, AllZeroThrowsMinusOne)
{
    Vector<double> d(2);
    d = 0.0;
    // A diagonal without any nonzero throws an int, unlike a dense zero matrix, which converts to
    // an empty sparse one.
    EXPECT_THROW(SparseMatrix<double>::sparseDiagonal(d), int);
}

TEST(SparseExtraction, MatchesDenseSelection)
{
    std::mt19937 gen(17);
    unsigned seed = 30;
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(name(s));
        const Matrix<double> m = randomDense(s, seed++);
        const SparseMatrix<double> a(m);
        Vector<bool> rm(s.rows), cm(s.cols);
        std::vector<int> ri, ci;
        // The assignment inside the condition is intended: it sets the mask entry and records the
        // kept index together, so rm and ri describe the same rows.
        for (int i = 0; i < s.rows; ++i)
            if ((rm[i] = gen() % 3 != 0)) ri.push_back(i);
        for (int j = 0; j < s.cols; ++j)
            if ((cm[j] = gen() % 2 != 0)) ci.push_back(j);
        const SparseMatrix<double> e(a, rm, cm);
        EXPECT_TRUE(wellFormed(e));
        // Either list can be empty, giving a matrix with no rows or no columns. Otherwise the
        // loops assign each position, so no prior clearing is needed.
        Matrix<double> want(static_cast<int>(ri.size()), static_cast<int>(ci.size()));
        for (size_t q = 0; q < ci.size(); ++q)
            for (size_t p = 0; p < ri.size(); ++p)
                want(static_cast<int>(p), static_cast<int>(q)) = m(ri[p], ci[q]);
        EXPECT_EQ(e.rows, want.getRows());
        EXPECT_EQ(e.cols, want.getColumns());
        EXPECT_TRUE(sameElements(Matrix<double>(e), want));
        EXPECT_TRUE(sameElements(Matrix<double>(a), m));  // source untouched
    }
}

TEST(SparseExtraction, ShortMaskThrows)
{
    const SparseMatrix<double> a(randomDense({4, 4, 1.0}, 3));
    // The row mask has 3 entries for 4 rows while the column mask fits, so the row mask's length
    // alone triggers the error.
    Vector<bool> rm(3), cm(4);
    rm = true;
    cm = true;
    try {
        SparseMatrix<double> e(a, rm, cm);
        FAIL() << "expected xmsg 5";
    } catch (const xmsg& e) {
        EXPECT_EQ(e.code, 5);
    }
}

TEST(SparseBuild, TripletsSumDuplicatesAndSortColumns)
{
    // Triplet indices are zero-based, stored columns one-based. Position (2, 3) occurs twice with
    // 1.0 and 5.0 and becomes 6.0 in column 4; (0, 1) sums 2.0 and 4.0 into column 2.
    const int ri[] = {2, 0, 2, 0, 2, 1};
    const int ci[] = {3, 1, 0, 1, 3, 2};
    const double v[] = {1.0, 2.0, 3.0, 4.0, 5.0, 0.0};
    const SparseMatrix<double> a = SparseMatrix<double>::fromTriplets(3, 4, 6, ri, ci, v);
    EXPECT_TRUE(wellFormed(a));
    // Six triplets cover four distinct positions, and the block is sized for the merged elements,
    // not for the input.
    EXPECT_EQ(a.values.size, 4);
    EXPECT_EQ(countsOf(a), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(columnsOf(a), (std::vector<int>{2, 3, 1, 4}));
    EXPECT_EQ(valuesOf(a), (std::vector<double>{6.0, 0.0, 3.0, 6.0}));  // the zero is kept

    // Row i occupies entries start[i] up to but not including start[i + 1]. Row 2 lists columns 3,
    // 0, 3, so input rows need neither sorted nor distinct columns.
    const int start[] = {0, 2, 3, 6};  // the same triplets as compressed rows
    const int rc[] = {1, 1, 2, 3, 0, 3};
    const double rv[] = {2.0, 4.0, 0.0, 1.0, 3.0, 5.0};
    const SparseMatrix<double> b = SparseMatrix<double>::fromCompressedRows(3, 4, start, rc, rv);
    EXPECT_TRUE(wellFormed(b));
    EXPECT_EQ(columnsOf(b), columnsOf(a));
    EXPECT_EQ(valuesOf(b), valuesOf(a));
}

TEST(SparseBuild, EmptyAndInvalidTriplets)
{
    // With a count of 0 the three arrays may be null, and the result is a valid empty matrix
    // instead of the int thrown for a zero capacity.
    const SparseMatrix<double> e = SparseMatrix<double>::fromTriplets(3, 2, 0, nullptr, nullptr,
                                                                     nullptr);
    EXPECT_EQ(e.nonzeros, 0);
    EXPECT_TRUE(wellFormed(e));
    EXPECT_TRUE(sameElements(Matrix<double>(e), Matrix<double>(3, 2) = 0.0));
    // Row 3 is one past the last of three rows. The first triplet is valid, so checking only the
    // start of the input would miss it.
    const int ri[] = {0, 3}, ci[] = {0, 0};
    const double v[] = {1.0, 1.0};
    EXPECT_THROW(SparseMatrix<double>::fromTriplets(3, 2, 2, ri, ci, v), xmsg);
    // Here the rows are valid and the column is negative, which covers the lower bound.
    const int cj[] = {0, -1}, rj[] = {0, 1};
    EXPECT_THROW(SparseMatrix<double>::fromTriplets(3, 2, 2, rj, cj, v), xmsg);
}
