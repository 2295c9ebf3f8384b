/*
 * Feeds malformed QPS, CSV and Matrix Market texts to their parsers and compares the complete
 * error message, so file name, line number and wording are all fixed by the tests. A table pairs
 * each text with the reader to run and the message to expect, and one loop works through it. The
 * texts are parsed from memory; a last test goes through the file-opening path instead, where no
 * line number exists yet.
 */
#include "io/csv_reader.h"
#include "io/matrix_market.h"
#include "io/qps_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct BadInput {
    const char* label;
    // A std::function, so that a row can name one of the plain readers below or bring its own
    // lambda, as the fixed-format case does to pass another MpsFormat.
    std::function<void(const std::string&)> read;
    std::string text;
    std::string message;  // the whole expected message
};

// The second argument is just the name to report: no such file is opened, but it must match the
// prefix of the expected messages. The parsed result is dropped, since these readers are run for
// their exceptions.
void readQps(const std::string& t) { qoio::parseQps(t, "bad.qps"); }
void readCsv(const std::string& t) { qoio::parseCsv(t, "bad.csv"); }
void readMtx(const std::string& t) { qoio::parseMatrixMarket(t, "bad.mtx"); }

const std::string kHead = "NAME bad\nROWS\n N obj\n L r1\nCOLUMNS\n x1 obj 1 r1 2\n";

} // namespace

// Each bad file gives ParseError with file name, line number and what was expected.
TEST(BadInputs, EachReportsWhereAndWhat)
{
    const BadInput cases[] = {
        {"truncated QPS", readQps, kHead + "RHS\n rhs r1 4\n", "bad.qps:8: unexpected end of file: expected ENDATA"},
        {"unknown section", readQps, kHead + "RHSX\nENDATA\n", "bad.qps:7: unknown section 'RHSX'"},
        {"bad number", readQps, kHead + " x2 obj 1 r1 x1\nENDATA\n",
         "bad.qps:7: expected a number in field 6, found 'x1'"},
        {"missing field", readQps, kHead + " x2 obj\nENDATA\n", "bad.qps:7: missing field 4: expected a number"},
        {"missing RHS value", readQps, kHead + "RHS\n rhs r1\nENDATA\n", "bad.qps:8: missing field 4: expected a number"},
        {"missing bound value", readQps, kHead + "BOUNDS\n UP b x1\nENDATA\n", "bad.qps:8: missing field 4: expected a number"},
        {"unknown row", readQps, kHead + " x2 r9 1\nENDATA\n", "bad.qps:7: unknown row 'r9' in field 3"},
        {"unknown column", readQps, kHead + "BOUNDS\n UP b x9 1\nENDATA\n", "bad.qps:8: unknown column 'x9' in field 3"},
        {"unknown bound type", readQps, kHead + "BOUNDS\n XX b x1 1\nENDATA\n",
         "bad.qps:8: expected a bound type UP, LO, FX, FR, MI, PL, BV, LI, UI or SC in field 1, found 'XX'"},
        {"duplicate entry", readQps, kHead + " x1 r1 3\nENDATA\n", "bad.qps:7: duplicate entry of column 'x1' in row 'r1'"},
        {"split column", readQps, kHead + " x2 r1 1\n x1 obj 2\nENDATA\n",
         "bad.qps:8: entries of column 'x1' are split by those of other columns"},
        {"bad row type", readQps, "NAME bad\nROWS\n Q obj\nENDATA\n",
         "bad.qps:3: expected a row type N, E, L or G in field 1, found 'Q'"},
        {"data before a section", readQps, " x1 obj 1\n", "bad.qps:1: expected a section header, found 'x1'"},
        {"Q pair given twice", readQps, kHead + " x2 r1 1\nQUADOBJ\n x1 x2 1\n x2 x1 1\nENDATA\n",
         "bad.qps:10: duplicate Q entry for columns 'x2' and 'x1' (first given on line 9)"},
        {"asymmetric QMATRIX", readQps, kHead + " x2 r1 1\nQMATRIX\n x1 x2 1\n x2 x1 2\nENDATA\n",
         "bad.qps:9: QMATRIX is not symmetric: expected an entry for columns 'x2' and 'x1' equal to 1.000000"},
        {"fixed format overflow", [](const std::string& t) { qoio::parseQps(t, "bad.qps", qoio::MpsFormat::Fixed); },
         "NAME bad\nROWS\n N  obj\n L  r1\nCOLUMNS\n    x1        obj       1.00000000000001\nENDATA\n",
         "bad.qps:6: expected blanks in columns 37-39 (fixed format), found '0001'"},
        {"CSV wrong column count", readCsv, "a,b,c\n1,2,3\n\n4,5\n", "bad.csv:4: expected 3 cells as on line 1, found 2"},
        {"CSV bad number", readCsv, "a,b\nr1,1,2\nr2,3,x\n", "bad.csv:2: expected 2 cells as on line 1, found 3"},
        {"CSV non-number in data", readCsv, "a,b\n1,2\n3,x\n", "bad.csv:3: expected a finite number in column 2, found 'x'"},
        {"CSV empty", readCsv, "\n\n", "bad.csv:1: expected a matrix of numbers, found an empty file"},
        {"MM non-square symmetric", readMtx, "%%MatrixMarket matrix coordinate real symmetric\n%\n3 4 1\n1 1 1\n",
         "bad.mtx:3: expected a square matrix for symmetry 'symmetric', found 3 x 4"},
        {"MM oversized header", readMtx, "%%MatrixMarket matrix coordinate real general\n100000 100000 10000000001\n",
         "bad.mtx:2: header announces 10000000001 entries, more than the 10000000000 positions of the matrix"},
        {"MM beyond storage", readMtx, "%%MatrixMarket matrix coordinate real general\n2000000000 2000000000 4000000000\n",
         "bad.mtx:2: header announces 4000000000 entries, more than the reader stores (2147483648)"},
        {"MM huge array", readMtx, "%%MatrixMarket matrix array real general\n2000000000 2000000000\n",
         "bad.mtx:2: header announces 4000000000000000000 entries, more than the reader stores (2147483648)"},
        {"MM truncated", readMtx, "%%MatrixMarket matrix coordinate real general\n2 2 3\n1 1 1\n2 2 1\n",
         "bad.mtx:4: unexpected end of file: expected 3 entries, found 2"},
        {"MM index out of range", readMtx, "%%MatrixMarket matrix coordinate real general\n2 2 1\n3 1 1\n",
         "bad.mtx:3: expected a row index in 1..2, found '3'"},
        {"MM upper entry in symmetric", readMtx, "%%MatrixMarket matrix coordinate real symmetric\n2 2 1\n1 2 1\n",
         "bad.mtx:3: expected an entry on or below the diagonal of a symmetric matrix"},
        {"MM complex", readMtx, "%%MatrixMarket matrix coordinate complex general\n1 1 1\n1 1 1 0\n",
         "bad.mtx:1: expected the field real or integer or pattern, found 'complex'"},
        {"MM not a header", readMtx, "1 1 1\n", "bad.mtx:1: expected a %%MatrixMarket header, found '1 1 1'"},
        {"MM bad value", readMtx, "%%MatrixMarket matrix array real general\n1 2\n1.5\nnan\n",
         "bad.mtx:4: expected a number in field 1, found 'nan'"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            c.read(c.text);
            // ADD_FAILURE does not throw, so the loop goes on to the next case. An exception of
            // another type is not caught here and would end the whole test, leaving the remaining
            // cases unrun.
            ADD_FAILURE() << "expected ParseError \"" << c.message << "\", nothing thrown";
        } catch (const qoio::ParseError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// The path must not exist on the test machine. The text in brackets is the system's own wording
// for a missing file, so the comparison depends on the platform's error strings.
TEST(BadInputs, MissingFileNamesThePath)
{
    try {
        qoio::readQpsFile("/nonexistent/x.qps");
        ADD_FAILURE() << "expected ParseError for a missing file";
    } catch (const qoio::ParseError& e) {
        EXPECT_EQ(std::string(e.what()), "/nonexistent/x.qps: cannot open file (No such file or directory)");
        EXPECT_EQ(e.line(), 0);
    }
}
