#include "io/qps_reader.h"
#include "support/qps_published.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

const std::string kDir = std::string(QOMATH_TEST_DATA) + "/maros-meszaros";

} // namespace

// Every problem kept from the set reads, and its sizes are those published
// with the set: rows, columns, nonzeros of A, quadratic columns and
// off-diagonal entries of the lower triangle of Q.
TEST(QpsPublishedData, EveryFileMatchesThePublishedSizes)
{
    const std::map<std::string, qps_published::Published> table = qps_published::table(kDir);
    const std::vector<std::string> files = qps_published::files(kDir);
    ASSERT_GE(files.size(), 16u) << "the problems of " << kDir;
    ASSERT_EQ(table.size(), files.size()) << "one row of the table of 00README.QP for each problem file";
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        auto it = table.find(qps_published::key(file));
        ASSERT_NE(it, table.end()) << "no published entry for " << qps_published::key(file);
        qoio::QpModel model;
        ASSERT_NO_THROW(model = qoio::readQpsFile(kDir + "/" + file));
        for (const std::string& difference : qps_published::sizeMismatches(model, it->second))
            ADD_FAILURE() << difference;
        // fixed and free readings agree wherever both apply
        if (file != "QFORPLAN.QPS") {
            qoio::QpModel fixed = qoio::readQpsFile(kDir + "/" + file, qoio::MpsFormat::Fixed);
            EXPECT_EQ(fixed.colNames, model.colNames);
            EXPECT_EQ(fixed.A.value, model.A.value);
            EXPECT_EQ(fixed.Q.value, model.Q.value);
            EXPECT_EQ(fixed.colUpper, model.colUpper);
            EXPECT_EQ(fixed.rowLower, model.rowLower);
        }
    }
}

// Fixed-format names with blanks ("DEDO3 11") and a NAME line with blanks.
TEST(QpsPublishedData, FixedFormatNamesWithBlanks)
{
    qoio::QpModel forplan = qoio::readQpsFile(kDir + "/QFORPLAN.QPS");
    EXPECT_EQ(forplan.colNames.at(0), "DEDO3 11");
    EXPECT_EQ(forplan.objectiveName, "OB1PNW20");
    EXPECT_EQ(forplan.rowNames.at(0), "LC123");  // an E row before the objective row
    EXPECT_THROW(qoio::readQpsFile(kDir + "/QFORPLAN.QPS", qoio::MpsFormat::Free), qoio::ParseError);
    qoio::QpModel pilot = qoio::readQpsFile(kDir + "/QPILOTNO.QPS");
    EXPECT_EQ(pilot.name, "PILOTS   INTEGRATED MODEL -- NOVEMBER 1979");
}
