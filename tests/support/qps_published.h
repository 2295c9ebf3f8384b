#pragma once
// The problem table published with the Maros-Meszaros set (its 00README.QP)
// and the check of a QPS file against its row: rows, columns, nonzeros of A,
// quadratic columns and off-diagonal entries of the lower triangle of Q.
// Used by the reader's tests on tests/data and by the benchmark check of the
// whole set.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "io/qps_reader.h"

namespace qps_published {

struct Published {
    long m, n, nz, qn, qnz;
    double opt;
};

// The table of dir/00README.QP, keyed by the lower-case name without
// underscores ("cvxqp1s" for CVXQP1_S.QPS).
inline std::map<std::string, Published> table(const std::string& dir)
{
    std::map<std::string, Published> rows;
    std::ifstream in(dir + "/00README.QP");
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
        if (fields >> name >> p.m >> p.n >> p.nz >> p.qn >> p.qnz >> p.opt) rows[name] = p;
    }
    return rows;
}

inline std::string key(const std::string& file)
{
    std::string k;
    for (char ch : file.substr(0, file.size() - 4))
        if (ch != '_') k += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return k;
}

// The .QPS files of dir, sorted.
inline std::vector<std::string> files(const std::string& dir)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".QPS") out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// What differs between the model read from a file and its published row,
// one message per difference ("rows: read 27, published 28").
inline std::vector<std::string> sizeMismatches(const qoio::QpModel& model, const Published& p)
{
    std::vector<std::string> out;
    auto check = [&](const char* what, long read, long published) {
        if (read != published)
            out.push_back(std::string(what) + ": read " + std::to_string(read) + ", published " +
                          std::to_string(published));
    };
    check("rows", model.numRows(), p.m);
    check("columns", model.numCols(), p.n);
    // the published counts leave out entries of magnitude 1e-12 and below
    // (HUESTIS and KSIP have such entries); the reader keeps every entry
    check("nonzeros of A above 1e-12",
          std::count_if(model.A.value.begin(), model.A.value.end(), [](double v) { return std::fabs(v) > 1e-12; }),
          p.nz);
    long offDiagonal = 0;
    std::vector<char> quadratic(model.colNames.size(), 0);
    for (size_t k = 0; k < model.Q.size(); ++k) {
        if (model.Q.row[k] > model.Q.col[k]) ++offDiagonal;
        quadratic[static_cast<size_t>(model.Q.col[k])] = 1;
    }
    check("off-diagonal entries of Q", offDiagonal, p.qnz);
    check("quadratic columns", std::count(quadratic.begin(), quadratic.end(), 1), p.qn);
    return out;
}

} // namespace qps_published
