#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace qoio {

// Entries of a sparse matrix as parallel arrays of 0-based row and column
// indices and values.
struct Triplets {
    std::vector<int> row;
    std::vector<int> col;
    std::vector<double> value;

    size_t size() const { return value.size(); }
    void add(int i, int j, double v)
    {
        row.push_back(i);
        col.push_back(j);
        value.push_back(v);
    }
};

// A quadratic program as a QPS/MPS file states it:
//
//     minimise (or maximise)  c0 + c'x + 1/2 x'Qx
//     subject to  rowLower <= A x <= rowUpper,  colLower <= x <= colUpper,
//
// with some columns integer or semi-continuous (x = 0 or colLower <= x <=
// colUpper). Absent bounds are +-infinity. Free (N) rows other than the
// objective are dropped; rowTypes keeps the letter of each remaining row
// ('E', 'L' or 'G'), its range already folded into rowLower/rowUpper.
struct QpModel {
    std::string name;
    std::string objectiveName;
    bool maximize = false;

    std::vector<std::string> rowNames;
    std::vector<char> rowTypes;
    std::vector<double> rowLower;
    std::vector<double> rowUpper;

    std::vector<std::string> colNames;
    std::vector<double> c;
    double c0 = 0.0;
    std::vector<double> colLower;
    std::vector<double> colUpper;
    std::vector<unsigned char> isInteger;
    std::vector<unsigned char> isSemiContinuous;

    Triplets A;  // constraint entries in file order (column by column)
    Triplets Q;  // full symmetric Hessian, both triangles, sorted by row then column

    int numRows() const { return static_cast<int>(rowNames.size()); }
    int numCols() const { return static_cast<int>(colNames.size()); }
};

} // namespace qoio
