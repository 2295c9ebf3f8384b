/*
 * Checks what the CSV and Matrix Market parsers return for well-formed text: shape, names, storage
 * order and zero-based indices. The Matrix Market part also sends data through the writers and
 * back through the parser, so the two must agree on the format.
 */
#include "io/csv_reader.h"
#include "io/matrix_market.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(Csv, NamesDelimitersAndLayout)
{
    struct Case {
        const char* label;
        const char* text;
        bool rowNames, colNames;
    } cases[] = {
        {"both names, comma", "gain,MV1,MV2,MV3\nCV1,1,2,3\n\nCV2,4,5,6\n", true, true},
        {"header only, semicolon", "MV1;MV2;MV3\n1;2;3\n4;5;6\n", false, true},
        {"row names only, tab", "CV1\t1\t2\t3\nCV2\t4\t5\t6\n", true, false},
        {"numbers only", "1, 2, 3\r\n4, 5, 6\r\n", false, false},
        {"quoted names, empty corner", ",\"MV,1\",MV2,MV3\n\"CV \"\"1\"\"\",1,2,3\nCV2,4,5,6\n", true, true},
    };
    // Every text holds the same 2 x 3 numbers, so one set of checks serves all; what varies is the
    // delimiter, line ends, blank lines and names. The sizes are asserted first because the later
    // checks build on them.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        qoio::CsvMatrix m = qoio::parseCsv(k.text, "g.csv");
        ASSERT_EQ(m.rows, 2);
        ASSERT_EQ(m.cols, 3);
        EXPECT_EQ(m.values, (std::vector<double>{1, 4, 2, 5, 3, 6}));  // column-major
        EXPECT_EQ(m.rowNames.size(), k.rowNames ? 2u : 0u);
        EXPECT_EQ(m.colNames.size(), k.colNames ? 3u : 0u);
    }
    // Picks the quoted case by position, so it must stay fifth in the table. Quotes protect the
    // comma in MV,1, and a doubled quote inside them stands for one.
    qoio::CsvMatrix q = qoio::parseCsv(cases[4].text, "g.csv");
    EXPECT_EQ(q.colNames[0], "MV,1");
    EXPECT_EQ(q.rowNames[0], "CV \"1\"");
}

TEST(MatrixMarket, CoordinateKinds)
{
    qoio::MatrixMarket s = qoio::parseMatrixMarket(
        "%%MatrixMarket matrix coordinate real symmetric\n% comment\n3 3 4\n1 1 4\n2 1 -1\n3 2 -1.5\n3 3 2e0\n", "s.mtx");
    EXPECT_EQ(s.symmetry, qoio::MatrixMarket::Symmetry::Symmetric);
    EXPECT_EQ(s.entries.size(), 4u);
    qoio::Triplets all = s.expanded();
    // Four stored entries, two of them off the diagonal, give 4 + 2 = 6. The mirrored ones follow
    // the stored ones: index 4 is the mirror of file entry (2, 1), zero-based (0, 1).
    EXPECT_EQ(all.size(), 6u);
    EXPECT_EQ(all.row[4], 0);
    EXPECT_EQ(all.col[4], 1);
    EXPECT_EQ(all.value[4], -1.0);

    qoio::MatrixMarket k = qoio::parseMatrixMarket(
        "%%MatrixMarket matrix coordinate integer skew-symmetric\n2 2 1\n2 1 3\n", "k.mtx");
    // Mirroring a skew-symmetric entry flips its sign: 3 becomes -3.
    EXPECT_EQ(k.expanded().value, (std::vector<double>{3, -3}));

    qoio::MatrixMarket p = qoio::parseMatrixMarket("%%MatrixMarket matrix coordinate pattern general\n2 3 2\n1 3\n2 1\n", "p.mtx");
    // A pattern file lists positions without values; each entry then counts as 1.
    EXPECT_EQ(p.entries.value, (std::vector<double>{1, 1}));
    EXPECT_EQ(p.entries.col, (std::vector<int>{2, 0}));
}

// What the writers write reads back bit for bit.
TEST(MatrixMarket, WriteThenReadIsExact)
{
    // 1/3 and 0.1 have no exact binary form, so too few written digits would change them; the
    // exponents test the range.
    std::vector<double> dense{1.0 / 3.0, -2e-300, 1e300, 0.1, -0.0, 7};
    std::ostringstream a;
    qoio::writeMatrixMarketArray(a, 3, 2, dense, "two lines\nof comment");
    qoio::MatrixMarket ra = qoio::parseMatrixMarket(a.str(), "a.mtx");
    EXPECT_TRUE(ra.isArray);
    EXPECT_EQ(ra.rows, 3);
    EXPECT_EQ(ra.cols, 2);
    EXPECT_EQ(ra.dense, dense);

    qoio::Triplets t;
    // Both entries lie on or below the diagonal, as symmetric storage requires.
    t.add(0, 0, 2.0 / 3.0);
    t.add(2, 1, -1e-17);
    std::ostringstream c;
    qoio::writeMatrixMarketCoordinate(c, 3, 3, t, qoio::MatrixMarket::Symmetry::Symmetric);
    qoio::MatrixMarket rc = qoio::parseMatrixMarket(c.str(), "c.mtx");
    EXPECT_EQ(rc.entries.row, t.row);
    EXPECT_EQ(rc.entries.col, t.col);
    EXPECT_EQ(rc.entries.value, t.value);
    EXPECT_THROW(qoio::writeMatrixMarketCoordinate(c, 3, 3, t, qoio::MatrixMarket::Symmetry::SkewSymmetric),
                 std::invalid_argument);  // a diagonal entry cannot be stored skew-symmetric
}
