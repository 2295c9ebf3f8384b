// GaussianSolver: set-up, accuracy on random systems and on interior-point
// Newton matrices of QP test problems refactorized with new diagonals, the
// storage retries, failures, copies and the report.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <thread>

#include "solvers/GaussianSolver.h"
#include "tests/ma48/ma48_fixture.h"
#include "support/newton_kkt.h"
#include "support/tolerances.h"

using QoMathLA::GaussianSolver;
using QoMathLA::SparseMatrix;
using QoMathLA::Vector;
using QoMathLA::VectorSoft;

namespace {

// Triplets hold 1-based indices while fromTriplets is given 0-based ones, so copies of both index
// arrays are shifted down by one and t stays as it was. Entry (1,3) of t goes in as (0,2).
SparseMatrix<double> toSparse(const Triplets& t)
{
    std::vector<int> ri(t.row), ci(t.col);
    for (int& i : ri) --i;
    for (int& j : ci) --j;
    return SparseMatrix<double>::fromTriplets(t.n, t.n, t.ne(), ri.data(), ci.data(),
                                              t.val.data());
}

Vector<double> vec(const std::vector<double>& v)
{
    return Vector<double>(static_cast<int>(v.size()), v.data());
}

// Element by element through operator[], into a std::vector whose == compares every value exactly;
// the copy tests rely on that to tell identical factors from merely close ones.
std::vector<double> std_vec(const Vector<double>& v)
{
    std::vector<double> r(v.getSize());
    for (int i = 0; i < v.getSize(); ++i) r[i] = v[i];
    return r;
}

// ||A x - b||_inf / (||A||_inf ||x||_inf + ||b||_inf) with A the solver's
// current matrix.
double backwardError(const SparseMatrix<double>& A, const Vector<double>& x,
                     const Vector<double>& b)
{
    // The index array as read here: the length of row i is at idx[4 + i], and the 1-based column
    // indices of all rows follow from idx[4 + rows]. With 3 rows the lengths are at idx[4..6] and
    // the first column index is at idx[7].
    const int* idx = A.getIndexData();
    const double* val = A.getValueData();
    const int rows = A.rows;
    double rn = 0, an = 0, xn = 0, bn = 0;
    // Runs on over all rows without a reset, because the values and column indices lie row after
    // row; the row lengths alone mark where one row ends.
    int k = 0;
    for (int i = 0; i < rows; ++i) {
        double r = b[i], s = 0;
        for (int c = 0; c < idx[4 + i]; ++c, ++k) {
            r -= val[k] * x[idx[4 + rows + k] - 1];
            s += std::fabs(val[k]);
        }
        rn = std::max(rn, std::fabs(r));
        an = std::max(an, s);
        bn = std::max(bn, std::fabs(b[i]));
    }
    // A loop of its own, since x has one element per column and the loop above goes over rows.
    for (int i = 0; i < x.getSize(); ++i) xn = std::max(xn, std::fabs(x[i]));
    return rn / (an * xn + bn);
}

// The generator is seeded afresh on each call, so equal n and seed give the same vector and a test
// can repeat its right-hand side.
Vector<double> rhs(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Vector<double> b(n);
    for (int i = 0; i < n; ++i) b[i] = u(gen);
    return b;
}

// The expected lengths follow la = r * ne with r = n * n / ne + 1 in integers, held between 3 and
// 100. For n = 10 and 50 entries r = 100 / 50 + 1 = 3 and la = 150; for n = 1000 and 5000 entries
// r = 201 becomes 100 and la = 500000.
TEST(GaussianSolverSetUp, StorageFromTheDensityAndTheControls)
{
    struct Case {
        int n, perRowDense;  // perRowDense: entries per row, spread over columns
        int expectedLa;
    };
    // 10 x 10 with 50: r = 3; full 10 x 10: r = 2 raised to 3; 1000 x 1000
    // with 5000: r = 201 lowered to 100.
    for (const Case c : {Case{10, 5, 150}, Case{10, 10, 300}, Case{1000, 5, 500000}}) {
        Triplets t;
        t.n = c.n;
        // Row i takes the columns i, i + 1, ... wrapped at n. With no more entries per row than
        // columns they are all distinct, so ne is exactly n * perRowDense and the diagonal is
        // always present.
        for (int i = 0; i < c.n; ++i)
            for (int e = 0; e < c.perRowDense; ++e) t.add(i, (i + e) % c.n, 1.0 + e);
        GaussianSolver s(toSparse(t));
        EXPECT_EQ(s.la, c.expectedLa) << c.n << " x " << c.n << " with " << t.ne();
        EXPECT_EQ(s.n, c.n);
        EXPECT_EQ(s.m, c.n);
        EXPECT_EQ(s.ne, t.ne());
        // Zero until initialize() has run the analysis; the tests below expect a positive value
        // after it.
        EXPECT_EQ(s.storageRequired, 0);
        EXPECT_EQ(s.a.getSize(), c.expectedLa);
        EXPECT_EQ(s.irn.getSize(), c.expectedLa);
        EXPECT_EQ(s.jcn.getSize(), c.expectedLa);
        // These three lengths depend on the order alone, not on the entries: 107, 90 and 40 for n
        // = 10. The Ma48 fixture uses the same formulas, so a change in the solver has to be made
        // there too.
        EXPECT_EQ(s.keep.getSize(), 10 * c.n + 7);
        EXPECT_EQ(s.iwork.getSize(), 9 * c.n);
        EXPECT_EQ(s.rwork.getSize(), 4 * c.n);
    }
    Triplets t = randomSparse(4, 1, 1);
    GaussianSolver s(toSparse(t));
    // The controls a new solver starts with. The arrays are 0-based and the messages 1-based, so
    // icntl[5] = 1 is reported as ICNTL(6).
    const double cntl[4] = {0.7, 0.1, 0.0, 0.0};
    const int icntl[7] = {0, 0, 0, 15, 0, 1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.cntl[i], cntl[i]) << "CNTL(" << i + 1 << ")";
    for (int i = 0; i < 7; ++i) EXPECT_EQ(s.icntl[i], icntl[i]) << "ICNTL(" << i + 1 << ")";
}

TEST(GaussianSolverSetUp, NonSquareAndEmptyMatricesAreClearErrors)
{
    Triplets t = randomSparse(5, 1, 2);
    std::vector<int> ri(t.row), ci(t.col);
    for (int& i : ri) --i;
    for (int& j : ci) --j;
    // The 5 x 5 entries declared with a sixth column that stays empty: every index is valid, and
    // only the shape can be the reason for the error.
    const SparseMatrix<double> wide =
        SparseMatrix<double>::fromTriplets(5, 6, t.ne(), ri.data(), ci.data(), t.val.data());
    // Caught by hand instead of with EXPECT_THROW, because the code and the text of the message
    // are checked as well as the type.
    try {
        GaussianSolver s(wide);
        FAIL() << "a non-square matrix was accepted";
    } catch (const QoMathLA::xmsg& e) {
        EXPECT_EQ(e.code, 5);
        EXPECT_EQ(std::string(e.message), "GaussianSolver: matrix not square");
    }
    const SparseMatrix<double> none =
        SparseMatrix<double>::fromTriplets(4, 4, 0, nullptr, nullptr, nullptr);
    // Construction accepts a square matrix without entries, and la = r * 0 = 0; the error comes
    // from initialize() only. The shape error above, by contrast, comes from the constructor.
    GaussianSolver s(none);
    EXPECT_EQ(s.la, 0);
    EXPECT_THROW(s.initialize(), int) << "a matrix without stored elements is singular";
    // A default-constructed solver has no matrix, and each of the three steps has to report that
    // by throwing an int rather than work on empty arrays.
    GaussianSolver empty;
    EXPECT_THROW(empty.initialize(), int);
    EXPECT_THROW(empty.factorize(), int);
    EXPECT_THROW(empty.solve(Vector<double>()), int);
}

class RandomOrders : public ::testing::TestWithParam<int> {};

TEST_P(RandomOrders, SolvesToRoundoff)
{
    const int n = GetParam();
    for (unsigned seed = 1; seed <= 2; ++seed) {
        // Random patterns fill in like expanders: fewer entries per row at
        // the largest order keep the test quick.
        GaussianSolver s(toSparse(randomSparse(n, n >= 5000 ? 2 : 3, seed * 31u + n)));
        s.initialize();
        EXPECT_GT(s.storageRequired, 0);
        s.factorize();
        const Vector<double> b = rhs(n, seed);
        const VectorSoft<double> x = s.solve(b);
        // Fatal on a mismatch, since backwardError indexes b and x by the matrix's rows and
        // columns without checking their lengths.
        ASSERT_EQ(x.getSize(), n);
        EXPECT_LE(backwardError(s.matrix, x, b), qotest::backwardErrorLimit(s.matrix.rows)) << "order " << n << " seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, RandomOrders, ::testing::Values(10, 100, 1000, 5000));

// The Newton matrix [Q C'; -C diag(g)] assembled from the solver's QP form
// with the sparse operations, analysed with g = 1, then refactorized with
// diagonals spread over twelve orders of magnitude.
class NewtonMatrices : public ::testing::TestWithParam<const char*> {};

TEST_P(NewtonMatrices, RefactorizeWithNewDiagonals)
{
    const qoio::QpForm f = newton_kkt::loadForm(QOMATH_TEST_DATA, GetParam());
    // The rows of C hold the meq equalities first and the nineq inequalities after them. The order
    // matters below, where only the trailing diagonals are replaced.
    const int n = f.Q.rows, m = f.C.rows, meq = f.numEqualities, nineq = m - meq;
    const SparseMatrix<double> Q = SparseMatrix<double>::fromCompressedRows(
        n, n, f.Q.rowStart.data(), f.Q.colIndex.data(), f.Q.value.data());
    const SparseMatrix<double> C = SparseMatrix<double>::fromCompressedRows(
        m, n, f.C.rowStart.data(), f.C.colIndex.data(), f.C.value.data());
    Vector<double> g(m);
    // Equality rows get a zero diagonal, so the matrix needs pivots off the diagonal or fill on it
    // there; inequality rows get the unit diagonal of the analysis.
    for (int i = 0; i < m; ++i) g[i] = i < meq ? 0.0 : 1.0;
    const SparseMatrix<double> top = Q.appendToRight(C.transpose());
    const SparseMatrix<double> bottom = (-C).appendToRight(QoMathLA::sparseDiagonal(g));
    GaussianSolver s(top.appendToBottom(bottom));
    s.initialize();
    std::mt19937 gen(5);
    // Exponents, not values: 10 to the power u lies between 1e-8 and 1e4.
    std::uniform_real_distribution<double> u(-8.0, 4.0);
    for (int iteration = 0; iteration < 3; ++iteration) {
        Vector<double> q(nineq);
        // The first round puts the analysed ones back, so it factorizes the values the analysis
        // has seen; the later rounds bring new ones.
        for (int i = 0; i < nineq; ++i) q[i] = iteration == 0 ? 1.0 : std::pow(10.0, u(gen));
        // q has nineq elements and replaces the last nineq diagonals of the order n + m matrix,
        // which leaves the zeros of the equality rows alone. There is no second initialize(): all
        // three rounds use the one analysis.
        s.updateBottomRightDiagonal(q);
        s.factorize();
        const Vector<double> b = rhs(n + m, iteration);
        const VectorSoft<double> x = s.solve(b);
        EXPECT_LE(backwardError(s.matrix, x, b), qotest::backwardErrorLimit(s.matrix.rows))
            << GetParam() << " iteration " << iteration << " method " << s.keep[1];
        // The solution serves as the next right-hand side, so the factors have to survive a solve
        // and be usable again without another factorize().
        const VectorSoft<double> y = s.solve(x);
        EXPECT_LE(backwardError(s.matrix, y, x), qotest::backwardErrorLimit(s.matrix.rows)) << GetParam() << " second solve";
    }
}

INSTANTIATE_TEST_SUITE_P(MarosMeszaros, NewtonMatrices,
                         ::testing::Values("HS21", "QAFIRO", "CVXQP1_S", "DUAL1", "QSCSD6",
                                           "YAO", "QGROW22"));

TEST(GaussianSolverStorage, AnalysisRetriesWithFourTimesTheStorage)
{
    // 1/3 dense: r = 900 / ne + 1 = 4, and the factors fill in nearly
    // completely, beyond half of 4 ne.
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> v(-1.0, 1.0);
    Triplets t;
    t.n = 30;
    // The condition holds where i and j leave the same remainder by 3, which includes the
    // diagonal: 10 columns in each row, 300 entries in all. So r = 900 / 300 + 1 = 4 and la starts
    // at 1200.
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
            if ((i + 2 * j) % 3 == 0 || i == j) t.add(i, j, v(gen));
    GaussianSolver s(toSparse(t));
    const int initial = s.la;
    ASSERT_EQ(initial, 4 * t.ne());
    s.initialize();
    // A retry is due when the analysis asks for more than half of la, here more than 600. One
    // retry makes la 4 * 1200 = 4800, and the request then has to be at most 2400.
    EXPECT_GT(s.storageRequired, initial / 2) << "the matrix should need the retry";
    EXPECT_EQ(s.la, 4 * initial);
    EXPECT_LE(s.storageRequired, s.la / 2);
    EXPECT_EQ(s.a.getSize(), s.la);
    s.factorize();
    const Vector<double> b = rhs(30, 1);
    EXPECT_LE(backwardError(s.matrix, s.solve(b), b), qotest::backwardErrorLimit(s.matrix.rows));
}

// The 5-point Laplacian of a k x k grid, both triangles stored, solved and
// refactorized with some diagonals made tiny.
TEST(GaussianSolverStorage, GridLaplacianAnalysedForItsOwnFill)
{
    // 2500 diagonal entries and 4 * 50 * 49 = 9800 off-diagonal ones make ne = 12300. The ratio
    // 6250000 / 12300 + 1 = 509 is held at 100, so la starts at 1230000, well above twice the
    // 123000 allowed below.
    const int k = 50, n = k * k;
    Triplets t;
    t.n = n;
    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c) {
            const int i = r * k + c;
            t.add(i, i, 4.0);
            // Looking only to the left and upper neighbour meets each grid edge once, and both of
            // its entries are added then. Looking in all four directions as well would store every
            // off-diagonal entry twice.
            if (c > 0) {
                t.add(i, i - 1, -1.0);
                t.add(i - 1, i, -1.0);
            }
            if (r > 0) {
                t.add(i, i - k, -1.0);
                t.add(i - k, i, -1.0);
            }
        }
    GaussianSolver s(toSparse(t));
    const int initial = s.la;
    s.initialize();
    // AMD with diagonal pivots fills the grid to about 6 entries per stored
    // entry; the analysis asks for that, not for the fill of pivots pushed
    // off a diagonal made tiny, and needs no retry.
    EXPECT_LE(s.storageRequired, 10 * s.ne);
    EXPECT_EQ(s.la, initial);
    s.factorize();
    const Vector<double> b = rhs(n, 4);
    EXPECT_LE(backwardError(s.matrix, s.solve(b), b), qotest::backwardErrorLimit(s.matrix.rows));
    // Some diagonals of the last grid row made tiny: the same analysis
    // still factorizes the matrix (off-diagonal pivots where needed).
    Vector<double> q(k);
    // Every third diagonal, 17 of the 50, drops from 4 to 1e-6; the others become 3.001 to 3.049,
    // all different.
    for (int i = 0; i < k; ++i) q[i] = (i % 3 == 0) ? 1e-6 : 3.0 + i * 1e-3;
    s.updateBottomRightDiagonal(q);
    s.factorize();
    EXPECT_LE(backwardError(s.matrix, s.solve(b), b), qotest::backwardErrorLimit(s.matrix.rows));
}

TEST(GaussianSolverFailures, SingularAndNonFiniteMatricesThrow)
{
    // Structurally singular: rows 1 and 2 hold only column 1.
    Triplets st;
    st.n = 3;
    st.add(0, 0, 1.0);
    st.add(1, 0, 2.0);
    st.add(2, 1, 1.0);
    st.add(2, 2, 1.0);
    GaussianSolver structural(toSparse(st));
    // The pattern alone shows the singularity, so the analysis already throws, before any
    // factorization.
    EXPECT_THROW(structural.initialize(), int);

    // [[1 2] [2 4+d]] with d on the diagonal of the last row.
    Triplets t;
    t.n = 2;
    t.add(0, 0, 1.0);
    t.add(0, 1, 2.0);
    t.add(1, 0, 2.0);
    // The determinant is the last diagonal minus 4, so it is 1 here and 0 for the first bad value
    // below.
    t.add(1, 1, 5.0);
    GaussianSolver s(toSparse(t));
    s.initialize();
    s.factorize();
    // 4.0 makes the second row twice the first; NaN and infinity have to be refused as values.
    // Each round starts from a failed or replaced state, without a new analysis in between.
    for (double bad : {4.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
        s.updateBottomRightDiagonal(vec({bad}));
        EXPECT_THROW(s.factorize(), int) << "diagonal " << bad;
        // The good factors from before the loop must not answer here: a failed factorize() leaves
        // nothing to solve with.
        EXPECT_THROW(s.solve(vec({1.0, 1.0})), int) << "no factors after a failure";
    }
    // The analysis outlives the failures, so a good diagonal and a factorize() are enough to
    // recover. The rows give 1 + 2 = 3 and 2 + 5 = 7, hence x = (1, 1).
    s.updateBottomRightDiagonal(vec({5.0}));
    s.factorize();
    const VectorSoft<double> x = s.solve(vec({3.0, 7.0}));
    EXPECT_NEAR(x[0], 1.0, 1e-15);
    EXPECT_NEAR(x[1], 1.0, 1e-15);
    // Three diagonals do not fit a matrix of order 2. This misuse throws an xmsg, whereas the
    // failures of the numerical steps above throw an int.
    EXPECT_THROW(s.updateBottomRightDiagonal(vec({1.0, 2.0, 3.0})), QoMathLA::xmsg);
}

TEST(GaussianSolverSolve, LengthCheckAndStridedRightHandSides)
{
    GaussianSolver s(toSparse(randomSparse(50, 3, 8)));
    s.initialize();
    s.factorize();
    EXPECT_THROW(s.solve(Vector<double>(51)), int);
    // Every other element of a 100-element block.
    Vector<double> block = rhs(100, 4);
    Vector<double> b(block, false);
    // last is the index of the final element, not a count: 0, 2, ..., 98 are (98 - 0) / 2 + 1 = 50
    // elements, the order of the matrix.
    b.stride = 2;
    b.last = 98;
    ASSERT_EQ(b.getSize(), 50);
    const VectorSoft<double> x = s.solve(b);
    // The solution is laid out contiguously from 0 whatever the stride of the right-hand side.
    EXPECT_EQ(x.first, 0);
    EXPECT_EQ(x.stride, 1);
    EXPECT_EQ(x.getSize(), 50);
    EXPECT_LE(backwardError(s.matrix, x, Vector<double>(b)), qotest::backwardErrorLimit(s.matrix.rows));
}

TEST(GaussianSolverSolve, NewDiagonalsReachTheSolutionOnlyAfterFactorize)
{
    // diag(2, 3, 4) with a coupling entry: the last two diagonals change.
    Triplets t;
    t.n = 3;
    t.add(0, 0, 2.0);
    t.add(0, 2, 1.0);
    t.add(1, 1, 3.0);
    t.add(2, 2, 4.0);
    GaussianSolver s(toSparse(t));
    s.initialize();
    s.factorize();
    const Vector<double> b = vec({3.0, 3.0, 4.0});
    // Two values for an order of 3 go to the last two diagonals: 3 becomes 6, 4 becomes 8, and the
    // leading 2 stays.
    s.updateBottomRightDiagonal(vec({6.0, 8.0}));
    auto expectNear = [](const Vector<double>& x, std::vector<double> want, const char* when) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], want[i], 1e-15) << when << ", x" << i;
    };
    // Still solved with diagonal (2, 3, 4): x2 = 4 / 4 = 1, x1 = 3 / 3 = 1, x0 = (3 - 1) / 2 = 1.
    expectNear(s.solve(b), {1.0, 1.0, 1.0}, "old values until factorize");
    s.factorize();
    // With diagonal (2, 6, 8): x2 = 4 / 8 = 0.5, x1 = 3 / 6 = 0.5, x0 = (3 - 0.5) / 2 = 1.25.
    expectNear(s.solve(b), {1.25, 0.5, 0.5}, "after factorize");
}

TEST(GaussianSolverCopies, CopiesGoOnByThemselves)
{
    const Triplets t = randomSparse(200, 3, 12);
    GaussianSolver s(toSparse(t));
    s.initialize();
    GaussianSolver analysed(s);  // copied after initialize
    s.factorize();
    GaussianSolver factorized(s);
    // Assigned to a default-constructed solver, so the assignment has to bring over the sizes and
    // arrays along with the factors.
    GaussianSolver assigned;
    assigned = s;
    const Vector<double> b = rhs(200, 9);
    const std::vector<double> before = std_vec(s.solve(b));

    // The original gets new values; the copies keep theirs.
    Vector<double> q(50);
    for (int i = 0; i < 50; ++i) q[i] = 100.0 + i;
    s.updateBottomRightDiagonal(q);
    s.factorize();
    EXPECT_NE(std_vec(s.solve(b)), before);
    EXPECT_EQ(std_vec(factorized.solve(b)), before);
    EXPECT_EQ(std_vec(assigned.solve(b)), before);
    // Factorized only after s took new diagonals. Equality to the last bit shows that this copy
    // kept both the old values and its own analysis.
    analysed.factorize();
    EXPECT_EQ(std_vec(analysed.solve(b)), before);
    // Self-assignment must not drop the arrays before copying them; the factors still have to
    // solve.
    assigned = assigned;
    EXPECT_EQ(std_vec(assigned.solve(b)), before);
}

TEST(GaussianSolverReport, PrintsTheStatistics)
{
    Triplets t;
    t.n = 3;
    t.add(0, 0, 4.0);
    t.add(0, 1, 1.0);
    t.add(1, 1, 3.0);
    t.add(2, 0, 1.0);
    t.add(2, 2, 2.0);
    GaussianSolver s(toSparse(t));
    s.initialize();
    std::ostringstream os;
    s.print(os);
    // The storage figure is taken from the solver since it depends on the kernel's analysis; the
    // fraction is 5 / (3 * 3) at the stream's default six digits.
    const std::string expected = "\nSparse Gaussian elimination solver\n"
                                 " Size                        = 3\n"
                                 " Nonzeros                    = 5\n"
                                 " Factoring storage required  = " +
                                 std::to_string(s.storageRequired) +
                                 "\n"
                                 " Sparsity fraction           = 0.555556\n\n";
    EXPECT_EQ(os.str(), expected);
    EXPECT_GT(s.storageRequired, 0);
}

} // namespace

namespace {

// Copies of one analysed solver factorize and solve in parallel threads:
// nothing is shared between them.
TEST(GaussianSolverCopies, CopiesWorkInParallelThreads)
{
    const Triplets t = randomSparse(400, 3, 21);
    GaussianSolver s(toSparse(t));
    s.initialize();
    std::vector<GaussianSolver> copies(4, s);
    // Starts at 1.0, an error as large as the data itself, so a slot that no thread fills does not
    // pass for an accurate solve.
    std::vector<double> errors(copies.size(), 1.0);
    std::vector<std::thread> threads;
    // c is captured by value because the loop goes on changing it; the rest is captured by
    // reference and must stay alive and unresized until the joins. Each thread touches only
    // element c of copies and errors, so no lock is needed.
    for (std::size_t c = 0; c < copies.size(); ++c)
        threads.emplace_back([&, c] {
            Vector<double> q(100);
            // One constant diagonal per copy, 0.01, 0.1, 1 and 10, so that the copies hold
            // different values and a mix-up would show in the error.
            for (int i = 0; i < 100; ++i) q[i] = std::pow(10.0, static_cast<double>(c) - 2.0);
            copies[c].updateBottomRightDiagonal(q);
            copies[c].factorize();
            const Vector<double> b = rhs(400, static_cast<unsigned>(c));
            errors[c] = backwardError(copies[c].matrix, copies[c].solve(b), b);
        });
    // All threads must have ended before errors is read and before the vectors they refer to go
    // away.
    for (std::thread& th : threads) th.join();
    for (std::size_t c = 0; c < copies.size(); ++c) EXPECT_LE(errors[c], qotest::backwardErrorLimit(copies[c].matrix.rows)) << "copy " << c;
}

} // namespace
