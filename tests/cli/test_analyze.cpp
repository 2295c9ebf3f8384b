/*
 * Runs the analyze command through runTool and judges it by exit status, standard output and
 * standard error. The gain matrix test also reads the same CSV file itself and works out each 2 x
 * 2 condition number with condition2, so the JSON findings are compared with values computed here.
 * The other tests look for fixed text, JSON fields or the shape of the SVG. Files that a test
 * writes or has written go in a directory from makeTempDir, and a successful run has its status
 * asserted before its output is parsed.
 */
#include "json_value.h"
#include "tool_runner.h"
#include "xml_check.h"

#include "io/csv_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace cli_test;

namespace {

// Condition number of a 2 x 2 matrix from its singular values in closed form.
double condition2(double a, double b, double c, double d)
{
    // s is the sum of the squared singular values and det their product, so the squares are the
    // roots of t^2 - s t + det^2 = 0. The identity gives s = 2, det = 1, root = 0 and a condition
    // number of 1.
    double s = a * a + b * b + c * c + d * d, det = std::fabs(a * d - b * c);
    // With two equal singular values rounding can push the difference just below zero; the clamp
    // keeps sqrt from returning NaN.
    double root = std::sqrt(std::max(s * s - 4 * det * det, 0.0));
    // Dividing det by big avoids the subtraction s - root, which loses its digits when the matrix
    // is nearly singular. A zero det gives small = 0 and an infinite result; four zeros give NaN.
    double big = std::sqrt((s + root) / 2), small = det / big;
    return big / small;
}

} // namespace

// The shipped 6 x 6 gain matrix without scaling: every 2 x 2 finding agrees
// with the closed-form condition number, they come worst first, the
// worst is the pair of nearly collinear tray temperatures, and the count of
// findings matches an independent screening.
TEST(Analyze, ShippedGainMatrixAgainstClosedForm)
{
    // Must match the "50" passed to the tool on the next line, or the two counts differ.
    const double threshold = 50.0;
    ToolRun r = runTool({"analyze", example("gains_6x6.csv"), "--size", "2", "--threshold", "50", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    Json j = parseJson(r.out);
    // 15 pairs of rows times 15 pairs of columns.
    EXPECT_EQ(j["combinations"].number, 225.0);
    qoio::CsvMatrix g = qoio::readCsvFile(example("gains_6x6.csv"));

    int expected = 0;
    for (int r1 = 0; r1 < 6; ++r1)
        for (int r2 = r1 + 1; r2 < 6; ++r2)
            for (int c1 = 0; c1 < 6; ++c1)
                for (int c2 = c1 + 1; c2 < 6; ++c2) {
                    double a = g(r1, c1), b = g(r1, c2), c = g(r2, c1), d = g(r2, c2);
                    // Without --sparse a block with a zero gain is not a candidate for analysis,
                    // so it must not be counted here either.
                    if (std::min({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d)}) < 1e-15) continue;
                    double k = condition2(a, b, c, d);
                    // Leaves out singular blocks, whose k is infinite, and those singular to
                    // working precision.
                    if (std::isfinite(k) && k < 1e14 && k > threshold) ++expected;
                }
    const Json& findings = j["findings"];
    EXPECT_EQ(static_cast<int>(findings.items.size()), expected);
    // Lets the first finding pass the order check; EXPECT_LE below allows ties.
    double previous = INFINITY;
    for (const Json& f : findings.items) {
        std::vector<double> rows = f["rows"].numbers(), cols = f["columns"].numbers();
        ASSERT_EQ(rows.size(), 2u);
        // The tool numbers rows and columns from 1, g from 0.
        int r1 = static_cast<int>(rows[0]) - 1, r2 = static_cast<int>(rows[1]) - 1;
        int c1 = static_cast<int>(cols[0]) - 1, c2 = static_cast<int>(cols[1]) - 1;
        double k = condition2(g(r1, c1), g(r1, c2), g(r2, c1), g(r2, c2));
        // The tolerance is relative: for k = 1000 it is 1e-6.
        EXPECT_NEAR(f["condition_number"].number, k, 1e-9 * k);
        EXPECT_LE(f["condition_number"].number, previous);
        previous = f["condition_number"].number;
    }
    ASSERT_FALSE(findings.items.empty());
    EXPECT_EQ(findings.items[0]["rows"].numbers(), (std::vector<double>{1, 2}));
    EXPECT_EQ(findings.items[0]["row_names"].items[0].text, "TI-210 tray 10 temperature");
}

// The text report is the library's, with the candidate count before it and
// the table of names after it; --svg writes the heat map.
TEST(Analyze, ReportNamesAndHeatMap)
{
    const std::string dir = makeTempDir();
    ToolRun r = runTool({"analyze", example("gains_6x6.csv"), "--size", "2", "--threshold", "50", "--scaling", "2",
                         "--svg", dir + "/gains.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t count = r.out.find("225 candidate sub-matrices of size 2");
    const size_t begin = r.out.find("Begin SVD analysis");
    const size_t end = r.out.find("End SVD Analysis");
    const size_t names = r.out.find("Findings by name, worst first");
    // npos is the largest size_t, so a missing heading could still satisfy part of the order check
    // below; each one is asserted first.
    ASSERT_NE(count, std::string::npos) << r.out;
    ASSERT_NE(begin, std::string::npos) << r.out;
    ASSERT_NE(end, std::string::npos) << r.out;
    ASSERT_NE(names, std::string::npos) << r.out;
    EXPECT_TRUE(count < begin && begin < end && end < names);
    // Searching from the heading on means that a name printed earlier in the report does not
    // count.
    EXPECT_NE(r.out.find("FIC101.SP", names), std::string::npos);
    XmlSummary svg = checkXml(readFile(dir + "/gains.svg"));
    EXPECT_EQ(svg.root, "svg");
    // 6 x 6 gains need 36 cells; a lower limit leaves room for other rectangles in the drawing.
    EXPECT_GE(svg.elements["rect"], 36) << "one cell per gain";
}

// Bad input and bad settings: exit 2 with one message.
TEST(Analyze, BadInputs)
{
    const std::string dir = makeTempDir();
    writeFile(dir + "/short.csv", "a,b,c\n1,2,3\n4,5\n");
    writeFile(dir + "/word.csv", "1,2\n3,oops\n");
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"analyze", dir + "/short.csv", "--size", "2", "--threshold", "10"}, "short.csv:3: expected 3 cells as on line 1, found 2"},
        {{"analyze", dir + "/word.csv", "--size", "2", "--threshold", "10"}, "word.csv:2: expected a finite number in column 2"},
        {{"analyze", example("gains_6x6.csv"), "--size", "7", "--threshold", "10"}, "--size 7 is outside 1 .. 6"},
        {{"analyze", example("gains_6x6.csv"), "--size", "2", "--threshold", "10", "--scaling", "1"}, "one row weight per row"},
        {{"analyze", example("gains_6x6.csv"), "--size", "2"}, "--threshold is required"},
    };
    for (const Case& c : cases) {
        ToolRun r = runTool(c.args);
        EXPECT_EQ(r.status, 2) << c.expected << ": " << r.err;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        EXPECT_EQ(lineCount(r.err), 1) << r.err;
    }
}

// Row weights for scaling 1 come from a file of one number per row; with
// --sparse every candidate is analysed, zero gains or not.
TEST(Analyze, WeightsAndSparseCandidates)
{
    const std::string dir = makeTempDir();
    // Six weights under a text header, which is not counted as a weight; w5.csv below has five and
    // no header.
    writeFile(dir + "/w.csv", "weight\n1\n1\n2\n2\n1\n1\n");
    writeFile(dir + "/w5.csv", "1\n1\n2\n2\n1\n");
    ToolRun weighted = runTool({"analyze", example("gains_6x6.csv"), "--size", "2", "--threshold", "50", "--scaling",
                                "1", "--weights", dir + "/w.csv", "--json"});
    ASSERT_EQ(weighted.status, 0) << weighted.err;
    EXPECT_EQ(parseJson(weighted.out)["scaling"].number, 1.0);

    ToolRun wrong = runTool({"analyze", example("gains_6x6.csv"), "--size", "2", "--threshold", "50", "--scaling", "1",
                             "--weights", dir + "/w5.csv"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("one row weight per row (6), given 5"), std::string::npos) << wrong.err;

    ToolRun sparse = runTool({"analyze", example("gains_6x6.csv"), "--size", "2", "--threshold", "50", "--sparse", "--json"});
    ASSERT_EQ(sparse.status, 0) << sparse.err;
    Json j = parseJson(sparse.out);
    EXPECT_EQ(j["combinations"].number, 225.0);
    // Equal to the combinations: no candidate was passed over.
    EXPECT_EQ(j["analyses"].number, 225.0);
}
