// Containers given bad input: every dimension mismatch ends in its xmsg 5
// with the operands unchanged, structural misuse in the documented throw,
// empty containers and non-finite elements in results rather than crashes,
// and sizes whose element counts do not fit 32 bits in an allocation failure.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "input_snapshot.h"

using namespace QoMathLA;
using hardening::kInf;
using hardening::kNaN;
using hardening::outcome;
using hardening::snapshot;

namespace {

// Passes containers operands that do not fit, are empty, non-finite or far too large, and checks
// how the call ends. The outcome helper turns an ending into text such as "ok", "int -1",
// "bad_alloc" or "xmsg 5 Vector + Vector", so a whole class of errors fits in a table of expected
// strings. For the table tests, runTable builds operands, snapshots them, makes the call and
// compares the snapshots again. The other tests look at results directly, and use outcome where an
// ending matters.
Vector<double> vec(std::vector<double> v) { return Vector<double>(static_cast<int>(v.size()), v.data()); }

// Element (i, j) is start + i + 10 j, so with the default start element (1, 2) is 22. No entry is
// zero with that start.
Matrix<double> mat(int r, int c, double start = 1.0)
{
    Matrix<double> a(r, c);
    for (int j = 0; j < c; ++j)
        for (int i = 0; i < r; ++i) a(i, j) = start + i + 10.0 * j;
    return a;
}

// Since mat has no zeros here, every position is stored: sparse(2, 3) holds 6 entries.
SparseMatrix<double> sparse(int r, int c) { return SparseMatrix<double>(mat(r, c)); }

// Operands shared by the cases of one table, and their state before the call.
struct Operands {
    // The digits in a name give its size, so m23 is 2 x 3 and v4 has 4 elements. The expected
    // mismatches in the tables depend on these sizes.
    Vector<double> v3 = vec({1, 2, 3}), v4 = vec({1, 2, 3, 4}), empty;
    Matrix<double> m23 = mat(2, 3), m33 = mat(3, 3), m43 = mat(4, 3);
    SparseMatrix<double> s23 = sparse(2, 3), s33 = sparse(3, 3), s34 = sparse(3, 4);

    // An operand added to this struct must be listed here too, or a change to it would go
    // unnoticed.
    std::vector<hardening::Snapshot> state() const
    {
        return {snapshot(v3), snapshot(v4), snapshot(empty), snapshot(m23), snapshot(m33),
                snapshot(m43), snapshot(s23), snapshot(s33), snapshot(s34)};
    }
};

// The call receives the operands by non-const reference so that in-place operators can be tried.
// The expected text must equal the whole outcome, message included.
struct Case {
    const char* name;
    std::function<void(Operands&)> call;
    const char* expected;
};

void runTable(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // Created anew for each case, so a call that did alter an operand cannot disturb the cases
        // after it.
        Operands o;
        const auto before = o.state();
        EXPECT_EQ(outcome([&] { c.call(o); }), c.expected) << c.name;
        EXPECT_TRUE(o.state() == before) << c.name << ": an operand changed";
    }
}

TEST(ContainerBadInput, DimensionMismatchesThrowTheirTextAndChangeNothing)
{
    // In-place forms report the text of the plain operator, so v += v expects "Vector + Vector".
    // One row is a positive control: the transposed 3 x 3 matrix cut to rows 0 and 1 is 2 x 3,
    // which fits below m23 and must end in "ok".
    runTable({
        {"v+v", [](Operands& o) { o.v3 + o.v4; }, "xmsg 5 Vector + Vector"},
        {"v-v", [](Operands& o) { o.v3 - o.v4; }, "xmsg 5 Vector - Vector"},
        {"v*v", [](Operands& o) { (void)(o.v4 * o.v3); }, "xmsg 5 Vector * Vector"},
        {"v/v", [](Operands& o) { o.v3 / o.v4; }, "xmsg 5 Vector / Vector"},
        {"v^v", [](Operands& o) { o.v3 ^ o.v4; }, "xmsg 5 Vector ^ Vector"},
        {"v+=v", [](Operands& o) { o.v3 += o.v4; }, "xmsg 5 Vector + Vector"},
        {"v-=v", [](Operands& o) { o.v4 -= o.v3; }, "xmsg 5 Vector - Vector"},
        {"v^=v", [](Operands& o) { o.v3 ^= o.v4; }, "xmsg 5 Vector ^ Vector"},
        {"v/=v", [](Operands& o) { o.v4 /= o.v3; }, "xmsg 5 Vector / Vector"},
        {"v+empty", [](Operands& o) { o.v3 + o.empty; }, "xmsg 5 Vector + Vector"},
        {"M*v", [](Operands& o) { o.m23 * o.v4; }, "xmsg 5 Matrix * Vector"},
        {"M*M", [](Operands& o) { o.m23 * o.m23; }, "xmsg 5 Matrix * Matrix"},
        {"M appendToBottom", [](Operands& o) { o.m23.appendToBottom(o.m33.getTranspose()(Range(0, 1, 1), Range())); },
         "ok"},
        {"M appendToBottom cols", [](Operands& o) { o.m23.appendToBottom(mat(2, 2)); }, "xmsg 5 Matrix appendToBottom"},
        {"M scaleRowsBy", [](Operands& o) { o.m23.scaleRowsBy(o.v3); }, "xmsg 5 Matrix scaleRowsBy"},
        {"M scaleColumnsBy", [](Operands& o) { o.m23.scaleColumnsBy(o.v4); }, "xmsg 5 Matrix scaleColumnsBy"},
        {"S*S", [](Operands& o) { o.s23 * o.s23; }, "xmsg 5 SparseMatrix * SparseMatrix"},
        {"S+S", [](Operands& o) { o.s23 + o.s33; }, "xmsg 5 SparseMatrix + SparseMatrix"},
        {"S*v", [](Operands& o) { o.s23 * o.v4; }, "xmsg 5 SparseMatrix * Vector"},
        {"S appendToBottom", [](Operands& o) { o.s23.appendToBottom(o.s34); }, "xmsg 5 SparseMatrix appendToBottom"},
        {"S appendToRight", [](Operands& o) { o.s23.appendToRight(o.s34); }, "xmsg 5 SparseMatrix appendToRight"},
        {"S updateBottomRightDiagonal", [](Operands& o) { o.s23.updateBottomRightDiagonal(o.v3); },
         "xmsg 5 SparseMatrix updateBottomRightDiagonal"},
    });
}

TEST(ContainerBadInput, StructuralMisuseThrowsTheDocumentedValue)
{
    // Two kinds of throw are expected here, xmsg with a code and text, and the bare integer -1, so
    // callers need a handler for both. Dividing by -0.0 is refused like 0.0, since the two compare
    // equal.
    runTable({
        {"v / 0", [](Operands& o) { o.v3 / 0.0; }, "xmsg 10 Vector / Type"},
        {"v /= -0", [](Operands& o) { o.v3 /= -0.0; }, "xmsg 10 Vector / Type"},
        {"view stride", [](Operands& o) { o.v4(Range(0, 2, 2)); }, "int -1"},
        {"matrix view stride", [](Operands& o) { o.m33(Range(0, 2, 2), Range()); }, "int -1"},
        {"sparse without capacity", [](Operands&) { SparseMatrix<double>(3, 3, 0); }, "int -1"},
        {"negative capacity", [](Operands&) { SparseMatrix<double>(3, 3, -4); }, "int -1"},
        {"sparse of transposed", [](Operands& o) { SparseMatrix<double> s(o.m23.getTranspose()); },
         "xmsg 9 Matrix: get data for Fortran call"},
        {"SVD of transposed",
         [](Operands& o) {
             // The transposed matrix must be refused before its data goes to the Fortran routine,
             // rather than decomposed with rows and columns confused.
             Matrix<double> t = o.m33.getTranspose(), V;
             Vector<double> s;
             t.SVD(s, V, 75, true);
         },
         "xmsg 9 Matrix: get data for Fortran call"},
        {"triplet outside",
         [](Operands&) {
             // Indices start at 0, so row 3 is one past the end of a 3 x 3 matrix. The first
             // triplet is valid, which means that checking just that one would miss the error.
             const int r[] = {0, 3}, c[] = {0, 0};
             const double v[] = {1, 2};
             SparseMatrix<double>::fromTriplets(3, 3, 2, r, c, v);
         },
         "xmsg 5 SparseMatrix fromTriplets"},
        {"negative triplet",
         [](Operands&) {
             const int r[] = {-1}, c[] = {0};
             const double v[] = {1};
             SparseMatrix<double>::fromTriplets(3, 3, 1, r, c, v);
         },
         "xmsg 5 SparseMatrix fromTriplets"},
        {"transpose of nothing stored",
         [](Operands&) { SparseMatrix<double>::fromTriplets(2, 2, 0, nullptr, nullptr, nullptr).transpose(); },
         "int -1"},
        {"sparseDiagonal of zeros", [](Operands&) { sparseDiagonal(vec({0, 0})); }, "int -1"},
    });
}

TEST(ContainerBadInput, EmptyOperandsGiveEmptyResults)
{
    const Vector<double> e;
    // An empty matrix can still have a width: wide has no rows but 3 columns, so it accepts a
    // vector of length 3 and yields one of length 0.
    const Matrix<double> none(0, 0), wide(0, 3);
    EXPECT_EQ((e + e).getSize(), 0);
    EXPECT_EQ((e ^ e).getSize(), 0);
    EXPECT_EQ((e * 2.0).getSize(), 0);
    EXPECT_EQ(e * e, 0.0);
    EXPECT_EQ(concatenate(e, e).getSize(), 0);
    EXPECT_EQ((none * e).getSize(), 0);
    EXPECT_EQ((-none).getRows(), 0);
    EXPECT_EQ((wide * Vector<double>(vec({1, 2, 3}))).getSize(), 0);
    Matrix<double> stacked = wide.appendToBottom(wide);
    // The product is tested rather than the two sizes, so the test requires no elements but leaves
    // open which dimensions are reported.
    EXPECT_EQ(stacked.getRows() * stacked.getColumns(), 0);
    EXPECT_EQ(none.scaleRowsBy(e).getRows(), 0);

    Vector<double> s;
    Matrix<double> V, A(0, 0);
    EXPECT_EQ(outcome([&] { A.SVD(s, V, 75, true); }), "ok");
    EXPECT_EQ(s.getSize(), 0);

    // With a count of zero, null index and value arrays are accepted.
    const SparseMatrix<double> z = SparseMatrix<double>::fromTriplets(0, 0, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ((z * e).getSize(), 0);
    EXPECT_EQ(Matrix<double>(z).getRows(), 0);
}

TEST(ContainerBadInput, NonFiniteElementsFlowIntoResults)
{
    const Vector<double> a = vec({kNaN, kInf, 1.0}), b = vec({1.0, -kInf, kNaN});
    const auto before = snapshot(a);
    const Vector<double> sum(a + b);
    // Each element becomes NaN by its own route: NaN + 1, infinity minus infinity, and 1 + NaN.
    EXPECT_TRUE(std::isnan(sum[0]) && std::isnan(sum[1]) && std::isnan(sum[2]));
    EXPECT_TRUE(std::isnan(a * b));
    EXPECT_EQ(outcome([&] { a / b; }), "ok");
    EXPECT_TRUE(snapshot(a) == before);

    // Dense to sparse keeps NaN (it is unequal to 0) and infinities.
    Matrix<double> m(2, 2);
    m(0, 0) = kNaN;
    m(1, 0) = 0.0;
    m(0, 1) = -kInf;
    m(1, 1) = 2.0;
    const SparseMatrix<double> s(m);
    // The zero at (1, 0) is dropped, leaving NaN, -infinity and 2.
    EXPECT_EQ(s.nonzeros, 3);
    const Vector<double> y(s * vec({1, 1}));
    // Row 0 sums NaN and -infinity, giving NaN. Row 1 stores just the 2, so its result stays
    // finite.
    EXPECT_TRUE(std::isnan(y[0]));
    EXPECT_EQ(y[1], 2.0);

    // The singular-value kernel refuses non-finite matrices.
    for (double bad : {kNaN, kInf, -kInf}) {
        Matrix<double> g = mat(3, 3), V;
        g(1, 2) = bad;
        Vector<double> sv;
        EXPECT_EQ(outcome([&] { g.SVD(sv, V, 75, true); }), "xmsg 11 Matrix SVD") << bad;
    }
}

TEST(ContainerBadInput, ElementCountsBeyond32BitsAreAllocationFailures)
{
    // 70000^2 and 2^16 * 2^16 do not fit a 32-bit count; nothing is
    // allocated for them.
    EXPECT_EQ(outcome([] { Matrix<double> a(70000, 70000); }), "bad_alloc");
    // 65536 * 65536 is exactly 2^32, which wraps to 0 in 32 bits. A wrapped count would pass for
    // an empty matrix instead of failing.
    EXPECT_EQ(outcome([] { Matrix<double> a(65536, 65536); }), "bad_alloc");
    // Twice INT_MAX is 2^32 - 2, which would wrap to -2 as a signed count.
    EXPECT_EQ(outcome([] { Matrix<double> a(INT_MAX, 2); }), "bad_alloc");
    // 50000 squared is 2.5 * 10^9, above INT_MAX but below 2^32, so this case catches a signed
    // limit in particular.
    EXPECT_EQ(outcome([] { Matrix<double> a; a.setIdentity(50000); }), "bad_alloc");
    EXPECT_EQ(outcome([] { SparseMatrix<double> s(100000, 100000, 0, 0.5); }), "bad_alloc");
    // Rows times columns still fits 32 bits here and the capacity is just 10, so checking that
    // product alone would not refuse this size.
    EXPECT_EQ(outcome([] { SparseMatrix<double> s(INT_MAX - 2, 1, 10); }), "bad_alloc");
    EXPECT_EQ(outcome([] { SparseMatrix<double>::fromTriplets(INT_MAX - 1, 1, 0, nullptr, nullptr, nullptr); }),
              "bad_alloc");
    // The temporary vectors live until the end of this full statement, so their pointers stay
    // valid during the call.
    const SparseMatrix<double> tall = SparseMatrix<double>::fromTriplets(
        70000, 1, 1, std::vector<int>{0}.data(), std::vector<int>{0}.data(), std::vector<double>{1}.data());
    // The product is 70000 x 70000 with a single nonzero entry, but its dense form would need 4.9
    // * 10^9 elements.
    EXPECT_EQ(outcome([&] { Matrix<double> d(tall * tall.transpose()); }), "bad_alloc");

    // Sizes below 1 are empty containers, not errors.
    for (int n : {0, -1, INT_MIN}) {
        EXPECT_EQ(Vector<double>(n).getSize(), 0);
        EXPECT_EQ(Matrix<double>(n, 5).getRows() * Matrix<double>(n, 5).getColumns(), 0);
        EXPECT_EQ(Matrix<double>(5, n).storage.data, nullptr);
    }
}

}  // namespace
