// The analysis report and the finding line, byte for byte.
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

#include "analysis_support.h"

namespace {

using namespace analysis_test;

// The line that opens and closes the report. Being a std::string, it lets the literals around it
// be joined with +.
const std::string stars = "*****************************************";

// Each report goes to a new stream, so without a format function the default of six significant
// digits applies: a threshold of 1e6 appears as 1e+06, while 531.25 is printed in full.
std::string report(const QoSVDAnalysis& a, std::ostream& (*format)(std::ostream&) = nullptr)
{
    std::ostringstream os;
    if (format) format(os);
    a.printAnalysis(os);
    return os.str();
}

// Builds a finding by hand, so that a test can choose what is printed without running an analysis.
// Indices are given 1-based, as they appear in the report. The row and column lists are sized
// separately.
SVDSubMatrix finding(std::initializer_list<int> rows, std::initializer_list<int> cols, double cond,
                     double rga)
{
    Vector<int> r(static_cast<int>(rows.size())), c(static_cast<int>(cols.size()));
    int i = 0;
    for (int x : rows) r[i++] = x;
    i = 0;
    for (int x : cols) c[i++] = x;
    return SVDSubMatrix(r, c, cond, rga);
}

TEST(AnalysisReport, ExampleLayout)
{
    // Rows 1 and 3, columns 2 and 4 hold ((1, b), (c, 1)) with b c = 3,
    // so rga = -0.5, and b chosen for a condition number of 531.25; the zero
    // at (2, 1) keeps 9 of the 36 candidates out of the dense run.
    const Matrix<double> g = rowsOf(
        {{9, 1, 2, 32.56524648}, {0, -24, 9, 11}, {-20, 0.09212274816, -1, 1}, {-17, 18, 12, -23}});
    // The condition number can be checked by hand. The squares of the four entries sum to about
    // 1062.5 and the determinant is 1 - 3 = -2, so cond + 1/cond = 1062.5 / 2, which gives about
    // 531.25. This is the only candidate above the threshold of 100.
    QoSVDAnalysis a(g, Vector<double>(), 2, 0, true, 100.0);
    a.computeAnalysis();
    // In the finding's line each index takes 8 characters and the condition number and rga take 16
    // each, all right-aligned. The 27 analyses are the 36 candidates less 3 row pairs times 3
    // column pairs that hold the zero.
    const std::string expected =
        "\n\n" + stars +
        "\n"
        "Begin SVD analysis\n"
        " Sub-matrix size:                  2\n"
        " Analyze dense submatrices only \n"
        " Threshold condition number:       100\n"
        "\n"
        " Maximum number of combinations:   36\n"
        " Number of SVD analyses performed: 27\n"
        "Submatrices which exceed threshold\n"
        "    Rows         Columns        Condition Number             RGA\n"
        "       1       3       2       4          531.25            -0.5\n"
        "End SVD Analysis\n" +
        stars + "\n";
    EXPECT_EQ(report(a), expected);
}

// Without findings the report takes another ending: one sentence and a blank line stand where the
// table and the "End SVD Analysis" line would be. With denseOnly off, the line about the kind of
// sub-matrices changes too.
TEST(AnalysisReport, FreshObject)
{
    const QoSVDAnalysis a(rowsOf({{1, 2}, {3, 4}}), Vector<double>(), 2, 0, false, 1e6);
    const std::string expected = "\n\n" + stars +
                                 "\n"
                                 "Begin SVD analysis\n"
                                 " Sub-matrix size:                  2\n"
                                 " Analyze dense and sparse submatrices \n"
                                 " Threshold condition number:       1e+06\n"
                                 "\n"
                                 " Maximum number of combinations:   0\n"
                                 " Number of SVD analyses performed: 0\n"
                                 "No submatrices exceed threshold\n"
                                 "\n" +
                                 stars + "\n";
    EXPECT_EQ(report(a), expected);
}

// Only size 2 has the RGA column, so the finding's line ends with the condition number here. Each
// title is 8 wide and followed by 8 * (k - 1) blanks to span its k indices: none for k = 1, and 16
// for k = 3.
TEST(AnalysisReport, HeadLinesForOtherSizes)
{
    const struct {
        int k;
        SVDSubMatrix f;
        const char* head;
        const char* line;
    } cases[] = {
        {1, finding({3}, {4}, 1.0, 0.0), "    Rows ColumnsCondition Number",
         "       3       4               1"},
        {3, finding({1, 2, 5}, {2, 3, 4}, 1234.5, 0.0),
         "    Rows"
         "                "
         " Columns"
         "                "
         "Condition Number",
         "       1       2       5       2       3       4          1234.5"},
    };
    for (const auto& c : cases) {
        QoSVDAnalysis a(randomGains(5, 5, 1), Vector<double>(), c.k, 0, true, 0.5);
        // The finding is put in place without a run. The size passed to the constructor selects
        // the head line, so it has to match the number of indices in the finding.
        a.results = Vector<SVDSubMatrix>(1);
        a.results[0] = c.f;
        const std::string text = report(a);
        // The search text runs from the heading to the closing line, so an extra line or a stray
        // blank between them fails the test, while the counters above are left out of it.
        EXPECT_NE(text.find(std::string("Submatrices which exceed threshold\n") + c.head + "\n" +
                            c.line + "\nEnd SVD Analysis\n"),
                  std::string::npos)
            << "k = " << c.k << ":\n"
            << text;
    }
}

TEST(AnalysisReport, SortsACopyByDecreasingConditionNumber)
{
    QoSVDAnalysis a(randomGains(4, 4, 1), Vector<double>(), 2, 0, true, 1.0);
    // The findings are stored in increasing order, the reverse of what the report must show, so
    // printing them unsorted would fail.
    a.results = Vector<SVDSubMatrix>(3);
    a.results[0] = finding({1, 2}, {1, 2}, 5, 0.25);
    a.results[1] = finding({1, 3}, {1, 2}, 50, 0.5);
    a.results[2] = finding({2, 3}, {1, 2}, 500, 0.75);
    const std::string text = report(a);
    const std::string lines = "       2       3       1       2             500            0.75\n"
                              "       1       3       1       2              50             0.5\n"
                              "       1       2       1       2               5            0.25\n";
    EXPECT_NE(text.find(lines), std::string::npos) << text;
    // The sort must work on a copy: after printing, the stored findings still have to be in the
    // order 5, 50, 500.
    const Vector<SVDSubMatrix> kept = a.getResults();
    EXPECT_EQ(kept[0].conditionNumber, 5);
    EXPECT_EQ(kept[1].conditionNumber, 50);
    EXPECT_EQ(kept[2].conditionNumber, 500);
    EXPECT_EQ(report(a), text); // a pure reader
}

TEST(AnalysisReport, FollowsTheCallersNumberFormat)
{
    QoSVDAnalysis a(randomGains(4, 4, 1), Vector<double>(), 2, 0, true, 100.0);
    a.results = Vector<SVDSubMatrix>(1);
    a.results[0] = finding({1, 3}, {2, 4}, 531.25, -0.5);
    std::ostringstream os;
    // Fixed notation with two decimals shows in the threshold and in the rga, which become 100.00
    // and -0.50. The column widths stay at 16, so the longer -0.50 gets one blank less in front
    // than -0.5 does.
    os << std::fixed << std::setprecision(2);
    a.printAnalysis(os);
    const std::string text = os.str();
    EXPECT_NE(text.find(" Threshold condition number:       100.00\n"), std::string::npos) << text;
    EXPECT_NE(text.find("       1       3       2       4          531.25           -0.50\n"),
              std::string::npos)
        << text;
    // The caller's stream comes back with its own precision and no pending width, which would
    // otherwise pad whatever the caller writes next.
    EXPECT_EQ(os.precision(), 2);
    EXPECT_EQ(os.width(), 0);
}

} // namespace
