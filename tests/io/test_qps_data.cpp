#include "io/qps_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

const std::string kDir = std::string(QOMATH_TEST_DATA) + "/maros-meszaros";

struct Published {
    long m, n, nz, qn, qnz;
    double opt;
};

// The problem table of the collection's own description (the rows of the
// problems kept in the folder), keyed by the
// lower-case name without underscores ("cvxqp1s" for CVXQP1_S.QPS).
std::map<std::string, Published> publishedTable()
{
    std::map<std::string, Published> table;
    std::ifstream in(kDir + "/00README.QP");
    std::string line;
    bool inTable = false;
    while (std::getline(in, line)) {
        if (line.rfind("NAME ", 0) == 0 && line.find("OPT") != std::string::npos) {
            inTable = true;
            continue;
        }
        if (!inTable) continue;
        if (line.rfind("Acknowledgements", 0) == 0) break;
        std::istringstream fields(line);
        std::string name;
        Published p;
        if (fields >> name >> p.m >> p.n >> p.nz >> p.qn >> p.qnz >> p.opt) table[name] = p;
    }
    return table;
}

std::string tableKey(const std::string& file)
{
    std::string key;
    for (char ch : file.substr(0, file.size() - 4))
        if (ch != '_') key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return key;
}

std::vector<std::string> qpsFiles()
{
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(kDir))
        if (e.path().extension() == ".QPS") files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// Every problem kept from the set reads, and its sizes are those published
// with the set: rows, columns, nonzeros of A, quadratic columns and
// off-diagonal entries of the lower triangle of Q.
TEST(QpsPublishedData, EveryFileMatchesThePublishedSizes)
{
    std::map<std::string, Published> table = publishedTable();
    std::vector<std::string> files = qpsFiles();
    ASSERT_GE(files.size(), 16u) << "the problems of " << kDir;
    ASSERT_EQ(table.size(), files.size()) << "one row of the table of 00README.QP for each problem file";
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        auto it = table.find(tableKey(file));
        ASSERT_NE(it, table.end()) << "no published entry for " << tableKey(file);
        const Published& p = it->second;
        qoio::QpModel model;
        ASSERT_NO_THROW(model = qoio::readQpsFile(kDir + "/" + file));
        EXPECT_EQ(model.numRows(), p.m);
        EXPECT_EQ(model.numCols(), p.n);
        // the published counts leave out entries of magnitude 1e-12 and below
        // (some problems of the set have such entries); the reader keeps every entry
        long counted = std::count_if(model.A.value.begin(), model.A.value.end(),
                                     [](double v) { return std::fabs(v) > 1e-12; });
        EXPECT_EQ(counted, p.nz);
        long offDiagonal = 0;
        std::vector<char> quadratic(model.colNames.size(), 0);
        for (size_t k = 0; k < model.Q.size(); ++k) {
            if (model.Q.row[k] > model.Q.col[k]) ++offDiagonal;
            quadratic[static_cast<size_t>(model.Q.col[k])] = 1;
        }
        EXPECT_EQ(offDiagonal, p.qnz);
        EXPECT_EQ(std::count(quadratic.begin(), quadratic.end(), 1), p.qn);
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
