// The four linear solvers given bad input: non-finite values, shapes that
// do not fit, short right-hand sides, empty and structurally broken
// matrices, calls out of order. Each case ends in the solver's documented
// throw or in a (possibly non-finite) answer, and leaves the caller's matrix
// and right-hand side as they were. A NaN pivot is a failed factorization,
// whatever the system LAPACK tests.
#include <gtest/gtest.h>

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

// Row by row.
Matrix<double> dense(int r, int c, std::vector<double> v)
{
    // The list runs row by row, so v must hold at least r * c values: in a 2 x 3 matrix v[5] lands
    // at (1, 2).
    Matrix<double> a(r, c);
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j) a(i, j) = v[i * c + j];
    return a;
}

Vector<double> vec(std::vector<double> v) { return Vector<double>(static_cast<int>(v.size()), v.data()); }

// Symmetric and diagonally dominant (4 > 1 + 1), hence positive definite: the solvers take it as
// it stands, so a case built from it fails through what that case changed.
const std::vector<double> kSpd = {4, 1, 0, 1, 4, 1, 0, 1, 4};

// pos counts row by row, so 0, 4 and 8 are the diagonal. Position 1 is (0, 1) alone: its mirror
// image at 3 keeps the value 1, which leaves the matrix unsymmetric.
Matrix<double> spdWith(int pos, double value)
{
    std::vector<double> v = kSpd;
    v[pos] = value;
    return dense(3, 3, v);
}

// One system for both dense solvers. The expected strings have the form outcome() returns; "ok"
// says that nothing was thrown, not that the answer is finite.
struct DenseCase {
    const char* name;
    Matrix<double> A;
    Vector<double> b;
    const char* cholesky;  // outcome of factorize + solve
    const char* gaussian;
};

TEST(SolverBadInput, DenseSolversEndInTheirCodesAndKeepTheInputs)
{
    // Cholesky needs positive pivots, Gaussian elimination nonzero ones, so the NaN and -inf
    // matrices stop the first and pass the second. The singular matrix stops both: its second
    // pivot is 1 - 1 * 1 = 0. A short b gets through the factorization and is refused in solve.
    // The double blank in the DenseGaussian solve text matters: outcome() puts one blank after the
    // code and the message itself starts with another.
    const std::vector<DenseCase> cases = {
        {"well posed", dense(3, 3, kSpd), vec({1, 2, 3}), "ok", "ok"},
        {"NaN diagonal", spdWith(4, kNaN), vec({1, 2, 3}), "xmsg 6 Cholesky factorize", "ok"},
        {"NaN off the diagonal", spdWith(1, kNaN), vec({1, 2, 3}), "xmsg 6 Cholesky factorize", "ok"},
        {"infinite diagonal", spdWith(0, kInf), vec({1, 2, 3}), "ok", "ok"},
        {"-inf diagonal", spdWith(8, -kInf), vec({1, 2, 3}), "xmsg 6 Cholesky factorize", "ok"},
        {"NaN right-hand side", dense(3, 3, kSpd), vec({1, kNaN, 3}), "ok", "ok"},
        {"singular", dense(2, 2, {1, 1, 1, 1}), vec({1, 2}), "xmsg 6 Cholesky factorize",
         "xmsg 7 Dense Gaussian factorize"},
        {"zero matrix", dense(2, 2, {0, 0, 0, 0}), vec({1, 2}), "xmsg 6 Cholesky factorize",
         "xmsg 7 Dense Gaussian factorize"},
        {"short right-hand side", dense(3, 3, kSpd), vec({1, 2}), "xmsg 6 Cholesky solve",
         "xmsg 7  DenseGaussian solve"},
        {"empty right-hand side", dense(3, 3, kSpd), Vector<double>(), "xmsg 6 Cholesky solve",
         "xmsg 7  DenseGaussian solve"},
        {"not square", dense(2, 3, {4, 1, 0, 1, 4, 1}), vec({1, 2}), "xmsg 6 Cholesky factorize",
         "xmsg 7 Dense Gaussian factorize"},
        // A leading dimension of 0 is an illegal kernel argument.
        {"empty matrix", Matrix<double>(), Vector<double>(), "xmsg 6 Cholesky factorize",
         "xmsg 7 Dense Gaussian factorize"},
    };
    for (const DenseCase& c : cases) {
        // Taken before either solver is built and compared after both have run, so a change made
        // on the way to a throw shows too.
        const auto a0 = snapshot(c.A), b0 = snapshot(c.b);
        EXPECT_EQ(outcome([&] {
                      DenseCholeskySolver s(c.A);
                      // Failure has to arrive as a throw here: info is passed but not looked at,
                      // unlike in the sparse test.
                      int info = 0;
                      s.factorize(info);
                      Vector<double> x(s.solve(c.b));
                      // EXPECT_EQ records a failure without throwing, so a wrong size fails the
                      // test even though outcome() still returns "ok".
                      EXPECT_EQ(x.getSize(), c.b.getSize());
                  }),
                  c.cholesky)
            << c.name;
        EXPECT_EQ(outcome([&] {
                      DenseGaussianSolver s(c.A);
                      s.factorize();
                      Vector<double> x(s.solve(c.b));
                      EXPECT_EQ(x.getSize(), c.b.getSize());
                  }),
                  c.gaussian)
            << c.name;
        EXPECT_TRUE(snapshot(c.A) == a0 && snapshot(c.b) == b0) << c.name;
    }
}

// The cases below rely on zeros of the list not being stored: a 0 on the diagonal is what makes
// the "missing diagonal" case.
SparseMatrix<double> sparse(int r, int c, std::vector<double> v) { return SparseMatrix<double>(dense(r, c, v)); }

struct SparseCase {
    const char* name;
    SparseMatrix<double> A;
    Vector<double> b;
    const char* gaussian;  // construct, initialize, factorize, solve
    const char* cholesky;  // construct, initialize, factorize (info must be 0), solve
};

TEST(SolverBadInput, SparseSolversEndInTheirCodesAndKeepTheInputs)
{
    const SparseMatrix<double> none = SparseMatrix<double>::fromTriplets(0, 0, 0, nullptr, nullptr, nullptr);
    // The solvers part ways on several rows. The indefinite matrix has second pivot 1 - 2 * 2 =
    // -3, fine for elimination but not for Cholesky. With the middle diagonal entry absent the
    // determinant is still -8, so elimination solves it, while Cholesky refuses the pattern in its
    // constructor. A b that is too long is an error for GaussianSolver and accepted by
    // CholeskySolver.
    const std::vector<SparseCase> cases = {
        {"well posed", sparse(3, 3, kSpd), vec({1, 2, 3}), "ok", "ok"},
        {"NaN value", sparse(3, 3, {4, kNaN, 0, 1, 4, 1, 0, 1, 4}), vec({1, 2, 3}), "int -1", "info"},
        {"infinite value", sparse(3, 3, {4, 1, 0, 1, kInf, 1, 0, 1, 4}), vec({1, 2, 3}), "int -1", "ok"},
        {"NaN right-hand side", sparse(3, 3, kSpd), vec({kNaN, 2, 3}), "ok", "ok"},
        {"singular", sparse(2, 2, {1, 1, 1, 1}), vec({1, 2}), "int -1", "info"},
        {"short right-hand side", sparse(3, 3, kSpd), vec({1, 2}), "int -1", "xmsg 6 Cholesky solve"},
        {"long right-hand side", sparse(3, 3, kSpd), vec({1, 2, 3, 4}), "int -1", "ok"},
        {"not square", sparse(2, 3, {4, 1, 0, 1, 4, 1}), vec({1, 2}),
         "xmsg 5 GaussianSolver: matrix not square", "xmsg 6 Cholesky Solver constructor"},
        {"missing diagonal", sparse(3, 3, {4, 1, 0, 1, 0, 1, 0, 1, 4}), vec({1, 2, 3}), "ok",
         "xmsg 6 Cholesky Solver constructor"},
        // Row 0 couples to row 1, row 1 stores only its diagonal.
        {"unsymmetric pattern", sparse(3, 3, {4, 1, 0, 0, 4, 0, 0, 1, 4}), vec({1, 2, 3}), "ok", "ok"},
        {"indefinite", sparse(2, 2, {1, 2, 2, 1}), vec({1, 2}), "ok", "info"},
        {"nothing stored", none, Vector<double>(), "int -1", "ok"},
    };
    for (const SparseCase& c : cases) {
        const auto a0 = snapshot(c.A), b0 = snapshot(c.b);
        // The int -1 does not tell which of the four steps threw; the xmsg texts do name theirs.
        EXPECT_EQ(outcome([&] {
                      GaussianSolver s(c.A);
                      s.initialize();
                      s.factorize();
                      Vector<double> x(s.solve(c.b));
                      EXPECT_EQ(x.getSize(), c.A.rows);
                  }),
                  c.gaussian)
            << c.name;
        std::string chol = outcome([&] {
            CholeskySolver s(c.A);
            s.initialize();
            int info = 0;
            s.factorize(info);
            // outcome() returns a thrown std::string unchanged, so this turns a nonzero info into
            // the result "info" and keeps solve from running on a failed factorization.
            if (info != 0) throw std::string("info");
            Vector<double> x(s.solve(c.b));
            // At least, not exactly, A.rows: the case with four right-hand side values for three
            // rows also comes through here.
            EXPECT_GE(x.getSize(), c.A.rows);
        });
        EXPECT_EQ(chol, c.cholesky) << c.name;
        EXPECT_TRUE(snapshot(c.A) == a0 && snapshot(c.b) == b0) << c.name;
    }
}

TEST(SolverBadInput, CallsOutOfOrderThrowAndLeaveTheSolverUsable)
{
    const SparseMatrix<double> A = sparse(3, 3, kSpd);
    const Vector<double> b = vec({1, 2, 3});

    // Built but not initialized, so both later steps must refuse. The default-constructed solver
    // below has no matrix at all and must answer in the same way.
    GaussianSolver g(A);
    EXPECT_EQ(outcome([&] { g.factorize(); }), "int -1");
    EXPECT_EQ(outcome([&] { g.solve(b); }), "int -1");
    GaussianSolver empty;
    EXPECT_EQ(outcome([&] { empty.solve(Vector<double>()); }), "int -1");
    EXPECT_EQ(outcome([&] { empty.factorize(); }), "int -1");

    CholeskySolver c(A);
    int info = 0;
    // The same solver object goes through three refused calls, then factorizes and solves, which
    // shows that the refusals left it intact.
    EXPECT_EQ(outcome([&] { c.factorize(info); }), "xmsg 6 Cholesky factorize");
    c.initialize();
    EXPECT_EQ(outcome([&] { c.solve(b); }), "xmsg 6 Cholesky solve");
    // The new matrix fills (0, 2) and (2, 0), which are zero in A, so its pattern differs from the
    // one the solver was initialized with.
    EXPECT_EQ(outcome([&] { c.updateValues(sparse(3, 3, {4, 1, 1, 1, 4, 1, 1, 1, 4})); }),
              "xmsg 5 CholeskySolver updateValues");
    c.factorize(info);
    ASSERT_EQ(info, 0);
    const Vector<double> x(c.solve(b));
    // By hand: rows 1 and 3 give x1 = (1 - x2) / 4 and x3 = (3 - x2) / 4; row 2 then gives x2 =
    // 2/7 and x1 = 5/28. A value taken over from the refused update would miss this.
    EXPECT_NEAR(x[0], 5.0 / 28.0, 1e-14);

    DenseCholeskySolver d;
    EXPECT_EQ(outcome([&] { d.solve(b); }), "xmsg 6 Cholesky solve");
    DenseGaussianSolver dg;
    EXPECT_EQ(outcome([&] { dg.solve(b); }), "xmsg 7  DenseGaussian solve");
}

}  // namespace
