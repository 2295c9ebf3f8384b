// Hostile input files and options: endless or huge input, directories,
// malformed markers and sections, CSV cells that only look like labels, and
// analysis options that make no sense. Each is refused with a message that
// names the file or the option.
#include "hostile_runner.h"

#include <gtest/gtest.h>

using namespace cli_test;

namespace {

const std::string kQpHead = "NAME P\nROWS\n N obj\n L cap\nCOLUMNS\n";
// Starts with RHS, the section before which an open integer block must have been closed. It bounds
// y as well, so a case that declares x alone relies on its own fault being reported before the
// reader gets that far.
const std::string kQpTail = "RHS\n rhs cap 4\nBOUNDS\n UP bnd x 3\n UP bnd y 3\nENDATA\n";
// Columns between this line and kMarkerClose are integer. The cases below leave one out, swap
// their order or repeat one.
const std::string kMarkerOpen = "    MARKER                 'MARKER'                 'INTORG'\n";
const std::string kMarkerClose = "    MARKER                 'MARKER'                 'INTEND'\n";

} // namespace

// Each case breaks one rule and expects exit 2, the status for refused input and options.
TEST(HostileReaders, RefusedWithFileAndReason)
{
    // 3145728 bytes, above the limit of 2 MB that its case sets. The other size case reads
    // /dev/zero, which has no end, so that run can finish only if the limit is applied while
    // reading.
    std::string big(3u << 20, '1');  // 3 MB of one digit
    const std::vector<HostileCase> cases = {
        {"endless input", {}, {"--max-input-size", "1", "linsolve", "/dev/zero"}, 2,
         "/dev/zero: more input than the readers take (1 MB; see --max-input-size)"},
        {"a file above the limit", {{"big.csv", big}}, {"--max-input-size", "2", "analyze", "big.csv", "--size", "1",
                                                        "--threshold", "2"}, 2, "big.csv: more input than the readers take (2 MB"},
        {"a directory", {}, {"qp", "/tmp"}, 2, "/tmp: is a directory, not a file"},
        {"a missing file", {}, {"miqp", "missing.mps"}, 2, "missing.mps: cannot open file (No such file or directory)"},
        {"an unclosed integer marker", {{"p.mps", kQpHead + kMarkerOpen + " x obj 1 cap 1\n y obj 1 cap 1\n" + kQpTail}},
         {"miqp", "p.mps"}, 2, "expected 'INTEND' to close the integer block opened on line 6 before 'RHS'"},
        {"INTEND without INTORG", {{"p.mps", kQpHead + " x obj 1 cap 1\n" + kMarkerClose + " y obj 1 cap 1\n" + kQpTail}},
         {"miqp", "p.mps"}, 2, "found 'INTEND' without an open 'INTORG' marker"},
        {"INTORG twice", {{"p.mps", kQpHead + kMarkerOpen + " x obj 1 cap 1\n" + kMarkerOpen + kMarkerClose + kQpTail}},
         {"miqp", "p.mps"}, 2, "before another 'INTORG'"},
        {"an empty OBJSENSE", {{"p.mps", "NAME P\nOBJSENSE\nROWS\n N obj\n L cap\nCOLUMNS\n x obj 1 cap 1\n" + kQpTail}},
         {"qp", "p.mps"}, 2, "p.mps:3: expected MIN or MAX after OBJSENSE, found nothing"},
        {"a range on the objective row",
         {{"p.mps", kQpHead + " x obj 1 cap 1\nRHS\n rhs cap 4\nRANGES\n rng obj 2\nBOUNDS\n UP bnd x 3\nENDATA\n"}},
         {"qp", "p.mps"}, 2, "expected a range on a constraint row, found one on the objective row 'obj'"},
        {"a typo in the first column of a CSV", {{"g.csv", "1,2,3\n4x,5,6\n7,8,9\n"}},
         {"analyze", "g.csv", "--size", "2", "--threshold", "2"}, 2, "g.csv:2: expected a finite number in column 1, found '4x'"},
        {"a typo in the first cell of a CSV", {{"g.csv", "l1,2,3\n4,5,6\n7,8,9\n"}},
         {"analyze", "g.csv", "--size", "2", "--threshold", "2"}, 2, "g.csv:1: expected a finite number in column 1, found 'l1'"},
        {"a typo in the first row of a CSV", {{"g.csv", "1,2o,3\n4,5,6\n7,8,9\n"}},
         {"analyze", "g.csv", "--size", "2", "--threshold", "2"}, 2, "g.csv:1: expected a finite number in column 2, found '2o'"},
        {"threshold nan", {{"g.csv", "1,2\n3,4\n"}}, {"analyze", "g.csv", "--size", "1", "--threshold", "nan"}, 2,
         "--threshold must be a finite number"},
        {"weights without scaling 1", {{"g.csv", "1,2\n3,4\n"}, {"w.csv", "1\n2\n"}},
         {"analyze", "g.csv", "--size", "1", "--threshold", "2", "--weights", "w.csv"}, 2,
         "--weights is read by --scaling 1 only"},
        {"a negative row weight", {{"g.csv", "1,2\n3,4\n"}, {"w.csv", "1\n-2\n"}},
         {"analyze", "g.csv", "--size", "1", "--threshold", "2", "--scaling", "1", "--weights", "w.csv"}, 2,
         "g.csv: row weight 2 is -2"},
        {"a zero row weight", {{"g.csv", "1,2\n3,4\n"}, {"w.csv", "0\n2\n"}},
         {"analyze", "g.csv", "--size", "1", "--threshold", "2", "--scaling", "1", "--weights", "w.csv"}, 2,
         "row weights must be positive"},
    };
    for (const HostileCase& c : cases) {
        const ToolRun r = runCase(c);
        EXPECT_EQ(r.status, c.status) << c.what << ": expected exit " << c.status << "\n" << r.out << r.err;
        // A part of the message is enough, so text around it, such as the path, may vary.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": expected '" << c.message << "' in\n"
                                                             << r.err;
    }
}

// Labels are still taken from a row or column that holds no number at all.
TEST(HostileReaders, CsvLabelsOnlyFromAllTextRowsAndColumns)
{
    // With the labels removed the matrix is 1 2 / 3 5. Its squares sum to 39 and its determinant
    // is -1, giving a condition number of about 38.97. That is above the threshold of 1, so there
    // is a finding and its names are printed; a threshold of 50 would leave none.
    const HostileCase c{"names", {{"g.csv", "gain,MV1,MV2\nCV1,1,2\nCV2,3,5\n"}},
                        {"analyze", "g.csv", "--size", "2", "--threshold", "1"}, 0, ""};
    const ToolRun r = runCase(c);
    ASSERT_EQ(r.status, 0) << r.err;
    // Had the label row and column been counted, the size would be 3 x 3.
    EXPECT_NE(r.out.find("2 x 2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("CV1"), std::string::npos) << "expected the row names in the findings table\n" << r.out;
}
