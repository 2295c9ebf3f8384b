/*
 * Reads the example inputs and checks that they have the sizes, names and solutions expected of
 * them. The QP tests lay out a point in the model's column order, evaluate the objective on the
 * QpModel, and convert the model with toQpForm so that relativeViolation can test the point
 * against the rows. The gain matrix and the sparse system are checked by arithmetic on their
 * entries.
 */
#include "io/csv_reader.h"
#include "io/matrix_market.h"
#include "model/qp_form.h"
#include "io/qps_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

const std::string kExamples = std::string(QOMATH_SOURCE_DIR) + "/examples/";

// A linear search by name. A missing name records a failure without stopping the test and yields
// the column count, so callers should pass names the model has.
size_t column(const qoio::QpModel& m, const std::string& name)
{
    auto it = std::find(m.colNames.begin(), m.colNames.end(), name);
    EXPECT_NE(it, m.colNames.end()) << "no column " << name;
    return static_cast<size_t>(it - m.colNames.begin());
}

// Largest violation of the converted rows at x, relative to the row and point sizes.
double relativeViolation(const qoio::QpForm& f, const std::vector<double>& x)
{
    double worst = 0.0;
    for (int i = 0; i < f.C.rows; ++i) {
        // The scale adds up |d| and the size of each term, so rounding left when large terms
        // cancel is judged against those terms and not against the small result.
        double ax = 0.0, scale = std::fabs(f.d[static_cast<size_t>(i)]);
        for (int p = f.C.rowStart[static_cast<size_t>(i)]; p < f.C.rowStart[static_cast<size_t>(i) + 1]; ++p) {
            double t = f.C.value[static_cast<size_t>(p)] * x[static_cast<size_t>(f.C.colIndex[static_cast<size_t>(p)])];
            ax += t;
            scale += std::fabs(t);
        }
        double r = ax - f.d[static_cast<size_t>(i)];
        // Equalities come first and count in both directions. Later rows mean C x <= d, so a
        // negative residual is slack and becomes zero.
        if (i >= f.numEqualities) r = std::max(r, 0.0);
        // The result is in units of machine epsilon: a residual of two epsilons at scale 4 gives
        // 0.5. The floor of 1 avoids dividing by zero on a row whose terms and right-hand side are
        // all zero.
        worst = std::max(worst, std::fabs(r) / (std::max(scale, 1.0) * std::numeric_limits<double>::epsilon()));
    }
    return worst;
}

} // namespace

// The documented inputs of the MPC example, with the states they drive,
// satisfy the dynamics and bounds and give the documented objective.
TEST(Examples, MpcQpSolutionAsDocumented)
{
    qoio::QpModel m = qoio::readQpsFile(kExamples + "mpc_qp.qps");
    ASSERT_EQ(m.numCols(), 30);
    ASSERT_EQ(m.numRows(), 20);
    std::ifstream in(kExamples + "mpc_qp.qps");
    std::string line, objectiveLine, inputsLine;
    while (std::getline(in, line)) {
        // rfind with position 0 tests for a prefix without searching the rest of the line.
        if (line.rfind("* Optimal objective", 0) == 0) objectiveLine = line;
        if (line.rfind("* Optimal inputs:", 0) == 0) inputsLine = line;
    }
    double documented = std::stod(objectiveLine.substr(std::string("* Optimal objective").size()));
    std::istringstream inputs(inputsLine.substr(std::string("* Optimal inputs:").size()));
    std::vector<double> x(30, 0.0);
    double p = 5.0, v = 0.0, u;
    for (int k = 0; k < 10 && inputs >> u; ++k) {
        // The position uses the velocity from before this step, so p is advanced ahead of v. From
        // p = 5, v = 0, an input of -1 gives p = 4.5 and v = -1.
        p += v + 0.5 * u;
        v += u;
        x[column(m, "U" + std::to_string(k))] = u;
        x[column(m, "P" + std::to_string(k + 1))] = p;
        x[column(m, "V" + std::to_string(k + 1))] = v;
    }
    qoio::QpForm f = qoio::toQpForm(m);
    EXPECT_EQ(f.numEqualities, 20);
    // The 20 equalities leave 20 one-sided rows.
    EXPECT_EQ(f.C.rows, 40);
    EXPECT_LT(relativeViolation(f, x), 16.0) << "the documented point should satisfy every row";
    EXPECT_NEAR(qoio::evaluateObjective(m, x), documented, 1e-9 * documented);
}

TEST(Examples, SmallMiqpOptimumAsDocumented)
{
    for (qoio::MpsFormat format : {qoio::MpsFormat::Automatic, qoio::MpsFormat::Fixed}) {
        qoio::QpModel m = qoio::readQpsFile(kExamples + "small_miqp.mps", format);
        ASSERT_EQ(m.colNames, (std::vector<std::string>{"N", "B", "S", "Y"}));
        EXPECT_EQ(m.isInteger, (std::vector<unsigned char>{1, 1, 0, 0}));
        EXPECT_EQ(m.isSemiContinuous, (std::vector<unsigned char>{0, 0, 1, 0}));
        EXPECT_EQ(m.colLower, (std::vector<double>{0, 0, 2, 0}));
        EXPECT_EQ(m.colUpper, (std::vector<double>{5, 1, 6, 10}));
        // In the order N, B, S, Y asserted above. S = 0 is the "off" value of a semi-continuous
        // column and lies outside its bounds [2, 6].
        const std::vector<double> x{3, 0, 0, 4};
        EXPECT_NEAR(qoio::evaluateObjective(m, x), 1.16, 1e-13);
        qoio::QpForm f = qoio::toQpForm(m);  // semi-continuous S relaxed to [0, 6]
        EXPECT_LT(relativeViolation(f, x), 16.0);
    }
}

TEST(Examples, GainMatrixHasNamesAndNearCollinearRows)
{
    qoio::CsvMatrix g = qoio::readCsvFile(kExamples + "gains_6x6.csv");
    ASSERT_EQ(g.rows, 6);
    ASSERT_EQ(g.cols, 6);
    EXPECT_EQ(g.rowNames.size(), 6u);
    EXPECT_EQ(g.colNames.front(), "FIC101.SP");
    // The test value is the cosine of the angle between rows 0 and 1; above 0.999 they are within
    // about 2.6 degrees of each other.
    double dot = 0, n0 = 0, n1 = 0;
    for (int j = 0; j < 6; ++j) {
        dot += g(0, j) * g(1, j);
        n0 += g(0, j) * g(0, j);
        n1 += g(1, j) * g(1, j);
    }
    EXPECT_GT(dot / std::sqrt(n0 * n1), 0.999) << "the two tray temperatures should be nearly collinear";
}

// system.mtx times a vector of ones is rhs.mtx, as documented.
TEST(Examples, SparseSystemAndRightHandSide)
{
    qoio::MatrixMarket a = qoio::readMatrixMarketFile(kExamples + "system.mtx");
    qoio::MatrixMarket b = qoio::readMatrixMarketFile(kExamples + "rhs.mtx");
    ASSERT_EQ(a.rows, 9);
    ASSERT_EQ(b.rows, 9);
    ASSERT_EQ(b.cols, 1);
    std::vector<double> ax(9, 0.0);
    qoio::Triplets all = a.expanded();
    // With a vector of ones the product is each row's sum, so the column index is not needed.
    // Entries of one row accumulate in ax.
    for (size_t k = 0; k < all.size(); ++k) ax[static_cast<size_t>(all.row[k])] += all.value[k];
    // Exact comparison, so the sums must reproduce the stored right-hand side to the last bit.
    EXPECT_EQ(ax, b.dense);
}
