/*
 * Parses MPS texts written in the source and compares the models with values worked out by hand.
 * The text kBoundsAndRanges, laid out by card(), serves the bound test, the range test and the
 * comparison of fixed with free format, so a changed card there can alter what all three expect.
 * Small free-format texts cover the quadratic sections, integer markers, objective sense and line
 * endings.
 */
#include "io/qps_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <sstream>

namespace {

// Missing bounds are compared exactly with IEEE infinity, so a large finite number such as 1e30 in
// its place would fail.
const double kInf = std::numeric_limits<double>::infinity();

qoio::QpModel parse(const std::string& text, qoio::MpsFormat format = qoio::MpsFormat::Automatic)
{
    return qoio::parseQps(text, "t.qps", format);
}

// One fixed-format line: fields at columns 2-3, 5-12, 15-22, 25-36, 40-47, 50-61.
std::string card(std::initializer_list<const char*> fields)
{
    // Zero-based offsets of the six fields, so a card takes at most six strings.
    static const size_t start[6] = {1, 4, 14, 24, 39, 49};
    std::string line;
    size_t k = 0;
    for (const char* f : fields) {
        // Pads with blanks up to the field's start, and would cut an earlier field that ran past
        // it. {"UP", "BND", "XUP", "4.0"} puts UP at offset 1, BND at 4, XUP at 14 and 4.0 at 24;
        // an empty first string leaves the type field blank.
        line.resize(start[k], ' ');
        line += f;
        ++k;
    }
    return line + "\n";
}

// Fixed format; one column per bound type, the rows of each type with ranges.
const std::string kBoundsAndRanges =
    std::string("NAME          BOUNDS AND RANGES\n") +
    std::string("ROWS\n") +
    card({"N", "COST"}) +
    card({"E", "EPOS"}) +
    card({"E", "ENEG"}) +
    card({"E", "EZERO"}) +
    card({"L", "LIM"}) +
    card({"G", "GE"}) +
    card({"N", "OTHER"}) +
    std::string("COLUMNS\n") +
    card({"", "XUP", "COST", "1.0", "EPOS", "1.0"}) +
    card({"", "XUP", "OTHER", "5.0"}) +
    card({"", "XNEG", "ENEG", "1.0"}) +
    card({"", "XLO", "EZERO", "1.0"}) +
    card({"", "XFX", "LIM", "1.0"}) +
    card({"", "XFR", "GE", "1.0"}) +
    card({"", "XMI", "COST", "-2.0"}) +
    card({"", "XPL", "COST", "3.0"}) +
    card({"", "XBV", "COST", "1.0"}) +
    card({"", "XLI", "COST", "1.0"}) +
    card({"", "XUI", "COST", "1.0"}) +
    card({"", "XSC", "COST", "1.0"}) +
    card({"", "XSCINF", "COST", "1.0"}) +
    std::string("RHS\n") +
    card({"", "RHS", "COST", "-4.5", "EPOS", "2.0"}) +
    card({"", "RHS", "ENEG", "3.0", "EZERO", "1.0"}) +
    card({"", "RHS", "LIM", "10.0", "GE", "1.0"}) +
    card({"", "RHS", "OTHER", "100.0"}) +
    card({"", "RHS2", "EPOS", "99.0"}) +
    std::string("RANGES\n") +
    card({"", "RNG", "EPOS", "4.0", "ENEG", "-4.0"}) +
    card({"", "RNG", "EZERO", "0.0", "LIM", "3.0"}) +
    card({"", "RNG", "GE", "-2.0"}) +
    std::string("BOUNDS\n") +
    card({"UP", "BND", "XUP", "4.0"}) +
    card({"UP", "BND", "XNEG", "-1.0"}) +
    card({"LO", "BND", "XLO", "-3.0"}) +
    card({"FX", "BND", "XFX", "2.5"}) +
    card({"FR", "BND", "XFR"}) +
    card({"MI", "BND", "XMI"}) +
    card({"UP", "BND", "XMI", "7.0"}) +
    card({"UP", "BND", "XPL", "1.0"}) +
    card({"PL", "BND", "XPL"}) +
    card({"BV", "BND", "XBV"}) +
    card({"LI", "BND", "XLI", "2.0"}) +
    card({"UI", "BND", "XUI", "9.0"}) +
    card({"LO", "BND", "XSC", "1.5"}) +
    card({"SC", "BND", "XSC", "8.0"}) +
    card({"SC", "BND", "XSCINF"}) +
    card({"UP", "OTHERBND", "XLO", "0.0"}) +
    std::string("ENDATA\n");

} // namespace

TEST(QpsText, EveryBoundType)
{
    qoio::QpModel m = parse(kBoundsAndRanges, qoio::MpsFormat::Fixed);
    ASSERT_EQ(m.numCols(), 12);
    // Cases that depend on more than the bound type: UP with -1 and no lower bound opens XNEG
    // below, while UP with 4 keeps XUP at 0. MI followed by UP 7 keeps XMI's lower bound at minus
    // infinity. PL after UP 1 lifts XPL's upper bound again. LI leaves XLI without an upper bound,
    // and SC without a value does the same for XSCINF. The OTHERBND card does not touch XLO,
    // because the first bound set is the one in use.
    struct Case {
        const char* col;
        double lo, up;
        bool integer, semi;
    } cases[] = {
        {"XUP", 0, 4, false, false},       {"XNEG", -kInf, -1, false, false}, {"XLO", -3, kInf, false, false},
        {"XFX", 2.5, 2.5, false, false},   {"XFR", -kInf, kInf, false, false}, {"XMI", -kInf, 7, false, false},
        {"XPL", 0, kInf, false, false},    {"XBV", 0, 1, true, false},        {"XLI", 2, kInf, true, false},
        {"XUI", 0, 9, true, false},        {"XSC", 1.5, 8, false, true},      {"XSCINF", 0, kInf, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.col);
        auto it = std::find(m.colNames.begin(), m.colNames.end(), k.col);
        ASSERT_NE(it, m.colNames.end());
        // The position in colNames indexes the bound and flag vectors too.
        size_t j = static_cast<size_t>(it - m.colNames.begin());
        EXPECT_EQ(m.colLower[j], k.lo);
        EXPECT_EQ(m.colUpper[j], k.up);
        EXPECT_EQ(m.isInteger[j] != 0, k.integer);
        EXPECT_EQ(m.isSemiContinuous[j] != 0, k.semi);
    }
}

TEST(QpsText, RangesRhsAndObjective)
{
    qoio::QpModel m = parse(kBoundsAndRanges, qoio::MpsFormat::Fixed);
    EXPECT_EQ(m.name, "BOUNDS AND RANGES");
    // The first N row becomes the objective; the later one, OTHER, is dropped.
    EXPECT_EQ(m.objectiveName, "COST");
    EXPECT_EQ(m.c0, 4.5);  // RHS on the objective row is -c0
    ASSERT_EQ(m.rowNames, (std::vector<std::string>{"EPOS", "ENEG", "EZERO", "LIM", "GE"}));
    EXPECT_EQ(m.rowTypes, (std::vector<char>{'E', 'E', 'E', 'L', 'G'}));
    // E: R>0 -> [b, b+R], R<0 -> [b-|R|, b], R=0 -> [b, b]; L: [b-|R|, b]; G: [b, b+|R|]
    EXPECT_EQ(m.rowLower, (std::vector<double>{2, -1, 1, 7, 1}));
    // Worked through: EPOS has b = 2, R = 4, so [2, 6]; ENEG 3 and -4, so [-1, 3]; EZERO 1 and 0,
    // so [1, 1]; LIM 10 and 3, so [7, 10]; GE 1 and -2, so [1, 3].
    EXPECT_EQ(m.rowUpper, (std::vector<double>{6, 3, 1, 10, 3}));
    // the second RHS set and the free row OTHER leave no trace
    ASSERT_EQ(m.A.size(), 5u);
    // Column 0 is XUP, whose 5.0 in OTHER must not reach the cost; column 5 is XMI.
    EXPECT_EQ(m.c[0], 1.0);
    EXPECT_EQ(m.c[5], -2.0);
}

TEST(QpsText, FreeFormatMatchesFixed)
{
    // The same problem with blank-separated fields, hence the underscores in the name, which is
    // not compared below. The RHS cards and the bounds on XNEG, XFR and XSCINF omit the set name,
    // so the reader must recognise the shorter cards. The RHS2 and OTHERBND cards are absent, and
    // the models still agree because the fixed reading ignores them.
    const char* text =
        "NAME BOUNDS_AND_RANGES\n"
        "ROWS\n N COST\n E EPOS\n E ENEG\n E EZERO\n L LIM\n G GE\n N OTHER\n"
        "COLUMNS\n"
        " XUP COST 1.0 EPOS 1.0\n XUP OTHER 5.0\n XNEG ENEG 1.0\n XLO EZERO 1.0\n XFX LIM 1.0\n XFR GE 1.0\n"
        " XMI COST -2.0\n XPL COST 3.0\n XBV COST 1.0\n XLI COST 1.0\n XUI COST 1.0\n XSC COST 1.0\n XSCINF COST 1.0\n"
        "RHS\n COST -4.5 EPOS 2.0\n ENEG 3.0 EZERO 1.0\n LIM 10.0 GE 1.0\n"
        "RANGES\n RNG EPOS 4.0 ENEG -4.0\n RNG EZERO 0.0 LIM 3.0\n RNG GE -2.0\n"
        "BOUNDS\n UP BND XUP 4.0\n UP XNEG -1.0\n LO BND XLO -3.0\n FX BND XFX 2.5\n FR XFR\n MI BND XMI\n"
        " UP BND XMI 7.0\n UP BND XPL 1.0\n PL BND XPL\n BV BND XBV\n LI BND XLI 2.0\n UI BND XUI 9.0\n"
        " LO BND XSC 1.5\n SC BND XSC 8.0\n SC XSCINF\n"
        "ENDATA\n";
    qoio::QpModel a = parse(kBoundsAndRanges, qoio::MpsFormat::Fixed);
    qoio::QpModel b = parse(text, qoio::MpsFormat::Free);
    EXPECT_EQ(b.colNames, a.colNames);
    EXPECT_EQ(b.colLower, a.colLower);
    EXPECT_EQ(b.colUpper, a.colUpper);
    EXPECT_EQ(b.rowLower, a.rowLower);
    EXPECT_EQ(b.rowUpper, a.rowUpper);
    EXPECT_EQ(b.A.value, a.A.value);
    EXPECT_EQ(b.c, a.c);
    EXPECT_EQ(b.c0, a.c0);
    EXPECT_EQ(b.isInteger, a.isInteger);
    // automatic detection reads both
    EXPECT_EQ(parse(text).colUpper, a.colUpper);
    // The fixed text goes in without a format here, so detection has to cope with its blank-filled
    // name and fields.
    EXPECT_EQ(parse(kBoundsAndRanges).colUpper, a.colUpper);
}

// QUADOBJ gives one triangle, QMATRIX both; each yields the same full Q.
TEST(QpsText, QuadObjAndQMatrixGiveTheSameFullQ)
{
    const std::string head = "NAME Q\nROWS\n N obj\n L r\nCOLUMNS\n x obj 1 r 1\n y r 1\n z r 1\nRHS\n rhs r 4\n";
    // Each off-diagonal entry appears once, here below the diagonal and in the next text above it.
    // The reader must mirror it, but must not double the diagonal.
    qoio::QpModel lower = parse(head + "QUADOBJ\n x x 2\n y x -1\n z y 0.5\n z z 3\nENDATA\n");
    qoio::QpModel upper = parse(head + "QUADOBJ\n x x 2\n x y -1\n y z 0.5\n z z 3\nENDATA\n");
    qoio::QpModel full = parse(head + "QMATRIX\n x x 2\n x y -1\n y x -1\n y z 0.5\n z y 0.5\n z z 3\nENDATA\n");
    // With x, y, z as 0, 1, 2, the entries are expected sorted by row and then column. y has no
    // diagonal entry, so no zero is stored at (1, 1).
    const std::vector<int> row{0, 0, 1, 1, 2, 2}, col{0, 1, 0, 2, 1, 2};
    const std::vector<double> value{2, -1, -1, 0.5, 0.5, 3};
    for (const qoio::QpModel* m : {&lower, &upper, &full}) {
        EXPECT_EQ(m->Q.row, row);
        EXPECT_EQ(m->Q.col, col);
        EXPECT_EQ(m->Q.value, value);
    }
}

TEST(QpsText, IntegerMarkersAndObjSense)
{
    // Columns between INTORG and INTEND are integer, which gives b and c the flag and leaves a and
    // d continuous. The marker lines add no columns of their own. MAX stands on the line after
    // OBJSENSE.
    const char* text =
        "NAME MIP\nOBJSENSE\n    MAX\nROWS\n N obj\n L cap\nCOLUMNS\n"
        " a obj 1 cap 1\n"
        " M1 'MARKER' 'INTORG'\n"
        " b obj 2 cap 1\n c obj 3 cap 1\n"
        " M2 'MARKER' 'INTEND'\n"
        " d obj 4 cap 1\n"
        "RHS\n rhs cap 5\nENDATA\n";
    qoio::QpModel m = parse(text);
    EXPECT_TRUE(m.maximize);
    EXPECT_EQ(m.isInteger, (std::vector<unsigned char>{0, 1, 1, 0}));
    // Here the sense follows on the section line itself.
    EXPECT_EQ(parse("NAME x\nOBJSENSE MIN\nROWS\n N obj\nCOLUMNS\n x obj 1\nENDATA\n").maximize, false);
}

// Line endings of other systems, comments, blank lines, the stream entry point.
TEST(QpsText, CrLfCommentsAndStreams)
{
    // Every line ends in CR LF; a carriage return left on a field would show up in the name as
    // "crlf\r".
    std::istringstream in("* a comment\r\nNAME crlf\r\n\r\nROWS\r\n N obj\r\n E e\r\nCOLUMNS\r\n x obj 1 e 2\r\n"
                          "RHS\r\n rhs e 4\r\nENDATA\r\n");
    qoio::QpModel m = qoio::readQps(in, "crlf.qps");
    EXPECT_EQ(m.name, "crlf");
    // An E row without a range has its right-hand side as both bounds.
    EXPECT_EQ(m.rowLower, std::vector<double>{4});
    EXPECT_EQ(m.A.value, std::vector<double>{2});
}
