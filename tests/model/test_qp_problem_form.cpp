#include "model/qp_problem_form.h"
#include "io/qps_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// min 1/2(2x^2 + 2xy + 4y^2) + x - y + 3 over
//   e: x + y + z = 2,  r: 1 <= x - y <= 5,  g: y + z >= -1,
//   x in [-1, 4], y free, z fixed at 0.5, w semi-continuous in {0} u [2, 3]
const char* kSmall =
    "NAME small\nROWS\n N obj\n E e\n L r\n G g\nCOLUMNS\n"
    " x obj 1 e 1\n x r 1\n y obj -1 e 1\n y r -1 g 1\n z e 1 g 1\n w g 1\n"
    "RHS\n rhs obj -3 e 2\n rhs r 5 g -1\nRANGES\n rng r 4\n"
    "BOUNDS\n LO b x -1\n UP b x 4\n FR b y\n FX b z 0.5\n SC b w 3\n LO b w 2\n"
    "QUADOBJ\n x x 2\n x y 1\n y y 4\nENDATA\n";

const double inf = std::numeric_limits<double>::infinity();

} // namespace

TEST(QpProblemForm, ModelBecomesTheCanonicalProblem)
{
    const qoio::QpModel model = qoio::parseQps(kSmall, "small.qps");
    const QoMathLA::QpProblem p = qoio::toQpProblem(model);
    ASSERT_EQ(p.rows(), 3);
    ASSERT_EQ(p.variables(), 4);
    EXPECT_EQ(p.c0, 3.0);
    EXPECT_EQ(p.q, (std::vector<double>{1, -1, 0, 0}));
    EXPECT_EQ(p.l, (std::vector<double>{2, 1, -1}));
    EXPECT_EQ(p.u, (std::vector<double>{2, 5, inf}));
    EXPECT_EQ(p.lb, (std::vector<double>{-1, -inf, 0.5, 0}))
        << "the semi-continuous column is relaxed to [min(lo, 0), max(up, 0)]";
    EXPECT_EQ(p.ub, (std::vector<double>{4, inf, 0.5, 3}));
    // P: the upper triangle only, rows increasing in each column
    EXPECT_EQ(p.P.colStart, (std::vector<int>{0, 1, 3, 3, 3}));
    EXPECT_EQ(p.P.rowIndex, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(p.P.values, (std::vector<double>{2, 1, 4}));
    EXPECT_EQ(p.A.colStart, (std::vector<int>{0, 2, 5, 7, 8}));
    EXPECT_EQ(p.A.rowIndex, (std::vector<int>{0, 1, 0, 1, 2, 0, 2, 2}));
    EXPECT_EQ(p.A.values, (std::vector<double>{1, 1, 1, -1, 1, 1, 1, 1}));
    // the objective at a point, against the model's own evaluation
    const std::vector<double> x{0.5, -2, 0.5, 2.5};
    EXPECT_DOUBLE_EQ(qoio::evaluateObjective(p, x), qoio::evaluateObjective(model, x));
}

TEST(QpProblemForm, MaximisedModelIsNegated)
{
    std::string text = kSmall;
    text.insert(text.find("ROWS"), "OBJSENSE\n MAX\n");
    const qoio::QpModel model = qoio::parseQps(text, "max.qps");
    const QoMathLA::QpProblem p = qoio::toQpProblem(model);
    const std::vector<double> x{0.5, -2, 0.5, 2.5};
    EXPECT_DOUBLE_EQ(qoio::evaluateObjective(p, x), -qoio::evaluateObjective(model, x));
}

TEST(QpProblemForm, DoqpFormOfTheProblemEqualsThatOfTheModel)
{
    // Both conversions take the same rows in the same order, so doqp sees the
    // same problem and the multipliers map back the same way.
    const qoio::QpModel model = qoio::parseQps(kSmall, "small.qps");
    const qoio::QpForm a = qoio::toQpForm(model), b = qoio::toQpForm(qoio::toQpProblem(model));
    EXPECT_EQ(a.numEqualities, b.numEqualities);
    EXPECT_EQ(a.C.rowStart, b.C.rowStart);
    EXPECT_EQ(a.C.colIndex, b.C.colIndex);
    EXPECT_EQ(a.C.value, b.C.value);
    EXPECT_EQ(a.d, b.d);
    EXPECT_EQ(a.Q.rowStart, b.Q.rowStart);
    EXPECT_EQ(a.Q.colIndex, b.Q.colIndex);
    EXPECT_EQ(a.Q.value, b.Q.value);
    EXPECT_EQ(a.c, b.c);
    ASSERT_EQ(a.origin.size(), b.origin.size());
    for (size_t k = 0; k < a.origin.size(); ++k) {
        EXPECT_EQ(a.origin[k].isColumnBound, b.origin[k].isColumnBound);
        EXPECT_EQ(a.origin[k].index, b.origin[k].index);
        EXPECT_EQ(a.origin[k].sign, b.origin[k].sign);
    }
}
