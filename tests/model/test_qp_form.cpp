#include "model/qp_form.h"
#include "io/qps_reader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// min 1/2(2x^2 + 2xy + 4y^2) + x - y + 3  over
//   e:  x + y + z = 2        (equality)
//   r:  1 <= x - y <= 5       (ranged: two rows)
//   g:  y + z >= -1           (lower side only)
//   x in [-1, 4], y free, z fixed at 0.5
const char* kSmall =
    "NAME small\nROWS\n N obj\n E e\n L r\n G g\nCOLUMNS\n"
    " x obj 1 e 1\n x r 1\n y obj -1 e 1\n y r -1 g 1\n z e 1 g 1\n"
    "RHS\n rhs obj -3 e 2\n rhs r 5 g -1\nRANGES\n rng r 4\n"
    "BOUNDS\n LO b x -1\n UP b x 4\n FR b y\n FX b z 0.5\n"
    "QUADOBJ\n x x 2\n x y 1\n y y 4\nENDATA\n";

std::vector<double> rowOf(const qoio::CsrMatrix& a, int i)
{
    std::vector<double> dense(static_cast<size_t>(a.cols), 0.0);
    for (int p = a.rowStart[static_cast<size_t>(i)]; p < a.rowStart[static_cast<size_t>(i) + 1]; ++p)
        dense[static_cast<size_t>(a.colIndex[static_cast<size_t>(p)])] = a.value[static_cast<size_t>(p)];
    return dense;
}

} // namespace

TEST(QpForm, SmallCaseRowByRow)
{
    qoio::QpModel model = qoio::parseQps(kSmall, "small.qps");
    qoio::QpForm form = qoio::toQpForm(model);
    ASSERT_EQ(form.C.rows, 7);
    ASSERT_EQ(form.C.cols, 3);
    EXPECT_EQ(form.numEqualities, 2);
    struct Row {
        std::vector<double> a;
        double d;
        bool isColumnBound;
        int index;
        double sign;
    } expected[] = {
        {{1, 1, 1}, 2, false, 0, 1},     // e
        {{0, 0, 1}, 0.5, true, 2, 1},    // z fixed
        {{1, -1, 0}, 5, false, 1, 1},    // r upper
        {{-1, 1, 0}, -1, false, 1, -1},  // r lower
        {{0, -1, -1}, 1, false, 2, -1},  // g
        {{1, 0, 0}, 4, true, 0, 1},      // x <= 4
        {{-1, 0, 0}, 1, true, 0, -1},    // x >= -1
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE("converted row " + std::to_string(i));
        const Row& e = expected[i];
        EXPECT_EQ(rowOf(form.C, i), e.a);
        EXPECT_EQ(form.d[static_cast<size_t>(i)], e.d);
        EXPECT_EQ(form.origin[static_cast<size_t>(i)].isColumnBound, e.isColumnBound);
        EXPECT_EQ(form.origin[static_cast<size_t>(i)].index, e.index);
        EXPECT_EQ(form.origin[static_cast<size_t>(i)].sign, e.sign);
    }
    // full symmetric Q in compressed rows, sorted columns
    EXPECT_EQ(form.Q.rowStart, (std::vector<int>{0, 2, 4, 4}));
    EXPECT_EQ(form.Q.colIndex, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(form.Q.value, (std::vector<double>{2, 1, 1, 4}));
    EXPECT_EQ(form.c, (std::vector<double>{1, -1, 0}));
    EXPECT_EQ(form.constant, 3.0);

    // f(1, 2, 0.5) = 1/2(2 + 4 + 16) + 1 - 2 + 3 = 13
    const std::vector<double> x{1, 2, 0.5};
    EXPECT_DOUBLE_EQ(qoio::evaluateObjective(model, x), 13.0);
    EXPECT_DOUBLE_EQ(qoio::evaluateObjective(form, x), 13.0);
}

// Maximisation becomes minimisation of the negated objective; the value in
// the model's units is unchanged.
TEST(QpForm, MaximiseIsNegated)
{
    qoio::QpModel model = qoio::parseQps(
        "NAME m\nOBJSENSE MAX\nROWS\n N obj\n L r\nCOLUMNS\n x obj 2 r 1\nRHS\n rhs obj -1 r 3\n"
        "QUADOBJ\n x x -2\nENDATA\n", "max.qps");
    qoio::QpForm form = qoio::toQpForm(model);
    EXPECT_EQ(form.objectiveSign, -1.0);
    EXPECT_EQ(form.c, std::vector<double>{-2});
    EXPECT_EQ(form.Q.value, std::vector<double>{2});
    EXPECT_DOUBLE_EQ(qoio::evaluateObjective(form, {1.5}), qoio::evaluateObjective(model, {1.5}));
    EXPECT_DOUBLE_EQ(qoio::evaluateObjective(model, {1.5}), 1 + 3 - 0.5 * 2 * 2.25);
}

// Infinite and huge bounds make no rows; a semi-continuous column keeps 0 feasible.
TEST(QpForm, AbsentBoundsAndSemiContinuousRelaxation)
{
    qoio::QpModel model = qoio::parseQps(
        "NAME b\nROWS\n N obj\n L r\nCOLUMNS\n x obj 1 r 1\n s obj 1 r 1\nRHS\n rhs r 1e30\n"
        "BOUNDS\n UP b x 1e25\n LO b s 2\n SC b s 5\nENDATA\n", "b.qps");
    qoio::QpForm form = qoio::toQpForm(model);
    ASSERT_EQ(form.C.rows, 3);  // x >= 0, s <= 5, -s <= 0
    EXPECT_EQ(form.numEqualities, 0);
    EXPECT_EQ(form.d, (std::vector<double>{0, 5, 0}));
    EXPECT_FALSE(std::signbit(form.d[0]));
    EXPECT_EQ(rowOf(form.C, 0), (std::vector<double>{-1, 0}));
    EXPECT_EQ(rowOf(form.C, 1), (std::vector<double>{0, 1}));
}

// Converted multipliers map back: y = lambda_up - lambda_lo per row.
TEST(QpForm, MultipliersMapBack)
{
    qoio::QpModel model = qoio::parseQps(kSmall, "small.qps");
    qoio::QpForm form = qoio::toQpForm(model);
    std::vector<double> lambda{0.5, -2, 3, 1, 4, 6, 7}, y, z;
    qoio::modelMultipliers(form, lambda, model.numRows(), model.numCols(), y, z);
    EXPECT_EQ(y, (std::vector<double>{0.5, 3 - 1, -4}));
    EXPECT_EQ(z, (std::vector<double>{6 - 7, 0, -2}));
    // stationarity is preserved: C' lambda == A' y + z
    for (int j = 0; j < 3; ++j) {
        double lhs = 0, rhs = z[static_cast<size_t>(j)];
        for (int i = 0; i < form.C.rows; ++i) lhs += rowOf(form.C, i)[static_cast<size_t>(j)] * lambda[static_cast<size_t>(i)];
        for (size_t k = 0; k < model.A.size(); ++k)
            if (model.A.col[k] == j) rhs += model.A.value[k] * y[static_cast<size_t>(model.A.row[k])];
        EXPECT_NEAR(lhs, rhs, 1e-15) << "column " << j;
    }
}
